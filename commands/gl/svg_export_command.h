#pragma once
/// The SVG drawing export of the view on show: projects with the live
/// OpenGL projection matrix and viewport of the drawing window.

#include <string>

/// Writes the SVG drawing of the surface on show to FileName, replacing the
/// file only when it was written whole; any failure shows the write-error
/// dialog (the file then stays as it was). Sets the modelview matrix to the
/// view transform of every frame (identity, then the translation by Zoom)
/// and reads it, the projection matrix and the viewport on the calling
/// (main) thread, which owns the GL context; the document is written on a
/// helper while the windows keep answering. Changes no program state.
void ExportSVG(const std::string& fileName);
