#pragma once
/// The cells of term i read off the double description of its region, in
/// the order that each cell's own solve would give its vertices.
///
/// The cell of the pair (i, j) is the face of term i's region on the plane
/// t_i = t_j, so its vertices are the region's vertices tight on Ti - Tj.
/// The polygon order of a cell depends on its vertex set and, beyond that,
/// only on the first vertex P0 of its own solve's generator list and on the
/// first one after it that is not in line with P0 and the centroid. Both
/// follow from the tight rows alone: every cut of the double description
/// partitions the list stably into (positive, tight, new), so two final
/// vertices keep the order of the last cut that put them in different
/// groups, or, born at the same cut with the same history, the order of
/// their making. A vertex is born at the first cut at which its tight rows
/// have rank 3; in the cell's plane that is the first row whose line through
/// it differs from an earlier one's, and the lines are told apart by the
/// two polygon edges at the vertex (a row tight on a neighbour holds that
/// edge, a row tight on no neighbour holds neither). The polygon then
/// follows from the edges (rows tight on two vertices), with no arithmetic.
/// Where the tight rows leave the order open (two vertices born together
/// with the same history at the front of the list, or lines through a
/// vertex that only a rank test would tell apart) the answer is "unknown"
/// and the caller solves the cell on its own.

#include "surface/cell_systems_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Reads the cells of one region after its solve; one object per thread,
/// reused from region to region.
class TRegionFaces {
public:
  /// Takes region I's solve: Rows are its table rows by place, PlaceOfTerm
  /// as RegionRows gives it, Bits the tight rows (by place) of its Count
  /// generators, Words 64-bit words each. The arguments must outlive the
  /// calls of CellOrder for this region.
  void StartRegion(const TCellRowTable& table, size_t i, const std::vector<int32_t>& rows,
                   const std::vector<int32_t>& placeOfTerm, const uint64_t* bits, size_t words,
                   size_t count);

  /// How CellOrder ended.
  enum class TOrder {
    kPolygon,     // Order is the polygon order of the cell's own solve
    kFirstThree,  // Order starts with the first three generators of the
                  // cell's own solve; OrderPolygonVertices makes the rest
    kUnknown      // the tight rows leave it open: solve the cell on its own
  };

  /// Order := the region generators of the cell (i, j), j > i, which must
  /// have three or more vertices (the region test's count), as said by the
  /// result.
  TOrder CellOrder(size_t j, std::vector<uint32_t>& order);

private:
  /// What one vertex of the cell being ordered knows about itself.
  struct TCellVertex {
    uint32_t generator = 0;
    int32_t birth = 0;                  // system key of the cut that made it; -1 for a box corner
    int32_t making[2] = {0, 0};         // the corners it was made of (born at the first plane row)
    int32_t corner = 0;                 // corner index in the box's list (box corners)
    uint32_t neighbours[2] = {0, 0};    // the two vertices it shares an edge with
    uint32_t keyBegin = 0, keyEnd = 0;  // its term-row keys in keys_, descending
    bool visited = false;
  };

  bool Describe(size_t j);
  bool FindBirth(TCellVertex& v, uint32_t boxTight, size_t j);
  bool Walk(std::vector<uint32_t>& order);
  int Compare(uint32_t a, uint32_t b) const;
  int32_t OtherNeighbour(uint32_t a, int32_t key) const;

  const TCellRowTable* table_ = nullptr;
  size_t i_ = 0;
  const std::vector<int32_t>* rows_ = nullptr;
  const std::vector<int32_t>* placeOfTerm_ = nullptr;
  const uint64_t* bits_ = nullptr;
  size_t words_ = 0;
  std::vector<int32_t> classOfPlace_, keyOfPlace_;
  std::vector<uint32_t> onPlaceBegin_, onPlace_;
  // Per place, for the cell being ordered: how many of its vertices are
  // tight on it, and the first two of them.
  std::vector<uint32_t> placeStamp_, placeCount_, placeFirst_, placeSecond_;
  uint32_t stamp_ = 0;
  std::vector<TCellVertex> vertices_;
  std::vector<int32_t> keys_;
  std::vector<uint32_t> sorted_;
};
