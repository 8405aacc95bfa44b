#pragma once
/// The SVG drawing export of the view on show: projects with the live
/// OpenGL projection matrix and viewport of the drawing window.

#include <cstdio>
#include <string>

/// Writes the SVG drawing of the surface on show to Out. Sets the modelview
/// matrix to the view transform of every frame (identity, then the
/// translation by Zoom), reads it, the projection matrix and the viewport,
/// and writes the document. Returns false when a line could not be written
/// (the lines before stay written). Main thread, with the drawing window's
/// GL context; changes no program state. The caller opens the file and
/// reports a failure.
bool WriteSVGOfView(std::FILE* out);

/// Writes the drawing to FileName, replacing the file only when it was
/// written whole; any failure shows the write-error dialog.
void ExportSVG(const std::string& fileName);
