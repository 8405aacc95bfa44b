#pragma once
/// The one integer reader for command-line option values and dialog fields.

#include <cstdint>
#include <string_view>

/// Reads Text whole as a signed 32-bit integer: leading blanks or tabs, an
/// optional sign, then decimal digits, or hexadecimal digits after "$" or
/// "0x". An empty text, any other character, a text of 256 or more
/// characters or a value outside the signed 32-bit range reads as 0.
int32_t ReadInteger(std::string_view text);
