#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/polygon_split.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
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
TSides ScanSides(const TPolygon& a, double size, const TNodePlane& plane,
                 TPlaneTolerance tolerance) {
  const double bound = tolerance == TPlaneTolerance::Fixed ? kSideTolerance
                                                            : SideToleranceBound(plane, size);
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

/// How inserting one polygon ended.
enum class TInsert {
  Done,       // attached, or left out of the tree
  Cut,        // cut: polygons[i] holds the remainder, to be inserted again
  OverLimit,  // a cut was needed but the build may make no more (Fixed only)
};

/// Inserts polygons[i] below Root, cutting it where it crosses a node plane
/// if MayCut. Past the cut limit a rounding-aware build puts a crossing
/// polygon whole on the side of its centroid; a fixed-tolerance build gives
/// up instead.
TInsert InsertPolygon(TPolygonList& polygons, std::size_t i, TPolygonTreeContent& root,
                      TNodePlanes& planes, bool mayCut, TPlaneTolerance tolerance) {
  const double size = VerticesSize(polygons[i].Vertices);
  TPolygonTreeContent* cur = &root;
  for (;;) {
    // Reached through indices only: a cut appends to polygons.
    const TPolygon& a = polygons[i];
    const TNodePlane& plane = planes[cur->Index];
    const TSides sides = ScanSides(a, size, plane, tolerance);
    TPolygonTree* next = nullptr;
    if (sides.InFront) {
      next = &cur->Front;
    } else if (sides.Behind) {
      next = &cur->Back;
    } else if (!mayCut) {
      if (tolerance == TPlaneTolerance::Fixed) return TInsert::OverLimit;
      next = CentroidBehind(a, plane) ? &cur->Back : &cur->Front;
    } else {
      const int32_t r =
          SplitPolygon(polygons, static_cast<int32_t>(i), polygons[cur->Index], tolerance);
      if (r == kSplitMade) return TInsert::Cut;
      if (r == kSplitRemainderTooSmall) return TInsert::Done;  // stays out of the tree
      next = &cur->Back;                                       // crosses, but uncut
    }
    if (!*next) {
      *next = MakeNode(polygons, i, planes);
      return TInsert::Done;
    }
    cur = next->get();
  }
}

/// The vertex lists that a build had before it cut them, for the polygons
/// it started with, so that a build that gives up can be undone.
class TCutUndo {
 public:
  explicit TCutUndo(std::size_t count) : Count_(count) {}
  /// Keeps polygons[i]'s vertices, unless kept already or I is a piece.
  void Keep(const TPolygonList& polygons, std::size_t i) {
    if (i >= Count_) return;
    if (Kept_.empty()) Kept_.resize(Count_);
    if (!Kept_[i]) Kept_[i] = polygons[i].Vertices;
  }
  /// Drops the appended pieces and gives the cut polygons their vertices back.
  void Restore(TPolygonList& polygons) {
    polygons.resize(Count_);
    for (std::size_t i = 0; i < Kept_.size(); ++i) {
      if (Kept_[i]) polygons[i].Vertices = std::move(*Kept_[i]);
    }
  }

 private:
  std::size_t Count_;
  std::vector<std::optional<TVertexList>> Kept_;
};

/// One build over polygons into the empty Root with the given tolerance,
/// cutting while the list is shorter than CutLimit. False when a
/// fixed-tolerance build reached it and still needed a cut; Root and
/// polygons are then as that build left them.
bool BuildWith(TPolygonList& polygons, TPolygonTree& root, TPlaneTolerance tolerance,
               std::size_t cutLimit, TCutUndo* undo) {
  std::size_t i = 0;
  while (i < polygons.size() && polygons[i].Vertices.size() < kMinTreeVertices) ++i;
  if (i == polygons.size()) return true;
  TNodePlanes planes;
  root = MakeNode(polygons, i, planes);
  // The length is read anew for every insertion: cut-off pieces are appended
  // and inserted in their turn.
  for (++i; i < polygons.size();) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) {
      ++i;
      continue;
    }
    if (undo) undo->Keep(polygons, i);
    switch (InsertPolygon(polygons, i, *root, planes, polygons.size() < cutLimit, tolerance)) {
      case TInsert::Done:
        ++i;
        break;
      case TInsert::Cut:
        break;
      case TInsert::OverLimit:
        return false;
    }
  }
  return true;
}

}  // namespace

bool PolygonInFront(const TPolygon& a, const TPolygon& b) {
  return ScanSides(a, VerticesSize(a.Vertices), NodePlaneOf(b), TPlaneTolerance::RoundingAware)
      .InFront;
}

bool PolygonBehind(const TPolygon& a, const TPolygon& b) {
  return ScanSides(a, VerticesSize(a.Vertices), NodePlaneOf(b), TPlaneTolerance::RoundingAware)
      .Behind;
}

std::size_t CutLimit(std::size_t count) {
  if (count >= kMaxPolygonsForCuts) return count;
  const std::size_t room = kMaxPolygonsForCuts - count;
  const std::size_t budget = kPiecesPerPolygon * count + kExtraPieces;
  return count + (budget < room ? budget : room);
}

std::size_t MostPieces(std::size_t count, std::size_t cap) {
  std::size_t most = 0;
  for (std::size_t k = 0; k < count && most < cap; ++k) most += 1 + k + k * (k - 1) / 2;
  return most < cap ? most : cap;
}

TPlaneTolerance BuildPolygonTree(TPolygonList& polygons, TPolygonTree& root,
                                 TPlaneTolerance first, std::size_t surfaceCount) {
  const std::size_t cutLimit = CutLimit(polygons.size());
  if (first == TPlaneTolerance::Fixed) {
    // Every surface that this build orders within its budget is cut and
    // ordered exactly as it always was.
    const std::size_t fixedLimit = std::min(
        MostPieces(surfaceCount, cutLimit),
        kFixedPiecesPerPolygon * surfaceCount + kFixedExtraPieces);
    TCutUndo undo(polygons.size());
    if (BuildWith(polygons, root, TPlaneTolerance::Fixed, fixedLimit, &undo))
      return TPlaneTolerance::Fixed;
    // It would cut past its budget, which only happens where rounding noise
    // decides the cuts: start again from the polygons as they came, telling
    // rounding from real crossings.
    FreePolygonTree(root);
    undo.Restore(polygons);
  }
  BuildWith(polygons, root, TPlaneTolerance::RoundingAware, cutLimit, nullptr);
  return TPlaneTolerance::RoundingAware;
}

void FreePolygonTree(TPolygonTree& node) { node.reset(); }

void FreePolygonTree() { FreePolygonTree(PolygonTree); }

namespace {
/// The tolerance the last build over the program-wide Polygons ended with,
/// and how many polygons the surface had before its first build. Belong,
/// like Polygons, to whoever holds Idle false.
TPlaneTolerance PolygonTreeTolerance = TPlaneTolerance::Fixed;
std::size_t SurfacePolygonCount = 0;
}  // namespace

void RebuildPolygonTree() {
  FreePolygonTree(PolygonTree);
  SurfacePolygonCount = Polygons.size();
  PolygonTreeTolerance =
      BuildPolygonTree(Polygons, PolygonTree, TPlaneTolerance::Fixed, SurfacePolygonCount);
}

void RebuildTurnedPolygonTree() {
  FreePolygonTree(PolygonTree);
  PolygonTreeTolerance =
      BuildPolygonTree(Polygons, PolygonTree, PolygonTreeTolerance, SurfacePolygonCount);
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
