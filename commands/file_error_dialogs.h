#pragma once
/// The read- and write-error dialogs of the load, save and export commands,
/// and the one way every writer puts its file in place. Beside each dialog
/// (whose text is fixed) one line on stderr says why, so that a failure can
/// be diagnosed: "Kalvendor: rename(/p/f.kvd): Permission denied".

#include "formats/file_failure.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

/// Prints "Kalvendor: " and the described Failure as one line on stderr,
/// then shows "Beim Lesen aus Datei "<name>" ist ein Fehler aufgetreten." in
/// the modal error dialog.
void ShowReadError(const std::string& fileName, const TFileFailure& failure);
/// The same with "Beim Schreiben in Datei "<name>" ist ein Fehler aufgetreten.".
void ShowWriteError(const std::string& fileName, const TFileFailure& failure);

/// The failure of a reader or writer of FileName that ended in Error:
/// "Speicher reicht nicht" for memory that could not be had, otherwise the
/// exception's own text.
TFileFailure ExceptionFailure(const std::string& fileName, const std::exception& error);

/// Writes a file's bytes to an open stream; false when they could not all
/// be written.
using TStreamWriter = std::function<bool(std::FILE* out)>;

/// The progress text of a long save: "Datei "<name>" wird geschrieben …".
std::string WritingText(const std::string& fileName);

/// Writes FileName atomically with Write (the file is replaced only when it
/// was written whole) and shows the write-error dialog, with the failed call
/// on stderr, when the file cannot be created, Write fails, the file cannot
/// be put in place, or memory runs out. Returns true when the file was
/// written. Write runs on the calling thread (it may draw with OpenGL);
/// putting the file in place, whose sync may take seconds for a large file,
/// runs on a helper thread while the calling thread reports progress, as
/// Write may have done, in one progress display (on the calling thread when
/// no helper can be made).
bool WriteFileOrShowError(const std::string& fileName, const TStreamWriter& write);

/// As WriteFileOrShowError, for writers that use no window and no OpenGL:
/// Write and putting the file in place run on a helper thread, while the
/// calling (main) thread reports progress and so keeps the windows
/// answering. Idle is held false meanwhile, so that no drag step, load or
/// computation changes what Write reads; it is given back, and a frame asked
/// for, before a failure is shown. When Idle is already false (other work
/// holds the surface), or no thread can be made, Write runs on the calling
/// thread.
bool WriteFileInBackgroundOrShowError(const std::string& fileName, const TStreamWriter& write);
