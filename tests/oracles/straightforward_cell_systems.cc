#include "tests/oracles/straightforward_cell_systems.h"

#include "surface/cell_systems.h"
#include "tests/oracles/bvector_arithmetic.h"

#include <cstddef>

namespace {

// Row A - B as a new vector (a deep copy of A, then B subtracted).
TBVector Difference(const TBVector& a, const TBVector& b) {
  TBVector d = a;
  mpq_sub(d.X.Raw(), d.X.Raw(), b.X.Raw());
  mpq_sub(d.Y.Raw(), d.Y.Raw(), b.Y.Raw());
  mpq_sub(d.Z.Raw(), d.Z.Raw(), b.Z.Raw());
  mpq_sub(d.W.Raw(), d.W.Raw(), b.W.Raw());
  return d;
}

// The cleaned system of the pair i < j of the terms, built from the box rows.
TBVectorList BuildCellSystem(const TBVectorList& terms, size_t i, size_t j,
                             const TBVectorList& boxRows) {
  const size_t n = terms.size();
  TBVectorList system;
  system.reserve(n + kBoxRowCount);
  system.insert(system.end(), boxRows.begin(), boxRows.end());
  system.push_back(Difference(terms[j], terms[i]));
  system.push_back(Difference(terms[i], terms[j]));
  for (size_t l = 0; l < n; ++l) {
    if (l != i && l != j) system.push_back(Difference(terms[i], terms[l]));
  }
  RemoveRedundantRows(system);
  return system;
}

}  // namespace

TBVectorList MakeBoxRows(int32_t maxX, int32_t maxY, int32_t maxZ) {
  TBVectorList rows;
  rows.reserve(kBoxRowCount);
  for (const auto& r : BoxRows(maxX, maxY, maxZ)) {
    rows.push_back(MakeBVector(static_cast<double>(r[0]), static_cast<double>(r[1]),
                               static_cast<double>(r[2]), static_cast<double>(r[3])));
  }
  return rows;
}

void RemoveRedundantRows(TBVectorList& system) {
  // Two non-zero rows have the same normal form (divided by the absolute
  // value of the last non-zero component) exactly when one is a positive
  // multiple of the other; so a row goes when it is zero or its normal form
  // equals that of an earlier kept row.
  TBVectorList normal;
  normal.reserve(system.size());
  TBVectorList kept;
  kept.reserve(system.size());
  for (TBVector& row : system) {
    if (IsZeroBVector(row)) continue;
    TBVector form = row;
    NormalizeBVectorByLastAbs(form);
    bool duplicate = false;
    for (const TBVector& earlier : normal) {
      if (EqualBVector(earlier, form)) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    normal.push_back(std::move(form));
    kept.push_back(std::move(row));
  }
  system = std::move(kept);
}

void BuildCellSystems(const TBVectorList& terms, TBVectorListList& systems, int32_t maxX,
                      int32_t maxY, int32_t maxZ) {
  const size_t n = terms.size();
  systems.clear();
  if (n <= 1) return;
  systems.reserve(n * (n - 1) / 2);
  const TBVectorList box = MakeBoxRows(maxX, maxY, maxZ);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) systems.push_back(BuildCellSystem(terms, i, j, box));
  }
}
