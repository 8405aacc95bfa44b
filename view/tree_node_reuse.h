#pragma once
/// Tree nodes used again: a rebuild over a turned surface takes the old
/// tree apart and fills its nodes anew, instead of freeing one node per
/// polygon and allocating as many again. A turn changes no polygon's side
/// of another's plane, only which side faces the viewer, and a drag step's
/// small turn that only for a few planes: so the new tree has nearly the
/// old one's walk. Each node goes back to the polygon it held, and the
/// nodes are laid out in memory in the order of the old walk, so that the
/// new tree's walk (every frame's drawing) reads them nearly one after
/// another, not scattered over the heap.

#include "geometry/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// What is held of a taken-apart tree while a TTreeNodeReuse over it lives;
/// empty otherwise. Part of a tree's builder (view/polygon_tree.h).
struct TKeptNodes {
  /// Position i: the node for polygon i, or empty.
  std::vector<TPolygonTree> ByIndex;
  /// The old tree's nodes in the order of its walk (far to near).
  std::vector<TPolygonTreeContent*> Walk;
  /// Their polygons, position for position.
  std::vector<int32_t> Indices;
  /// The walk's nodes whose Back subtree is still to be done.
  std::vector<TPolygonTreeContent*> Pending;
};

/// Holds the nodes of a taken-apart tree in Kept while it lives
/// (MakeTreeNode of the same Kept hands them out), and frees the ones left
/// over when it ends. One at a time per TKeptNodes.
class TTreeNodeReuse {
public:
  /// Takes Root, a tree over a list of Count polygons, apart into Kept and
  /// leaves it empty. Throws std::bad_alloc, with Root whole and Kept empty,
  /// when the room to hold its nodes cannot be had.
  TTreeNodeReuse(TKeptNodes& kept, TPolygonTree& root, std::size_t count);
  /// Frees the nodes no build took and gives back the room of Kept.
  ~TTreeNodeReuse();
  TTreeNodeReuse(const TTreeNodeReuse&) = delete;
  TTreeNodeReuse& operator=(const TTreeNodeReuse&) = delete;

private:
  TKeptNodes& kept_;
};

/// A tree node for the polygon at Index, its links empty: the node that
/// held that polygon in the tree taken apart into Kept, while it is not
/// handed out yet, else a new one.
TPolygonTree MakeTreeNode(TKeptNodes& kept, int32_t index);
