#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/polygon_split.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace {

/// Smallest vertex count a polygon needs to enter the tree.
constexpr std::size_t kMinTreeVertices = 3;

/// Signed distances of A's vertices from B's plane, B's normal turned toward
/// +z; Test gets each and may stop the scan by returning false.
template <typename Test>
bool AllDistances(const TPolygon& a, const TPolygon& b, Test test) {
  const TVertex& b0 = b.Vertices[0];
  const TVertex& nb = b.Normal;
  const double s = nb.Z >= 0 ? 1.0 : -1.0;
  for (const TVertex& v : a.Vertices) {
    const double d = (v.X - b0.X) * s * nb.X + (v.Y - b0.Y) * s * nb.Y + (v.Z - b0.Z) * s * nb.Z;
    if (!test(d)) return false;
  }
  return true;
}

/// A new leaf for polygon Index.
TPolygonTree MakeNode(std::size_t index) {
  TPolygonTree node = std::make_unique<TPolygonTreeContent>();
  node->Index = static_cast<int32_t>(index);
  return node;
}

/// Inserts polygons[i] below Root. Returns false when the polygon was cut:
/// polygons[i] then holds the remainder and must be inserted again.
bool InsertPolygon(TPolygonList& polygons, std::size_t i, TPolygonTreeContent& root) {
  TPolygonTreeContent* cur = &root;
  for (;;) {
    // Reached through indices only: a cut appends to polygons.
    const TPolygon& a = polygons[i];
    const TPolygon& b = polygons[cur->Index];
    TPolygonTree* next = nullptr;
    if (PolygonInFront(a, b)) {
      next = &cur->Front;
    } else if (PolygonBehind(a, b)) {
      next = &cur->Back;
    } else {
      const int32_t r = SplitPolygon(polygons, static_cast<int32_t>(i), b);
      if (r == kSplitMade) return false;
      if (r == kSplitRemainderTooSmall) return true;  // stays out of the tree
      next = &cur->Back;                              // crosses, but uncut
    }
    if (!*next) {
      *next = MakeNode(i);
      return true;
    }
    cur = next->get();
  }
}

}  // namespace

bool PolygonInFront(const TPolygon& a, const TPolygon& b) {
  return AllDistances(a, b, [](double d) { return !(d < -kSideTolerance); });
}

bool PolygonBehind(const TPolygon& a, const TPolygon& b) {
  return AllDistances(a, b, [](double d) { return !(d > kSideTolerance); });
}

void BuildPolygonTree(TPolygonList& polygons, TPolygonTree& root) {
  std::size_t i = 0;
  while (i < polygons.size() && polygons[i].Vertices.size() < kMinTreeVertices) ++i;
  if (i == polygons.size()) return;
  root = MakeNode(i);
  // The length is read anew for every insertion: cut-off pieces are appended
  // and inserted in their turn.
  for (++i; i < polygons.size();) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) {
      ++i;
      continue;
    }
    if (InsertPolygon(polygons, i, *root)) ++i;
  }
}

void FreePolygonTree(TPolygonTree& node) { node.reset(); }

void FreePolygonTree() { FreePolygonTree(PolygonTree); }

void RebuildPolygonTree() {
  if (PolygonTree) FreePolygonTree(PolygonTree);
  if (!Polygons.empty()) BuildPolygonTree(Polygons, PolygonTree);
}

void WalkPolygonTree(const TPolygonTree& root, const std::function<void(int32_t)>& visit) {
  WalkPolygonTree(root.get(), visit);
}

void WalkPolygonTree(const TPolygonTreeContent* root, const std::function<void(int32_t)>& visit) {
  std::vector<const TPolygonTreeContent*> pending;
  WalkPolygonTree(root, pending, visit);
}

void WalkPolygonTree(const TPolygonTreeContent* root, std::vector<const TPolygonTreeContent*>& pending,
                     const std::function<void(int32_t)>& visit) {
  // Nodes whose Back subtree is done wait here for their own visit.
  pending.clear();
  const TPolygonTreeContent* node = root;
  while (node || !pending.empty()) {
    while (node) {
      pending.push_back(node);
      node = node->Back.get();
    }
    node = pending.back();
    pending.pop_back();
    visit(node->Index);
    node = node->Front.get();
  }
}

std::vector<int32_t> FarToNearOrder(const TPolygonTree& root) {
  std::vector<int32_t> order;
  WalkPolygonTree(root, [&](int32_t index) { order.push_back(index); });
  return order;
}
