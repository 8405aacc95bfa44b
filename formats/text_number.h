#pragma once
/// The one fixed-point writer for real numbers in text files (polygon text
/// file, POV-Ray scene, SVG drawing): locale-independent, no exponent.

#include <string>

/// Decimals of the polygon text file and the POV-Ray scene.
inline constexpr int kTextFileDecimals = 16;
/// Decimals of SVG point coordinates.
inline constexpr int kSvgCoordinateDecimals = 5;
/// Decimals of the SVG fill opacity.
inline constexpr int kSvgOpacityDecimals = 10;
/// At most this many significant digits are written; later places are 0.
inline constexpr int kTextSignificantDigits = 16;

/// Value in fixed-point notation with exactly Decimals (0 or more) places:
/// "." as point, "-" before every negative value (also -0 and negatives
/// that round to zero), at least one digit before the point. The exact
/// binary value is rounded half away from zero to Decimals places, but to
/// no more than 16 significant digits (integer digits included); the
/// places after the 16th significant digit are written as 0. NaN is
/// written "NaN", infinities "Inf" and "-Inf".
std::string FormatTextNumber(double value, int decimals);

/// Appends FormatTextNumber(value, decimals) to Out.
void AppendTextNumber(std::string& out, double value, int decimals);
