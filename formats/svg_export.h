#pragma once
/// The SVG drawing export without OpenGL: the document and its polygon
/// elements in the far-to-near order and with the window projection that the
/// caller hands in (the export command takes both from the live view).

#include "geometry/types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

/// Where an object point lands in the drawing window, x and y counted as
/// OpenGL counts them (y from the bottom); false when it cannot be projected.
using TWindowProjection = std::function<bool(const TVertex& v, double& winX, double& winY)>;

/// The drawing window the document stands for and the opacity its polygons
/// are drawn with.
struct TSVGPage {
  int32_t Width = 0, Height = 0;
  double Opacity = 1;
};

/// Writes one polygon element for each index of FarToNear into Polygons, in
/// that order. y is written counted from Page.Height downward. A polygon
/// with a vertex that cannot be projected is left out; a zero normal gives
/// shade 0. Returns false when a line could not be written to Out.
bool WriteSVGPolygons(const std::vector<int32_t>& farToNear, std::FILE* out,
                      const TWindowProjection& project, const TPolygonList& polygons,
                      const TSVGPage& page);

/// Writes the whole document: the seven head lines, the elements of
/// FarToNear, an empty line and "</svg>". Stops at the first line that
/// cannot be written and returns false then.
bool WriteSVGDocument(std::FILE* out, const std::vector<int32_t>& farToNear,
                      const TWindowProjection& project, const TPolygonList& polygons,
                      const TSVGPage& page);
