#pragma once
/// The file dialogs' default extension rule.

#include <string>

/// Name with "." + DefaultExtension appended when it has no extension (by
/// the one rule of formats/file_extension.h: no "." after its last "/") and
/// no file of that name exists (an existing file is taken as chosen); a
/// leading dot of DefaultExtension is ignored and an empty one appends
/// nothing.
std::string WithDefaultExtension(const std::string& name, const std::string& defaultExtension);
