#pragma once
/// The whole exact surface computation for one term list and drawing box,
/// and the program's one way to solve a cell. The path that runs, each
/// term's steps 2 to 4 on one of several threads:
///  1. the shared row table (surface/cell_systems_table.h) holds every row of
///     every cell system once, as a primitive integer vector;
///  2. for each term i the double description of its region (the box points
///     where no term is larger) gives the region's vertices with their tight
///     rows; the cell of a pair (i, j) is the face of that region on the
///     plane t_i = t_j, so it has three or more vertices exactly when three
///     or more region vertices are tight on Ti - Tj. Other pairs are skipped
///     and give an empty cell;
///  3. such a cell is read off the region with the vertex order that its own
///     solve would give (surface/region_faces.h), where the region's tight
///     rows decide that order;
///  4. every other pair left goes through the double description of its own
///     cell system, rows in system order (surface/double_description_engine.h),
///     as the regions are solved too: the engine that makes each generator
///     from three rows first, while the rows are small enough for it, then
///     the 64-bit engine, and the GMP engine when a value outgrows it.
/// Test code holds the straightforward rational method that this equals, and
/// the frozen earlier pipelines.

#include "exact/bvector.h"
#include "geometry/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>

/// Removes duplicate terms and returns one exact vertex list per pair i < j
/// in lexicographic pair order: the cell's vertices in the order of the cell
/// polygon when it has three or more, else empty (an empty cell, a point or a
/// segment gives no polygon). Only the pairs that the region test of term i
/// leaves open get vertices; the others are empty without a solve.
/// The terms themselves are not changed.
///
/// The terms are shared out to Threads threads (0: DefaultCellThreads();
/// at most one for every eight terms), the calling one among them: each takes the next term and
/// writes its region's cells into their fixed places, so the result never depends on the number of
/// threads or their timing. Running out of memory on any of them, also inside GMP
/// (exact/gmp_memory.h, checked after each region and each cell), throws std::bad_alloc here once
/// all have ended; so does any other failure, with its own exception. OnTerm, a test seam, runs on
/// the thread that takes term i, before its region.
using TTermHook = std::function<void(std::size_t)>;
TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ, unsigned threads = 0,
                                   const TTermHook& onTerm = {});

/// The polygons of the surface of Terms, as CellToPolygon (surface/
/// cell_to_polygon.h) makes them in Color from the cells of
/// ComputeExactCells with three or more vertices, in cell order: the same
/// list, bit for bit, on any number of threads. Each cell is converted on
/// the thread that made it, and its exact vertices are freed there, so the
/// exact cells are never all held at once. Threads, OnTerm and failures as
/// for ComputeExactCells.
TPolygonList ComputeSurfacePolygons(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                    int32_t maxZ, const TColor& color, unsigned threads = 0,
                                    const TTermHook& onTerm = {});

/// The cores this process may use (platform/usable_cores.h: its affinity
/// mask, within its cgroup's CPU quota; at least 1).
unsigned DefaultCellThreads();
