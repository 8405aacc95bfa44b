#include "surface/exact_pipeline.h"

#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "surface/double_description.h"

TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ) {
  TBVectorList unique = terms;
  RemoveDuplicateTerms(unique);
  TBVectorListList systems;
  BuildCellSystems(unique, systems, maxX, maxY, maxZ);
  TBVertexListList cells;
  cells.reserve(systems.size());
  TBVectorList generators;
  for (const TBVectorList& system : systems) {
    ComputeCellGenerators(system, generators, maxX, maxY, maxZ);
    cells.push_back(GeneratorsToVertices(generators));
    generators.clear();
    OrderPolygonVertices(cells.back());
  }
  return cells;
}
