#include "geometry/types.h"

#include <utility>

namespace {

/// Frees the tree at Root in place, without recursion and without taking
/// any memory: a node with a Back subtree is turned right (its Back child
/// comes up, the node goes down that child's Front side), a node without
/// one is freed and its Front subtree takes its place. Each turn moves one
/// node onto the Front spine for good, so the whole takes linear time.
void UnlinkTree(TPolygonTree& root) {
  while (root) {
    if (root->Back) {
      TPolygonTree back = std::move(root->Back);
      root->Back = std::move(back->Front);
      back->Front = std::move(root);
      root = std::move(back);
    } else {
      // The node is freed here with both links already empty.
      root = std::move(root->Front);
    }
  }
}

}  // namespace

TPolygonTreeContent::~TPolygonTreeContent() {
  UnlinkTree(Front);
  UnlinkTree(Back);
}
