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

/// Scans A's vertices against a node plane; Size is VerticesSize of A.
TSides ScanSides(const TPolygon& a, double size, const TNodePlane& plane) {
  const double bound = SideToleranceBound(plane, size);
  TSides sides;
  if (bound == kSideTolerance) {
    // Rounding stays below the fixed tolerance for every vertex: the plain
    // test, as SideOf would decide it.
    for (const TVertex& v : a.Vertices) {
      const double d = PlaneDistance(plane, v);
      if (d < -kSideTolerance) sides.InFront = false;
      if (d > kSideTolerance) sides.Behind = false;
      if (!sides.InFront && !sides.Behind) break;
    }
    return sides;
  }
  for (const TVertex& v : a.Vertices) {
    const int side = SideOf(plane, v, PlaneDistance(plane, v), bound);
    if (side < 0) sides.InFront = false;
    if (side > 0) sides.Behind = false;
    if (!sides.InFront && !sides.Behind) break;
  }
  return sides;
}

/// The planes of a build's nodes, made once when the node is made: a node's
/// polygon does not change once it is in the tree.
class TNodePlanes {
 public:
  /// Makes the plane of polygons[Index], a new node.
  void Add(const TPolygonList& polygons, std::size_t index) {
    if (Planes_.size() <= index) Planes_.resize(polygons.size());
    Planes_[index] = NodePlaneOf(polygons[index]);
  }
  /// The plane of the node for polygon Index.
  const TNodePlane& operator[](std::size_t index) const { return Planes_[index]; }

 private:
  std::vector<TNodePlane> Planes_;
};

/// Whether the centroid of A's vertices lies behind the plane (a polygon
/// that crosses it and may not be cut goes to that side).
bool CentroidBehind(const TPolygon& a, const TNodePlane& plane) {
  TVertex c;
  for (const TVertex& v : a.Vertices) {
    c.X += v.X;
    c.Y += v.Y;
    c.Z += v.Z;
  }
  const double k = 1.0 / static_cast<double>(a.Vertices.size());
  c = {c.X * k, c.Y * k, c.Z * k};
  return PlaneDistance(plane, c) < 0;
}

/// A new leaf for polygon Index, its plane made.
TPolygonTree MakeNode(const TPolygonList& polygons, std::size_t index, TNodePlanes& planes) {
  TPolygonTree node = std::make_unique<TPolygonTreeContent>();
  node->Index = static_cast<int32_t>(index);
  planes.Add(polygons, index);
  return node;
}

/// Inserts polygons[i] below Root, cutting it where it crosses a node plane
/// if MayCut. Returns false when the polygon was cut: polygons[i] then holds
/// the remainder and must be inserted again.
bool InsertPolygon(TPolygonList& polygons, std::size_t i, TPolygonTreeContent& root,
                   TNodePlanes& planes, bool mayCut) {
  const double size = VerticesSize(polygons[i].Vertices);
  TPolygonTreeContent* cur = &root;
  for (;;) {
    // Reached through indices only: a cut appends to polygons.
    const TPolygon& a = polygons[i];
    const TNodePlane& plane = planes[cur->Index];
    const TSides sides = ScanSides(a, size, plane);
    TPolygonTree* next = nullptr;
    if (sides.InFront) {
      next = &cur->Front;
    } else if (sides.Behind) {
      next = &cur->Back;
    } else if (!mayCut) {
      next = CentroidBehind(a, plane) ? &cur->Back : &cur->Front;
    } else {
      const int32_t r = SplitPolygon(polygons, static_cast<int32_t>(i), polygons[cur->Index]);
      if (r == kSplitMade) return false;
      if (r == kSplitRemainderTooSmall) return true;  // stays out of the tree
      next = &cur->Back;                              // crosses, but uncut
    }
    if (!*next) {
      *next = MakeNode(polygons, i, planes);
      return true;
    }
    cur = next->get();
  }
}

}  // namespace

bool PolygonInFront(const TPolygon& a, const TPolygon& b) {
  return ScanSides(a, VerticesSize(a.Vertices), NodePlaneOf(b)).InFront;
}

bool PolygonBehind(const TPolygon& a, const TPolygon& b) {
  return ScanSides(a, VerticesSize(a.Vertices), NodePlaneOf(b)).Behind;
}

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
  TNodePlanes planes;
  root = MakeNode(polygons, i, planes);
  // The length is read anew for every insertion: cut-off pieces are appended
  // and inserted in their turn.
  for (++i; i < polygons.size();) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) {
      ++i;
      continue;
    }
    if (InsertPolygon(polygons, i, *root, planes, polygons.size() < cutLimit)) ++i;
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
