#pragma once
/// How the load commands reach the main window's edit line without knowing it.

#include <functional>
#include <string>

/// Sets the text of the main window's edit line (the load command's readers
/// put the polynomial text there).
using TEditLineSetter = std::function<void(const std::string&)>;
