#pragma once
/// The texts of the error dialogs of the readers and writers: one for a file
/// that could not be read, one for a file that could not be written.

#include <string>

/// "Beim Lesen aus Datei "<name>" ist ein Fehler aufgetreten."
std::string ReadErrorText(const std::string& fileName);
/// "Beim Schreiben in Datei "<name>" ist ein Fehler aufgetreten."
std::string WriteErrorText(const std::string& fileName);
