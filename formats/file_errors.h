#pragma once
/// The error dialogs of the readers and writers: one text for a file that
/// could not be read, one for a file that could not be written.

#include <string>

/// "Beim Lesen aus Datei "<name>" ist ein Fehler aufgetreten."
std::string ReadErrorText(const std::string& fileName);
/// "Beim Schreiben in Datei "<name>" ist ein Fehler aufgetreten."
std::string WriteErrorText(const std::string& fileName);
/// Shows ReadErrorText in the modal error dialog.
void ShowReadError(const std::string& fileName);
/// Shows WriteErrorText in the modal error dialog.
void ShowWriteError(const std::string& fileName);
