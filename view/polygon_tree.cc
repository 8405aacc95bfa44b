#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/polygon_split.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace {

/// Smallest vertex count a polygon needs to enter the tree.
constexpr std::size_t kMinTreeVertices = 3;

/// Which sides of B's plane A's vertices allow, within SideTolerance.
struct TSides {
  bool InFront = true;  // no vertex farther than the tolerance behind
  bool Behind = true;   // no vertex farther than the tolerance in front
};

/// Scans A's vertices against B's plane, B's normal turned toward +z.
TSides ScanSides(const TPolygon& a, const TPolygon& b) {
  const TNodePlane plane = NodePlaneOf(b);
  TSides sides;
  for (const TVertex& v : a.Vertices) {
    const double d = PlaneDistance(plane, v);
    const double tolerance = SideTolerance(plane, v);
    if (d < -tolerance) sides.InFront = false;
    if (d > tolerance) sides.Behind = false;
    if (!sides.InFront && !sides.Behind) break;
  }
  return sides;
}

/// Whether the centroid of A's vertices lies behind B's plane (a polygon
/// that crosses it and may not be cut goes to that side).
bool CentroidBehind(const TPolygon& a, const TPolygon& b) {
  TVertex c;
  for (const TVertex& v : a.Vertices) {
    c.X += v.X;
    c.Y += v.Y;
    c.Z += v.Z;
  }
  const double k = 1.0 / static_cast<double>(a.Vertices.size());
  c = {c.X * k, c.Y * k, c.Z * k};
  return PlaneDistance(NodePlaneOf(b), c) < 0;
}

/// A new leaf for polygon Index.
TPolygonTree MakeNode(std::size_t index) {
  TPolygonTree node = std::make_unique<TPolygonTreeContent>();
  node->Index = static_cast<int32_t>(index);
  return node;
}

/// Inserts polygons[i] below Root, cutting it where it crosses a node plane
/// if MayCut. Returns false when the polygon was cut: polygons[i] then holds
/// the remainder and must be inserted again.
bool InsertPolygon(TPolygonList& polygons, std::size_t i, TPolygonTreeContent& root, bool mayCut) {
  TPolygonTreeContent* cur = &root;
  for (;;) {
    // Reached through indices only: a cut appends to polygons.
    const TPolygon& a = polygons[i];
    const TPolygon& b = polygons[cur->Index];
    const TSides sides = ScanSides(a, b);
    TPolygonTree* next = nullptr;
    if (sides.InFront) {
      next = &cur->Front;
    } else if (sides.Behind) {
      next = &cur->Back;
    } else if (!mayCut) {
      next = CentroidBehind(a, b) ? &cur->Back : &cur->Front;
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

bool PolygonInFront(const TPolygon& a, const TPolygon& b) { return ScanSides(a, b).InFront; }

bool PolygonBehind(const TPolygon& a, const TPolygon& b) { return ScanSides(a, b).Behind; }

std::size_t CutLimit(std::size_t count) {
  if (count >= kMaxPolygonsForCuts) return count;
  const std::size_t room = kMaxPolygonsForCuts - count;
  const std::size_t budget = kPiecesPerPolygon * count + kExtraPieces;
  return count + (budget < room ? budget : room);
}

void BuildPolygonTree(TPolygonList& polygons, TPolygonTree& root) {
  const std::size_t cutLimit = CutLimit(polygons.size());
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
    if (InsertPolygon(polygons, i, *root, polygons.size() < cutLimit)) ++i;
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
