#pragma once
/// Text as the window's widgets may show it: valid UTF-8 without NUL.

#include <string>
#include <string_view>

/// Bytes with every NUL and every byte that is not part of a valid UTF-8
/// sequence replaced by U+FFFD; valid text comes back unchanged.
std::string DisplayText(std::string_view bytes);
