#pragma once
/// Floating-point geometry shared by every subsystem: points, OpenGL-style
/// matrices, drawable polygons and the nodes of the polygon ordering tree.

#include <cstdint>
#include <memory>
#include <vector>

/// A point or direction in view coordinates.
struct TVertex {
  double X = 0, Y = 0, Z = 0;
};

using TVertexList = std::vector<TVertex>;

/// One column of a TMatrix.
struct TVector {
  double X = 0, Y = 0, Z = 0, W = 0;
};

/// A 4x4 matrix as four columns, in OpenGL's column-major order.
struct TMatrix {
  TVector Col[4];
};

/// One flat face to draw: vertices in cyclic order, the unnormalised normal
/// (V2 - V1) x (V0 - V1), colour and alpha.
struct TPolygon {
  TVertexList Vertices;
  TVertex Normal;
  double R = 0, G = 0, B = 0, Alpha = 1;
};

using TPolygonList = std::vector<TPolygon>;

struct TPolygonTreeContent;
/// A link to a tree node; empty is the empty tree.
using TPolygonTree = std::unique_ptr<TPolygonTreeContent>;

/// One node of the ordering tree: an index into Polygons, the subtree on the
/// viewer's side of (or in) its plane, and the subtree behind it.
struct TPolygonTreeContent {
  int32_t Index = 0;
  TPolygonTree Front;
  TPolygonTree Back;

  TPolygonTreeContent() = default;
  TPolygonTreeContent(const TPolygonTreeContent&) = delete;
  TPolygonTreeContent& operator=(const TPolygonTreeContent&) = delete;
  /// Frees the subtrees without recursion and without allocating, so that a
  /// tree of any depth can be freed even when memory has run out.
  ~TPolygonTreeContent();
};

/// An RGB colour with components in [0, 1].
struct TColor {
  double R = 0, G = 0, B = 0;
};
