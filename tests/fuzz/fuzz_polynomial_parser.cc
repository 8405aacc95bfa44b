// Fuzzes the polynomial parser: any text normalises to the parser's own
// characters and reads into at least one term without failing.
#include "surface/polynomial_parser.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  (void)ReadPolynomialNumber(raw);
  std::string text = raw;
  NormalizePolynomialText(text);
  for (char c : text) {
    if (std::string_view("+-.0123456789;xyz").find(c) == std::string_view::npos) std::abort();
  }
  TBVectorList terms;
  ParsePolynomialTerms(text, terms, 0);
  if (terms.empty()) std::abort();
  return 0;
}
