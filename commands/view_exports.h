#pragma once
/// The exports that draw with or read from the live OpenGL view (PNG, SVG).
/// Their writers live in the library that links OpenGL; the program hands
/// them in once at start, so that the format table and the save command
/// stay headless.

#include <functional>
#include <string>

/// An export writer: writes the view on show to FileName and reports its
/// own failures.
using TViewExportWriter = std::function<void(const std::string& fileName)>;

/// The writers of the exports that need the OpenGL view.
struct TViewExports {
  TViewExportWriter PNG;
  TViewExportWriter SVG;
};

/// Hands in the writers that the PNG and SVG entries of the format table
/// call (main thread, before the first save); empty ones remove them.
void RegisterViewExports(TViewExports exports);

/// The PNG entry's writer: the registered one; without it the save fails
/// with the write-error dialog and a line on stderr.
void ExportPNGOfView(const std::string& fileName);
/// The SVG entry's writer, the same way.
void ExportSVGOfView(const std::string& fileName);
