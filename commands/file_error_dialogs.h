#pragma once
/// The read- and write-error dialogs of the load, save and export commands,
/// and the one way every writer puts its file in place.

#include <cstdio>
#include <functional>
#include <string>

/// Shows "Beim Lesen aus Datei "<name>" ist ein Fehler aufgetreten." in the
/// modal error dialog.
void ShowReadError(const std::string& fileName);
/// Shows "Beim Schreiben in Datei "<name>" ist ein Fehler aufgetreten." in
/// the modal error dialog.
void ShowWriteError(const std::string& fileName);

/// Writes a file's bytes to an open stream; false when they could not all
/// be written.
using TStreamWriter = std::function<bool(std::FILE* out)>;

/// Writes FileName atomically with Write (the file is replaced only when it
/// was written whole) and shows the write-error dialog when the file cannot
/// be created, Write fails, the file cannot be put in place, or memory runs
/// out. Returns true when the file was written.
bool WriteFileOrShowError(const std::string& fileName, const TStreamWriter& write);
