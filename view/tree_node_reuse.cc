#include "view/tree_node_reuse.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

/// How many polygons ahead of the one in hand its node is fetched.
constexpr std::size_t kFetchAhead = 8;

/// Lists the nodes of Root in Kept.Walk in the order of the tree's walk
/// (Back subtree, node, Front subtree), changing nothing of the tree.
void ListInWalkOrder(TPolygonTreeContent* root, TKeptNodes& kept) {
  TPolygonTreeContent* node = root;
  while (node || !kept.Pending.empty()) {
    while (node) {
      kept.Pending.push_back(node);
      node = node->Back.get();
    }
    node = kept.Pending.back();
    kept.Pending.pop_back();
    kept.Walk.push_back(node);
    node = node->Front.get();
  }
}

}  // namespace

TTreeNodeReuse::TTreeNodeReuse(TKeptNodes& kept, TPolygonTree& root, std::size_t count)
    : kept_(kept) {
  kept = TKeptNodes();
  if (!root) return;
  // Everything that takes memory comes while the tree is still whole.
  try {
    kept.ByIndex.resize(count);
    kept.Walk.reserve(count);
    ListInWalkOrder(root.get(), kept);
    kept.Indices.reserve(kept.Walk.size());
  } catch (...) {
    kept = TKeptNodes();
    throw;
  }

  // The nodes are the taker's from here on, one owner each.
  for (TPolygonTreeContent* node : kept.Walk) {
    kept.Indices.push_back(node->Index);
    node->Front.release();
    node->Back.release();
  }
  root.release();
  // The k-th lowest address goes to the polygon the walk visited k-th.
  // After one step the addresses are in walk order already.
  if (!std::is_sorted(kept.Walk.begin(), kept.Walk.end(), std::less<>()))
    std::sort(kept.Walk.begin(), kept.Walk.end(), std::less<>());
  for (std::size_t k = 0; k < kept.Walk.size(); ++k) {
    TPolygonTree node(kept.Walk[k]);
    const int32_t i = kept.Indices[k];
    // A tree holds each polygon once; a node that finds its place taken,
    // or no place, is freed here.
    if (i >= 0 && static_cast<std::size_t>(i) < count && !kept.ByIndex[i])
      kept.ByIndex[i] = std::move(node);
  }
}

TTreeNodeReuse::~TTreeNodeReuse() {
  // Frees the nodes no build took, and gives back all the room: it is a
  // few bytes a polygon, taken again at the next step, and memory that has
  // run short is back in full for the fallback after a failed build.
  kept_ = TKeptNodes();
}

TPolygonTree MakeTreeNode(TKeptNodes& kept, int32_t index) {
  std::vector<TPolygonTree>& byIndex = kept.ByIndex;
  const std::size_t i = static_cast<std::size_t>(index);
  if (index < 0 || i >= byIndex.size() || !byIndex[i])
    return std::make_unique<TPolygonTreeContent>();
  // A build asks for the polygons' nodes mostly in list order: the node of
  // a polygon a little further on is fetched for writing now.
  if (i + kFetchAhead < byIndex.size()) __builtin_prefetch(byIndex[i + kFetchAhead].get(), 1);
  TPolygonTree node = std::move(byIndex[i]);
  node->Index = 0;
  return node;
}
