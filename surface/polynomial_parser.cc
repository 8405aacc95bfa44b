#include "surface/polynomial_parser.h"

namespace {

/// An ASCII decimal digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// A character the normaliser keeps (after mapping "," and X, Y, Z).
bool IsKept(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ';' || c == 'x' || c == 'y' ||
         c == 'z';
}

/// The character at 1-based position I (the coefficient walk counts from 1).
char At(const std::string& s, std::size_t i) { return s[i - 1]; }

/// Removes the first occurrence of Letter from Piece together with the
/// coefficient text written right before it, and returns that coefficient.
double TakeCoefficient(std::string& piece, char letter) {
  std::size_t found = piece.find(letter);
  if (found == std::string::npos) return 0;
  const std::size_t p = found + 1;  // 1-based position of the letter
  piece.erase(found, 1);
  std::string coefficient;
  if (p > 1) {
    std::size_t k = p - 1;
    while (k > 1 && (IsDigit(At(piece, k)) || At(piece, k) == '.')) --k;
    if (k > 1 && At(piece, k - 1) == '-') --k;
    coefficient = piece.substr(k - 1, p - k);
    piece.erase(k - 1, p - k);
  }
  if (coefficient.empty() || coefficient == "+" || coefficient == "-") coefficient += '1';
  return ReadPolynomialNumber(coefficient);
}

/// One piece (without its ";") as the exact term (x, y, z, constant).
TBVector ParsePiece(std::string piece) {
  const double cx = TakeCoefficient(piece, 'x');
  const double cy = TakeCoefficient(piece, 'y');
  const double cz = TakeCoefficient(piece, 'z');
  const double constant = ReadPolynomialNumber(piece);
  return MakeBVector(cx, cy, cz, constant);
}

}  // namespace

void NormalizePolynomialText(std::string& text) {
  const std::size_t brace = text.find('{');
  if (brace != std::string::npos) text.erase(0, brace + 1);

  std::size_t i = 0;
  while (i < text.size()) {
    char& c = text[i];
    if (c == ',') c = ';';
    if (c == 'X' || c == 'Y' || c == 'Z') c = static_cast<char>(c - 'X' + 'x');
    if (IsKept(c)) {
      ++i;
    } else {
      text.erase(i, 1);
    }
  }

  if (!text.empty()) {
    if (text.back() != ';') text += ';';
    if (text.front() == ';') text.erase(0, 1);
  }
}

void ParsePolynomialTerms(std::string& text, TBVectorList& terms, std::size_t startIndex) {
  // Cut the pieces first so that Terms is sized once, as the caller expects.
  std::vector<std::string> pieces;
  do {
    const std::size_t end = text.find(';');
    if (end == std::string::npos) {
      // Only reached for text that was not normalised: the rest is one piece.
      pieces.push_back(text);
      text.clear();
    } else {
      pieces.push_back(text.substr(0, end));
      text.erase(0, end + 1);
    }
  } while (!text.empty());

  terms.resize(startIndex + pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    terms[startIndex + i] = ParsePiece(std::move(pieces[i]));
  }
}

double ReadPolynomialNumber(const std::string& text) {
  if (text.size() > MaxNumberTextLength) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Every digit, before and after the point, goes into one extended value.
  long double value = 0;
  int digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    ++digits;
    ++i;
  }
  long double scale = 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      value = value * 10 + (text[i] - '0');
      scale = scale * 10;
      ++digits;
      ++i;
    }
    value = value / scale;
  }
  if (digits == 0 || i != text.size()) return 0;
  if (negative) value = -value;
  return static_cast<double>(value);
}
