#include "surface/cell_systems_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

namespace {

using Row4 = std::array<int64_t, 4>;

// Term coordinates are kept below this, so differences stay below 2^61.
constexpr int64_t kTermLimit = int64_t{1} << 60;

struct Row4Hash {
  size_t operator()(const Row4& r) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int64_t v : r) {
      h ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return static_cast<size_t>(h);
  }
};

// Divides a 64-bit row by the gcd of its components.
void MakePrimitive(Row4& r) {
  uint64_t g = 0;
  for (int64_t v : r) g = std::gcd(g, static_cast<uint64_t>(std::llabs(v)));
  if (g > 1) {
    for (int64_t& v : r) v /= static_cast<int64_t>(g);
  }
}

// Sign of the last non-zero component.
int LastSign(const Row4& r) {
  for (int k = 3; k >= 0; --k) {
    if (r[k] != 0) return r[k] > 0 ? 1 : -1;
  }
  return 0;
}

int LastSign(const TBigInt* r) {
  for (int k = 3; k >= 0; --k) {
    const int s = mpz_sgn(r[k].Raw());
    if (s != 0) return s;
  }
  return 0;
}

// The line key of a GMP row: its components, the last non-zero made positive.
std::string BigLineKey(const TBigInt* r, int sign) {
  std::string key;
  TBigInt c;
  for (int k = 0; k < 4; ++k) {
    mpz_set(c.Raw(), r[k].Raw());
    if (sign < 0) mpz_neg(c.Raw(), c.Raw());
    std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 16, c.Raw()), free);
    key += s.get();
    key += ',';
  }
  return key;
}

}  // namespace

TCellRowTable::TCellRowTable(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ)
    : n_(terms.size()) {
  const size_t rowCount = kBoxRowCount + n_ * n_;
  const TBoxRows box = BoxRows(maxX, maxY, maxZ);
  const std::vector<TBigInt> whole = WholeTerms(terms);
  std::vector<int32_t> proportionalOfRow(rowCount, -1);
  std::vector<int8_t> signOfRow(rowCount, 0);
  if (small_) {
    FillSmallRows(whole, box, proportionalOfRow, signOfRow);
  } else {
    FillBigRows(whole, box, proportionalOfRow, signOfRow);
  }
  AddPositiveClasses(proportionalOfRow, signOfRow);
  gradients_.resize(3 * n_);
  for (size_t a = 0; a < n_; ++a) {
    gradients_[3 * a] = terms[a].X.ToDouble();
    gradients_[3 * a + 1] = terms[a].Y.ToDouble();
    gradients_[3 * a + 2] = terms[a].Z.ToDouble();
  }
}

std::vector<TBigInt> TCellRowTable::WholeTerms(const TBVectorList& terms) {
  // The terms as integer vectors over one common denominator: a positive
  // multiple of every difference row.
  TBigInt lcm(1), t;
  for (const TBVector& v : terms) {
    for (const TBruch* c : {&v.X, &v.Y, &v.Z, &v.W}) {
      mpz_lcm(lcm.Raw(), lcm.Raw(), mpq_denref(c->Raw()));
    }
  }
  std::vector<TBigInt> whole(4 * n_);
  for (size_t a = 0; a < n_; ++a) {
    const TBVector& v = terms[a];
    const TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
    for (int k = 0; k < 4; ++k) {
      mpz_divexact(t.Raw(), lcm.Raw(), mpq_denref(comps[k]->Raw()));
      mpz_mul(whole[4 * a + k].Raw(), t.Raw(), mpq_numref(comps[k]->Raw()));
      if (mpz_cmp_si(whole[4 * a + k].Raw(), kTermLimit) >= 0 ||
          mpz_cmp_si(whole[4 * a + k].Raw(), -kTermLimit) <= 0) {
        small_ = false;
      }
    }
  }
  return whole;
}

void TCellRowTable::FillSmallRows(const std::vector<TBigInt>& whole, const TBoxRows& box,
                                  std::vector<int32_t>& proportionalOfRow,
                                  std::vector<int8_t>& signOfRow) {
  const size_t rowCount = proportionalOfRow.size();
  smallRows_.assign(4 * rowCount, 0);
  std::vector<int64_t> ti(4 * n_);
  for (size_t i = 0; i < 4 * n_; ++i) ti[i] = mpz_get_si(whole[i].Raw());
  std::unordered_map<Row4, int32_t, Row4Hash> classes;
  classes.reserve(rowCount);
  auto classify = [&](size_t r, Row4 row) {
    MakePrimitive(row);
    for (int k = 0; k < 4; ++k) smallRows_[4 * r + k] = row[k];
    const int s = LastSign(row);
    signOfRow[r] = static_cast<int8_t>(s);
    if (s == 0) return;
    if (s < 0) {
      for (int64_t& v : row) v = -v;
    }
    proportionalOfRow[r] =
        classes.emplace(row, static_cast<int32_t>(classes.size())).first->second;
  };
  for (size_t r = 0; r < kBoxRowCount; ++r) classify(r, box[r]);
  for (size_t a = 0; a < n_; ++a) {
    for (size_t b = a + 1; b < n_; ++b) {
      Row4 d;
      for (int k = 0; k < 4; ++k) d[k] = ti[4 * a + k] - ti[4 * b + k];
      const size_t ab = static_cast<size_t>(DiffIndex(a, b));
      const size_t ba = static_cast<size_t>(DiffIndex(b, a));
      classify(ab, d);
      // Tb - Ta: the negated row, same class, opposite sign.
      for (int k = 0; k < 4; ++k) smallRows_[4 * ba + k] = -smallRows_[4 * ab + k];
      proportionalOfRow[ba] = proportionalOfRow[ab];
      signOfRow[ba] = static_cast<int8_t>(-signOfRow[ab]);
    }
  }
  proportionalClassCount_ = static_cast<int32_t>(classes.size());
}

void TCellRowTable::FillBigRows(const std::vector<TBigInt>& whole, const TBoxRows& box,
                                std::vector<int32_t>& proportionalOfRow,
                                std::vector<int8_t>& signOfRow) {
  bigRows_.resize(4 * proportionalOfRow.size());
  std::map<std::string, int32_t> classes;
  TBigInt g;
  auto classify = [&](size_t r) {
    TBigInt* row = &bigRows_[4 * r];
    mpz_set_ui(g.Raw(), 0);
    for (int k = 0; k < 4; ++k) mpz_gcd(g.Raw(), g.Raw(), row[k].Raw());
    if (mpz_sgn(g.Raw()) != 0) {
      for (int k = 0; k < 4; ++k) mpz_divexact(row[k].Raw(), row[k].Raw(), g.Raw());
    }
    const int s = LastSign(row);
    signOfRow[r] = static_cast<int8_t>(s);
    if (s == 0) return;
    proportionalOfRow[r] =
        classes.emplace(BigLineKey(row, s), static_cast<int32_t>(classes.size())).first->second;
  };
  for (size_t r = 0; r < kBoxRowCount; ++r) {
    for (int k = 0; k < 4; ++k) mpz_set_si(bigRows_[4 * r + k].Raw(), box[r][k]);
    classify(r);
  }
  for (size_t a = 0; a < n_; ++a) {
    for (size_t b = 0; b < n_; ++b) {
      if (a == b) continue;
      const size_t ab = static_cast<size_t>(DiffIndex(a, b));
      for (int k = 0; k < 4; ++k) {
        mpz_sub(bigRows_[4 * ab + k].Raw(), whole[4 * a + k].Raw(), whole[4 * b + k].Raw());
      }
      classify(ab);
    }
  }
  proportionalClassCount_ = static_cast<int32_t>(classes.size());
}

void TCellRowTable::AddPositiveClasses(const std::vector<int32_t>& proportionalOfRow,
                                       const std::vector<int8_t>& signOfRow) {
  // Two rows are positive multiples of each other exactly when they share
  // the proportionality class and the sign of their last non-zero component.
  proportionalClass_ = proportionalOfRow;
  positiveClass_.resize(proportionalOfRow.size());
  for (size_t r = 0; r < proportionalOfRow.size(); ++r) {
    positiveClass_[r] = proportionalOfRow[r] < 0
                            ? -1
                            : 2 * proportionalOfRow[r] + (signOfRow[r] < 0 ? 1 : 0);
  }
}

TSystemRowPicker::TSystemRowPicker(const TCellRowTable& table)
    : table_(table),
      takenBySystem_(2 * static_cast<size_t>(table.ProportionalClassCount()), 0),
      placeOfClass_(2 * static_cast<size_t>(table.ProportionalClassCount()), -1) {}

void TSystemRowPicker::BeginSystem() {
  if (++system_ == 0) {
    std::fill(takenBySystem_.begin(), takenBySystem_.end(), 0);
    system_ = 1;
  }
}

int32_t TSystemRowPicker::Take(int32_t r, std::vector<int32_t>& out) {
  const int32_t c = table_.PositiveClassOf(r);
  if (c < 0) return -1;
  const size_t k = static_cast<size_t>(c);
  if (takenBySystem_[k] != system_) {
    takenBySystem_[k] = system_;
    placeOfClass_[k] = static_cast<int32_t>(out.size());
    out.push_back(r);
  }
  return placeOfClass_[k];
}

void TSystemRowPicker::SystemRows(size_t i, size_t j, std::vector<int32_t>& out) {
  out.clear();
  BeginSystem();
  for (int32_t r = 0; r < static_cast<int32_t>(kBoxRowCount); ++r) Take(r, out);
  Take(table_.DiffIndex(j, i), out);
  Take(table_.DiffIndex(i, j), out);
  for (size_t l = 0; l < table_.TermCount(); ++l) {
    if (l != i && l != j) Take(table_.DiffIndex(i, l), out);
  }
}

void TSystemRowPicker::RegionRows(size_t i, std::vector<int32_t>& out,
                                  std::vector<int32_t>& placeOfTerm) {
  const size_t n = table_.TermCount();
  out.clear();
  placeOfTerm.assign(n, -1);
  BeginSystem();
  for (int32_t r = 0; r < static_cast<int32_t>(kBoxRowCount); ++r) Take(r, out);
  // Terms with the nearest gradients first: they are the likely neighbours,
  // so the region shrinks early and most later rows cut nothing.
  order_.clear();
  const double* gi = table_.Gradient(i);
  for (size_t l = 0; l < n; ++l) {
    if (l == i) continue;
    const double* gl = table_.Gradient(l);
    const double d = std::fabs(gl[0] - gi[0]) + std::fabs(gl[1] - gi[1]) + std::fabs(gl[2] - gi[2]);
    order_.emplace_back(d, static_cast<uint32_t>(l));
  }
  std::sort(order_.begin(), order_.end());
  for (const auto& [distance, l] : order_) placeOfTerm[l] = Take(table_.DiffIndex(i, l), out);
}
