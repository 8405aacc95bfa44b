/*
 * Destroys a polygon tree without recursion: child links move onto an explicit stack, so each node
 * dies with empty links and tree depth never deepens the call stack.
 */
#include "scene/types.h"

#include <utility>
#include <vector>

TPolygonTreeContent::~TPolygonTreeContent() {
  std::vector<TPolygonTree> pending;
  if (Front) pending.push_back(std::move(Front));
  if (Back) pending.push_back(std::move(Back));
  while (!pending.empty()) {
    TPolygonTree node = std::move(pending.back());
    pending.pop_back();
    if (node->Front) pending.push_back(std::move(node->Front));
    if (node->Back) pending.push_back(std::move(node->Back));
    // node is destroyed here with both links already empty.
  }
}
