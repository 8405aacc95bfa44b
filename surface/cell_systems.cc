/*
 * Removes repeated terms by a pairwise scan in which each unflagged term flags every later equal
 * one; survivors then move into a fresh list in order.
 */
#include "surface/cell_systems.h"

#include <cstddef>

void RemoveDuplicateTerms(TBVectorList& terms) {
  const size_t n = terms.size();
  std::vector<bool> flagged(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (flagged[i]) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (!flagged[j] && EqualBVector(terms[i], terms[j])) flagged[j] = true;
    }
  }
  TBVectorList kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (!flagged[i]) kept.push_back(std::move(terms[i]));
  }
  terms = std::move(kept);
}
