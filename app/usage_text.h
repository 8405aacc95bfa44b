#pragma once
/// The usage text printed at every start.

#include <string>

/// The fifteen lines of the usage text, each ended by a line end.
const std::string& UsageText();
