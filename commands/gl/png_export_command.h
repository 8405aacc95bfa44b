#pragma once
/// The PNG export: the view on show, enlarged PNGScale times, rendered as
/// PNGScale x PNGScale tiles of the drawing window's size.

#include <cstdio>
#include <string>

/// Renders the enlarged picture and writes it to Out as a PNG with 8 bits
/// per channel. Tile rows are rendered from the top of the picture down
/// (left to right within a row) and each finished strip goes to the encoder,
/// which compresses it on a helper thread while the next strip is drawn, so
/// at most two strips are held in memory; every tile is shown in the drawing
/// window. Reports its progress under ProgressText after every tile, so the
/// windows keep answering during a long export; the caller ends the
/// progress display once the file is in place. Holds the surface
/// (TakeSurfaceForExport) while it runs and, whatever happens, ends with the
/// view's projection restored, Idle given back and a frame asked for.
/// To be called only while Idle is true (otherwise nothing is drawn, Idle is
/// left alone and the result is false). Returns false when the picture
/// could not be made or written; the caller opens the file and reports a
/// failure. Main thread, with the drawing window's GL context.
bool WritePNGImage(std::FILE* out, const std::string& progressText);

/// Exports to FileName, replacing the file only when the picture was written
/// whole; any failure shows the write-error dialog. A file that cannot be
/// created is reported before anything is rendered.
void ExportPNG(const std::string& fileName);
