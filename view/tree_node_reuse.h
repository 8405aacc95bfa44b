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

/// Holds the nodes of a taken-apart tree for the builds on this thread
/// while it lives (MakeTreeNode hands them out), and frees the ones left
/// over when it ends. One at a time per thread.
class TTreeNodeReuse {
public:
  /// Takes Root, a tree over a list of Count polygons, apart and leaves it
  /// empty. Throws std::bad_alloc, with Root whole, when the room to hold
  /// its nodes cannot be had.
  TTreeNodeReuse(TPolygonTree& root, std::size_t count);
  /// Frees the nodes no build took and the room that held them.
  ~TTreeNodeReuse();
  TTreeNodeReuse(const TTreeNodeReuse&) = delete;
  TTreeNodeReuse& operator=(const TTreeNodeReuse&) = delete;
};

/// A tree node for the polygon at Index, its links empty: the node that
/// held that polygon in the tree a TTreeNodeReuse of this thread took apart,
/// while it is not handed out yet, else a new one.
TPolygonTree MakeTreeNode(int32_t index);
