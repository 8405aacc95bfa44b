#pragma once
/// An exact cell polygon as one line of the polygon text file, for looking
/// at computed cells by hand.

#include "exact/bvector.h"

#include <cstdio>
#include <string>

/// The line (without line end) for the exact vertex list P: the vertex
/// count, each vertex in angle brackets with its coordinates as doubles,
/// and the fixed colour "0.6; 0.5; 1".
std::string FormatExactPolygon(const TBVertexList& p);

/// Writes FormatExactPolygon(P) and a line feed to Out; false on a write error.
bool WriteExactPolygon(std::FILE* out, const TBVertexList& p);
