#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/polygon_split.h"
#include "view/tree_node_reuse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

/// Smallest vertex count a polygon needs to enter the tree.
constexpr std::size_t kMinTreeVertices = 3;

/// Which sides of B's plane A's vertices leave A on, within SideTolerance;
/// both hold for a polygon in the plane, neither for one that crosses it.
struct TSidesAllowed {
  bool FrontAllowed = true;   // no vertex farther than the tolerance behind
  bool BehindAllowed = true;  // no vertex farther than the tolerance in front
};

/// Scans A's vertices against the plane through Origin with the normal
/// Facing, within the fixed tolerance. The loop that most of a build's time
/// goes to: it keeps only the least and the greatest distance, without a
/// branch that depends on the data, and scans every vertex, as the work
/// counts them. A distance that is not a number leaves both alone, as it
/// fails both tolerance tests.
TSidesAllowed FixedSides(const TVertexList& a, const TVertex& origin, const TVertex& facing) {
  double least = 0, greatest = 0;
  for (const TVertex& v : a) {
    const double d = FacingDistance(origin, facing, v);
    least = d < least ? d : least;
    greatest = d > greatest ? d : greatest;
  }
  return {!(least < -kSideTolerance), !(greatest > kSideTolerance)};
}

/// Scans A's vertices against a node plane with the rounding-aware
/// tolerances; Size is VerticesSize of A.
TSidesAllowed RoundingAwareSides(const TVertexList& a, double size, const TNodePlane& plane) {
  const double bound = SideToleranceBound(plane, size);
  // Rounding stays below the fixed tolerance for every vertex: the plain
  // test, as SideOf would decide it.
  if (bound == kSideTolerance) return FixedSides(a, plane.Origin, plane.Facing);
  TSidesAllowed sides;
  for (const TVertex& v : a) {
    const int side = SideOf(plane, v, PlaneDistance(plane, v), bound);
    if (side < 0) sides.FrontAllowed = false;
    if (side > 0) sides.BehindAllowed = false;
    if (!sides.FrontAllowed && !sides.BehindAllowed) break;
  }
  return sides;
}

/// The nodes of one build pass, the first its root; with the rounding-aware
/// tolerances also the rounding of their planes, position for position. The
/// tree itself grows with them.
class TBuildNodes {
public:
  /// Room for Count nodes in Builder's lists, with their rounding when
  /// Tolerance asks for it; the tree nodes come from Builder's kept nodes.
  TBuildNodes(TPolygonTreeBuilder& builder, std::size_t count, TPlaneTolerance tolerance)
      : Nodes(builder.Nodes),
        Tolerance_(tolerance),
        Rounding_(builder.Rounding),
        KeptNodes_(builder.Kept) {
    Nodes.clear();
    Rounding_.clear();
    Nodes.reserve(count);
    if (tolerance == TPlaneTolerance::RoundingAware) Rounding_.reserve(count);
  }
  /// Lists far longer than this build needed are given back, so that the
  /// memory kept stays in proportion to the surface on show.
  ~TBuildNodes() {
    if (Nodes.capacity() > 4 * Nodes.size() + 4096) std::vector<TBuildNode>().swap(Nodes);
    if (Rounding_.capacity() > 4 * Rounding_.size() + 4096)
      std::vector<TPlaneRounding>().swap(Rounding_);
  }
  TBuildNodes(const TBuildNodes&) = delete;
  TBuildNodes& operator=(const TBuildNodes&) = delete;

  /// Makes the node of polygons[Index] and its tree node in the empty Link;
  /// a node's polygon does not change once it is in the tree. Returns its
  /// position.
  int32_t Add(const TPolygonList& polygons, std::size_t index, TPolygonTree& link) {
    const TPolygon& b = polygons[index];
    TBuildNode node;
    node.Origin = b.Vertices[0];
    node.Facing = FacingNormal(b);
    if (Tolerance_ == TPlaneTolerance::RoundingAware) {
      const TNodePlane plane = NodePlaneOf(b);
      Rounding_.push_back(
          {plane.DistanceRoundingPerCoordinate, plane.NormalRoundingPerOffset, plane.OriginSize});
    }
    Nodes.push_back(node);
    link = MakeTreeNode(KeptNodes_, static_cast<int32_t>(index));
    link->Index = static_cast<int32_t>(index);
    Nodes.back().Tree = link.get();
    return static_cast<int32_t>(Nodes.size() - 1);
  }
  /// The whole plane of the node at Position (rounding-aware passes only).
  TNodePlane Plane(int32_t position) const {
    const TBuildNode& node = Nodes[position];
    const TPlaneRounding& r = Rounding_[position];
    return {node.Origin, node.Facing, r.DistanceRoundingPerCoordinate, r.NormalRoundingPerOffset,
            r.OriginSize};
  }

  std::vector<TBuildNode>& Nodes;

private:
  TPlaneTolerance Tolerance_;
  std::vector<TPlaneRounding>& Rounding_;
  TKeptNodes& KeptNodes_;
};

/// The centroid of A's vertices (A has at least one).
TVertex Centroid(const TPolygon& a) {
  TVertex c;
  for (const TVertex& v : a.Vertices) {
    c.X += v.X;
    c.Y += v.Y;
    c.Z += v.Z;
  }
  const double k = 1.0 / static_cast<double>(a.Vertices.size());
  return {c.X * k, c.Y * k, c.Z * k};
}

/// Whether the centroid of A's vertices lies behind the plane (a polygon
/// that crosses it and may not be cut goes to that side).
bool CentroidBehind(const TPolygon& a, const TNodePlane& plane) {
  return PlaneDistance(plane, Centroid(a)) < 0;
}

/// What a cut counts for in side tests beyond its vertices: it makes two
/// vertex lists and a polygon, may move the whole list to append it, and
/// takes about as long as this many side tests of a tree walk.
constexpr std::size_t kCutWork = 256;

/// The vertex side tests a build may still make.
class TWork {
public:
  explicit TWork(std::uint64_t budget) : Left_(budget) {}
  /// Takes Count tests from what is left; false (and nothing taken) when
  /// fewer are left.
  bool Spend(std::size_t count) {
    if (count > Left_) return false;
    Left_ -= count;
    return true;
  }
  /// What is left.
  std::uint64_t Left() const { return Left_; }

private:
  std::uint64_t Left_;
};

/// The vertex lists that a build's cuts replaced, of the polygons it started
/// with, so that a build that gives up can be undone. Only a polygon that
/// is cut is kept, and its old list is moved here, not copied.
class TCutUndo {
public:
  explicit TCutUndo(std::size_t count) : Count_(count) {}
  /// Where the cut about to be made of polygons[i] may leave i's old list:
  /// null for a piece, or for a polygon whose first list is kept already.
  TVertexList* SlotFor(std::size_t i) {
    if (i >= Count_) return nullptr;
    // A cut polygon is inserted again at once, so its cuts come one after
    // another and only the last kept index can be i.
    if (!Kept_.empty() && Kept_.back().first == i) return nullptr;
    Kept_.emplace_back(i, TVertexList());
    return &Kept_.back().second;
  }
  /// Drops a slot that SlotFor gave and no cut filled.
  void Unused(std::size_t i) {
    if (!Kept_.empty() && Kept_.back().first == i && Kept_.back().second.empty()) Kept_.pop_back();
  }
  /// Drops the appended pieces and gives the cut polygons their vertices back.
  void Restore(TPolygonList& polygons) {
    polygons.resize(Count_);
    for (auto& [i, vertices] : Kept_) polygons[i].Vertices = std::move(vertices);
    Kept_.clear();
  }

private:
  std::size_t Count_;
  std::vector<std::pair<std::size_t, TVertexList>> Kept_;
};

/// How inserting one polygon ended.
enum class TInsert {
  Done,       // attached, or left out of the tree
  Cut,        // cut: polygons[i] holds the remainder, to be inserted again
  OverLimit,  // a cut was needed but the build may make no more (Fixed only)
  OutOfWork,  // the side tests the build may make are spent
};

/// Inserts polygons[i] below the root (position 0) of Nodes, cutting it
/// where it crosses a node plane if MayCut. Past the cut limit a
/// rounding-aware build puts a crossing polygon whole on the side of its
/// centroid; a fixed-tolerance build gives up instead.
TInsert InsertPolygon(TPolygonList& polygons, std::size_t i, TBuildNodes& nodes, bool mayCut,
                      TPlaneTolerance tolerance, TWork& work, TCutUndo& undo) {
  const std::size_t n = polygons[i].Vertices.size();
  if (!work.Spend(n)) return TInsert::OutOfWork;
  const bool fixed = tolerance == TPlaneTolerance::Fixed;
  const double size = fixed ? 0 : VerticesSize(polygons[i].Vertices);
  int32_t cur = 0;
  for (;;) {
    if (!work.Spend(n)) return TInsert::OutOfWork;
    // Reached through indices only: a cut appends to polygons and a new
    // node to the nodes.
    const TVertexList& a = polygons[i].Vertices;
    const TBuildNode& node = nodes.Nodes[cur];
    const TSidesAllowed sides = fixed ? FixedSides(a, node.Origin, node.Facing)
                                      : RoundingAwareSides(a, size, nodes.Plane(cur));
    bool front = false;
    if (sides.FrontAllowed) {
      front = true;
    } else if (sides.BehindAllowed) {
      front = false;
    } else if (!mayCut) {
      if (fixed) return TInsert::OverLimit;
      front = !CentroidBehind(polygons[i], nodes.Plane(cur));
    } else {
      if (!work.Spend(n + kCutWork)) return TInsert::OutOfWork;
      TVertexList* slot = undo.SlotFor(i);
      const int32_t r = SplitPolygon(polygons, static_cast<int32_t>(i), polygons[node.Tree->Index],
                                     tolerance, slot);
      if (r == kSplitMade) return TInsert::Cut;
      if (slot) undo.Unused(i);
      if (r == kSplitRemainderTooSmall) return TInsert::Done;  // stays out of the tree
      front = false;                                           // crosses, but uncut
    }
    const int32_t next = front ? node.Front : node.Back;
    if (next == kNoNode) {
      // Add may move the nodes: the link is set through the position.
      TPolygonTreeContent& parent = *node.Tree;
      const int32_t made = nodes.Add(polygons, i, front ? parent.Front : parent.Back);
      (front ? nodes.Nodes[cur].Front : nodes.Nodes[cur].Back) = made;
      return TInsert::Done;
    }
    cur = next;
  }
}

/// How one pass of a build ended.
enum class TPass {
  Built,      // the tree is complete
  OverLimit,  // a fixed-tolerance pass needed a cut past its limit
  OutOfWork,  // the work ran out
};

/// One pass over polygons into the empty Root with the given tolerance,
/// cutting while the list is shorter than CutLimit. Unless it is Built,
/// Root and polygons are as the pass left them, and Undo can restore the
/// polygons.
TPass BuildWith(TPolygonTreeBuilder& builder, TPolygonList& polygons, TPolygonTree& root,
                TPlaneTolerance tolerance, std::size_t cutLimit, TWork& work, TCutUndo& undo) {
  std::size_t i = 0;
  while (i < polygons.size() && polygons[i].Vertices.size() < kMinTreeVertices) ++i;
  if (i == polygons.size()) return TPass::Built;
  TBuildNodes nodes(builder, polygons.size(), tolerance);
  nodes.Add(polygons, i, root);
  // The length is read anew for every insertion: cut-off pieces are appended
  // and inserted in their turn.
  for (++i; i < polygons.size();) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) {
      ++i;
      continue;
    }
    switch (InsertPolygon(polygons, i, nodes, polygons.size() < cutLimit, tolerance, work, undo)) {
      case TInsert::Done:
        ++i;
        break;
      case TInsert::Cut:
        break;
      case TInsert::OverLimit:
        return TPass::OverLimit;
      case TInsert::OutOfWork:
        return TPass::OutOfWork;
    }
  }
  return TPass::Built;
}

}  // namespace

bool PolygonInFront(const TPolygon& a, const TPolygon& b) {
  return RoundingAwareSides(a.Vertices, VerticesSize(a.Vertices), NodePlaneOf(b)).FrontAllowed;
}

bool PolygonBehind(const TPolygon& a, const TPolygon& b) {
  return RoundingAwareSides(a.Vertices, VerticesSize(a.Vertices), NodePlaneOf(b)).BehindAllowed;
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

TTreeBuild BuildPolygonTree(TPolygonTreeBuilder& builder, TPolygonList& polygons,
                            TPolygonTree& root, TPlaneTolerance first, std::size_t surfaceCount,
                            std::uint64_t budget) {
  const std::size_t cutLimit = CutLimit(polygons.size());
  TWork work(budget);
  TTreeBuild build;
  auto spent = [&] { return budget - work.Left(); };
  TCutUndo undo(polygons.size());
  if (first == TPlaneTolerance::Fixed) {
    // Every surface that this build orders within its budget is cut and
    // ordered exactly as it always was.
    const std::size_t fixedLimit =
        std::min(MostPieces(surfaceCount, cutLimit),
                 kFixedPiecesPerPolygon * surfaceCount + kFixedExtraPieces);
    const TPass pass =
        BuildWith(builder, polygons, root, TPlaneTolerance::Fixed, fixedLimit, work, undo);
    if (pass == TPass::Built) {
      build.Work = spent();
      return build;
    }
    // Either it ran out of work, or it would cut past its budget, which
    // only happens where rounding noise decides the cuts: start again from
    // the polygons as they came, telling rounding from real crossings, with
    // what is left of the work.
    FreePolygonTree(root);
    undo.Restore(polygons);
    if (pass == TPass::OutOfWork) {
      BuildDepthOrder(polygons, root);
      build.DepthOrdered = true;
      build.Work = spent();
      return build;
    }
  }
  build.Tolerance = TPlaneTolerance::RoundingAware;
  if (BuildWith(builder, polygons, root, TPlaneTolerance::RoundingAware, cutLimit, work, undo) !=
      TPass::Built) {
    FreePolygonTree(root);
    undo.Restore(polygons);
    BuildDepthOrder(polygons, root);
    build.DepthOrdered = true;
  }
  build.Work = spent();
  return build;
}

namespace {
/// The polygons of at least three vertices as (depth, index) pairs, far to
/// near: sorting the pairs puts equal depths in list order.
std::vector<std::pair<double, int32_t>> DepthOrder(const TPolygonList& polygons) {
  std::vector<std::pair<double, int32_t>> order;
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) continue;
    double z = Centroid(polygons[i]).Z;
    // A depth that is not a number would break the sort's ordering: such a
    // polygon is drawn first.
    if (std::isnan(z)) z = -std::numeric_limits<double>::infinity();
    order.emplace_back(z, static_cast<int32_t>(i));
  }
  std::sort(order.begin(), order.end());
  return order;
}

/// Gives the nodes of Root, a chain of Front links, the polygons of the
/// depth order of polygons in turn, so that a turned list is reordered
/// without freeing and making a node per polygon. False, with Root as it
/// was, when Root is not such a chain of as many nodes.
bool ReorderDepthChain(const TPolygonList& polygons, TPolygonTree& root) {
  std::size_t length = 0;
  for (const TPolygonTreeContent* node = root.get(); node; node = node->Front.get()) {
    if (node->Back) return false;
    ++length;
  }
  const std::vector<std::pair<double, int32_t>> order = DepthOrder(polygons);
  if (order.size() != length || length == 0) return false;
  TPolygonTreeContent* node = root.get();
  for (const auto& [z, index] : order) {
    node->Index = index;
    node = node->Front.get();
  }
  return true;
}
}  // namespace

void BuildDepthOrder(const TPolygonList& polygons, TPolygonTree& root) {
  // Far to near is the walk's order along Front links.
  TPolygonTree* link = &root;
  for (const auto& [z, index] : DepthOrder(polygons)) {
    *link = std::make_unique<TPolygonTreeContent>();
    (*link)->Index = index;
    link = &(*link)->Front;
  }
}

void FreePolygonTree(TPolygonTree& node) { node.reset(); }

void FreePolygonTree() { FreePolygonTree(PolygonTree); }

void TPolygonTreeBuilder::Clear() {
  std::vector<TBuildNode>().swap(Nodes);
  std::vector<TPlaneRounding>().swap(Rounding);
  Kept = TKeptNodes();
  std::vector<const TPolygonTreeContent*>().swap(Walk);
}

std::size_t TPolygonTreeBuilder::Room() const {
  return Nodes.capacity() * sizeof(TBuildNode) + Rounding.capacity() * sizeof(TPlaneRounding) +
         Kept.ByIndex.capacity() * sizeof(TPolygonTree) +
         Kept.Walk.capacity() * sizeof(TPolygonTreeContent*) +
         Kept.Indices.capacity() * sizeof(int32_t) +
         Kept.Pending.capacity() * sizeof(TPolygonTreeContent*) +
         Walk.capacity() * sizeof(const TPolygonTreeContent*);
}

TPolygonTreeMemory PolygonTreeMemory;
TPolygonTreeBuilder PolygonTreeBuilder;

void ResetPolygonTreeMemory() {
  PolygonTreeMemory = TPolygonTreeMemory();
  // The room that the tree's builds keep, as at a fresh start, whichever
  // thread built last.
  PolygonTreeBuilder.Clear();
}

namespace {
/// Builds the program-wide tree over Polygons starting with First, and
/// remembers how it ended.
void BuildRemembered(TPlaneTolerance first) {
  const TTreeBuild build = BuildPolygonTree(PolygonTreeBuilder, Polygons, PolygonTree, first,
                                            PolygonTreeMemory.SurfaceCount);
  PolygonTreeMemory.Tolerance = build.Tolerance;
  PolygonTreeMemory.DepthOrdered = build.DepthOrdered;
  PolygonTreeMemory.Work = build.Work;
}
}  // namespace

void RebuildPolygonTree() {
  FreePolygonTree(PolygonTree);
  PolygonTreeMemory = TPolygonTreeMemory();
  PolygonTreeMemory.SurfaceCount = Polygons.size();
  BuildRemembered(TPlaneTolerance::Fixed);
}

void RebuildTurnedPolygonTree() {
  if (PolygonTreeMemory.SurfaceCount == 0) {
    RebuildPolygonTree();
    return;
  }
  if (PolygonTreeMemory.DepthOrdered) {
    PolygonTreeMemory.Work = 0;
    if (ReorderDepthChain(Polygons, PolygonTree)) return;
    FreePolygonTree(PolygonTree);
    BuildDepthOrder(Polygons, PolygonTree);
    return;
  }
  // The new tree fills the old one's nodes.
  const TTreeNodeReuse reuse(PolygonTreeBuilder.Kept, PolygonTree, Polygons.size());
  BuildRemembered(PolygonTreeMemory.Tolerance);
}

void WalkPolygonTree(const TPolygonTree& root, const std::function<void(int32_t)>& visit) {
  WalkPolygonTree(root.get(), visit);
}

void WalkPolygonTree(const TPolygonTreeContent* root, const std::function<void(int32_t)>& visit) {
  std::vector<const TPolygonTreeContent*> pending;
  WalkPolygonTree(root, pending, visit);
}

void WalkPolygonTree(const TPolygonTreeContent* root,
                     std::vector<const TPolygonTreeContent*>& pending,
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
