#pragma once
/// The one rule for the extension of a file name, read by the load and save
/// dispatch and by the file dialogs' default extension. Only "/" separates
/// the parts of a path here, as on Linux: "\" and ":" are ordinary
/// characters of a file name.

#include <string>

/// The part of Name from its last "." to the end, dot included, when no "/"
/// follows that dot; otherwise the empty text.
std::string FileExtension(const std::string& name);

/// Text with the letters a to z turned into A to Z (nothing else changes).
std::string UpperCaseAscii(std::string text);
