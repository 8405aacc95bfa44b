#pragma once
/// The polygon ordering tree: a space-partitioning tree over Polygons whose
/// in-order walk (Back, node, Front) lists the polygons far to near for a
/// viewer looking from +z toward -z. Building it may cut polygons and append
/// the pieces to the list for good.

#include "geometry/types.h"
#include "view/plane_side.h"
#include "view/polygon_split.h"
#include "view/tree_node_reuse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

/// Pieces one build may append, per polygon it starts with and in all, few
/// enough that a build over tens of thousands of crossing polygons ends in
/// seconds. Large computed surfaces come near it: the first build of the
/// long polynomial of the real-window tests (tests/inputs/long_polynomial.h)
/// with N = 90 in the default box cuts its 7,262 polygons into 130,008 of
/// the 136,310 it allows; with N = 92 the fixed-tolerance build passes it.
inline constexpr std::size_t kPiecesPerPolygon = 4;
inline constexpr std::size_t kExtraPieces = 100000;
/// Pieces a fixed-tolerance build may give a surface, per polygon of it and
/// in all, before it counts as cutting along rounding noise. The most
/// measured on a computed surface whose fixed build ends within the limits
/// is 56 per polygon (the long polynomial with N = 50 in a box of 2000,
/// after four turns); a build that rounding drives cuts pieces of pieces
/// without end and passes 64 within a few levels of the tree, long before
/// its time shows.
inline constexpr std::size_t kFixedPiecesPerPolygon = 64;
inline constexpr std::size_t kFixedExtraPieces = 1000;
/// No build cuts once the list holds this many polygons, so that drag steps,
/// each rebuilding over the pieces of the last, cannot grow it without end.
inline constexpr std::size_t kMaxPolygonsForCuts = 200000;

/// Whether every vertex of A lies on the viewer's side of B's plane or in it
/// (B's normal turned toward +z; a normal with z = 0 is used as it is),
/// within SideTolerance. B must have at least one vertex.
bool PolygonInFront(const TPolygon& a, const TPolygon& b);
/// Whether every vertex of A lies on the far side of B's plane or in it.
bool PolygonBehind(const TPolygon& a, const TPolygon& b);

/// How many polygons the list may hold before a build over Count polygons
/// makes no more cuts: Count plus its piece budget, at most
/// kMaxPolygonsForCuts (and never below Count).
std::size_t CutLimit(std::size_t count);

/// The most pieces that the planes of the polygons before each can cut Count
/// convex polygons into: polygon k meets at most k planes, which cut it into
/// at most 1 + k + k(k - 1)/2 parts. At most Cap.
std::size_t MostPieces(std::size_t count, std::size_t cap);

/// Vertex side tests one rebuild may make, its passes together: each node a
/// polygon passes on its way down counts its vertices, and so does the
/// polygon's start and each cut, which adds 256 more. A count, never a time,
/// so that which lists keep their tree is the same on every machine. The
/// largest computed surfaces measured that keep their tree need up to 225
/// million: the long polynomial with N = 60 in a box of 2000 in the fourth
/// build of a drag (tests/inputs/drag_matrix.h, UnevenDragTurns), N = 90 in
/// the default box 119 million at its first build; surfaces of degree 9 need
/// a few million. A list whose tree would need more (stacked parallel
/// polygons make the tree a chain, so its cost grows with the square of
/// their number) is ordered by depth instead. It is sized so that a drag
/// step of a list that just keeps its tree stays near a second; what
/// spending it takes is measured by bench/polygon_tree_budget_bench
/// (bench/README.md).
inline constexpr std::uint64_t kSideTestBudget = 300'000'000;

/// How one build ended.
struct TTreeBuild {
  /// The tolerance of the pass that gave the tree (or ran out of work).
  TPlaneTolerance Tolerance = TPlaneTolerance::Fixed;
  /// The work ran out: the cuts were undone and the tree is the depth order.
  bool DepthOrdered = false;
  /// Vertex side tests made, all passes together.
  std::uint64_t Work = 0;
};

/// No node: an empty link of a TBuildNode.
inline constexpr int32_t kNoNode = -1;

/// A node of the tree while it is built: its polygon's plane as the fixed
/// side test reads it, its node in the tree, and its subtrees as positions
/// in the build's list of nodes. One cache line, and the nodes lie in the
/// order they were made, so that a step down the tree reads one line and
/// not the scattered tree nodes and polygons.
struct TBuildNode {
  TVertex Origin;  // the node polygon's first vertex
  TVertex Facing;  // its normal turned toward the viewer
  TPolygonTreeContent* Tree = nullptr;
  int32_t Front = kNoNode;
  int32_t Back = kNoNode;
};

/// What the rounding-aware side tests know of a node's plane beyond its
/// TBuildNode.
struct TPlaneRounding {
  double DistanceRoundingPerCoordinate = 0;
  double NormalRoundingPerOffset = 0;
  double OriginSize = 0;
};

/// The room that the work on one ordering tree keeps from one use to the
/// next: a drag step's rebuild then allocates no large block (which would
/// also make the allocator first merge the freed nodes of the old tree), and
/// a frame's walk allocates nothing once its stack has grown to the depth.
/// Holds nothing a build's result depends on: builds with two builders, or
/// with a cleared one, give the same tree. It belongs to whoever holds its
/// tree, like the tree itself, and is used by one thread at a time.
struct TPolygonTreeBuilder {
  /// The build nodes of the last pass; its lists far longer than a pass
  /// needed are given back at the pass's end.
  std::vector<TBuildNode> Nodes;
  /// Their planes' rounding, in rounding-aware passes.
  std::vector<TPlaneRounding> Rounding;
  /// The nodes of a tree taken apart for a rebuild (TTreeNodeReuse).
  TKeptNodes Kept;
  /// The stack of a walk for drawing (WalkPolygonTree).
  std::vector<const TPolygonTreeContent*> Walk;

  /// Gives back all the room kept, as at a fresh start.
  void Clear();
  /// Bytes of room kept, all lists together.
  std::size_t Room() const;
};

/// Builds the tree over polygons into the empty Root, cutting polygons that
/// cross a node plane. Polygons with fewer than three vertices are left out
/// of the tree (and so not drawn); the first polygon with at least three
/// becomes the root and is never cut. Insertion walks without recursion.
/// The build runs with the fixed side tolerance first. If that would need
/// more polygons than the cut limit (CutLimit of the length at entry), than
/// MostPieces of SurfaceCount (the polygons the surface had before any build
/// cut them) or than kFixedPiecesPerPolygon times SurfaceCount plus
/// kFixedExtraPieces, it is cutting along rounding noise: its cuts are undone
/// and the build runs again with the rounding-aware tolerances
/// (plane_side.h). Once that one reaches the cut limit, a crossing polygon
/// is not cut but goes whole to the side of its centroid. First =
/// RoundingAware skips the fixed build. Both passes share Budget vertex side
/// tests; when it is spent, the cuts are undone and Root gets the depth
/// order of the whole list (BuildDepthOrder). Builder lends the room of the
/// build's lists and the nodes of a tree taken apart into it.
TTreeBuild BuildPolygonTree(TPolygonTreeBuilder& builder, TPolygonList& polygons,
                            TPolygonTree& root, TPlaneTolerance first, std::size_t surfaceCount,
                            std::uint64_t budget = kSideTestBudget);
/// A build of a surface as computed or loaded (fixed tolerance first).
inline TTreeBuild BuildPolygonTree(TPolygonTreeBuilder& builder, TPolygonList& polygons,
                                   TPolygonTree& root) {
  return BuildPolygonTree(builder, polygons, root, TPlaneTolerance::Fixed, polygons.size());
}

/// Builds into the empty Root one chain of Front links over every polygon
/// of at least three vertices, far to near by the depth (z) of its vertices'
/// centroid, ties in list order: the approximate order, in n log n time, of
/// a list whose tree would cost too much. Cuts nothing.
void BuildDepthOrder(const TPolygonList& polygons, TPolygonTree& root);

/// The tree's memory of its last build over the program-wide Polygons, from
/// which the drag steps' rebuilds start. Belongs, like Polygons, to whoever
/// holds Idle false.
struct TPolygonTreeMemory {
  /// The tolerance the last build ended with.
  TPlaneTolerance Tolerance = TPlaneTolerance::Fixed;
  /// How many polygons the surface had before its first build cut them; 0
  /// while no surface has been built.
  std::size_t SurfaceCount = 0;
  /// The last build ran out of work and drew the list in depth order.
  bool DepthOrdered = false;
  /// Vertex side tests the last build made.
  std::uint64_t Work = 0;
};
extern TPolygonTreeMemory PolygonTreeMemory;

/// The builder of the program-wide PolygonTree, which its rebuilds and the
/// frames' walks use. Belongs, like the tree, to whoever holds Idle false
/// (and to the main thread while Idle is true).
extern TPolygonTreeBuilder PolygonTreeBuilder;

/// Puts PolygonTreeMemory back to its start values and gives back all the
/// room PolygonTreeBuilder keeps, whichever thread built last.
void ResetPolygonTreeMemory();

/// Frees Node and all its subtrees (without recursion) and leaves it empty.
void FreePolygonTree(TPolygonTree& node);

/// Frees the program-wide PolygonTree and leaves it empty.
void FreePolygonTree();

/// Frees the program-wide PolygonTree, then builds it anew over Polygons, a
/// surface just computed or loaded. Uses no window state; runs on the worker
/// or the main thread while the caller holds Idle false.
void RebuildPolygonTree();

/// The same after Polygons were turned (a drag step), from PolygonTreeMemory:
/// a surface whose last build needed the rounding-aware tolerances is built
/// with them at once, so that turning it cannot add pieces cut along
/// rounding noise; one whose last build ran out of work is put in depth
/// order at once, since a turn changes no polygon's side of another's plane
/// and so not the work either (the chain's nodes are reused). Otherwise the
/// new tree fills the old one's nodes (TTreeNodeReuse in
/// PolygonTreeBuilder). With no surface
/// remembered, the same as RebuildPolygonTree.
void RebuildTurnedPolygonTree();

/// Calls Visit with the polygon index of every node, far to near (Back
/// subtree, node, Front subtree), without recursion.
void WalkPolygonTree(const TPolygonTree& root, const std::function<void(int32_t)>& visit);
/// The same walk from a node (null walks nothing).
void WalkPolygonTree(const TPolygonTreeContent* root, const std::function<void(int32_t)>& visit);
/// The same walk with the caller's scratch stack, so that a walk repeated
/// every frame allocates nothing once the stack has grown to the depth.
void WalkPolygonTree(const TPolygonTreeContent* root,
                     std::vector<const TPolygonTreeContent*>& pending,
                     const std::function<void(int32_t)>& visit);

/// The polygon indices of Root's walk, far to near, as a list.
std::vector<int32_t> FarToNearOrder(const TPolygonTree& root);
