#pragma once
/// Turns the polynomial typed in the edit line into exact terms. The parser
/// never fails: whatever it cannot read counts as 0.

#include "exact/bvector.h"

#include <cstddef>
#include <string>

/// Reduces Text in place to pieces separated by ";": drops everything up to
/// the first "{", maps "," to ";" and X, Y, Z to x, y, z, keeps only
/// + - . 0-9 ; x y z, and leaves a non-empty text ending in one ";" with at
/// most one leading ";" removed.
void NormalizePolynomialText(std::string& text);

/// Reads normalised Text (consumed) into Terms: one term per piece, the first
/// at StartIndex; Terms is resized to StartIndex plus the number of pieces.
/// An empty text is one empty piece, which is the zero term.
void ParsePolynomialTerms(std::string& text, TBVectorList& terms, std::size_t startIndex);

/// Longest text the number reader accepts; anything longer reads as 0.
inline constexpr std::size_t MaxNumberTextLength = 255;

/// The number written in Text as a whole: an optional sign, digits with at
/// most one ".", at least one digit, accumulated in extended precision.
/// Every other text (empty, leftovers, longer than 255 bytes) reads as 0.
double ReadPolynomialNumber(const std::string& text);
