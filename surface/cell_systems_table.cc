/*
 * Builds, once per term list, every inequality row a cell system can use, and picks systems out of
 * it. The table holds the seven box rows and the difference rows Ta - Tb, each made primitive and
 * numbered by proportional class; rows that are positive multiples of each other share a positive
 * class. Terms whose whole coordinates stay below 2^60 go through int64 rows and an
 * open-addressing table, the others through GMP rows and a map keyed by text. TSystemRowPicker
 * takes at most one row per positive class into each system, so a repeated inequality enters once.
 */
#include "surface/cell_systems_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

namespace {

using Row4 = std::array<int64_t, 4>;

// Term coordinates are kept below this, so differences stay below 2^61.
constexpr int64_t kTermLimit = int64_t{1} << 60;

// Folds each component into the running hash, then multiplies and drops the 17 low bits, so the
// masked slot index comes from higher product bits.
size_t HashRow(const Row4& r) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int64_t v : r) {
    h ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  }
  return static_cast<size_t>(h * 0xD6E8FEB86659FD93ull >> 17);
}

// The proportional classes of 64-bit rows, numbered in the order they are
// first seen: an open-addressing table of class numbers in one block, each
// class held as the place of its first row in Rows (times -1 or 1), so that
// filling it allocates nothing per row.
class TRowClasses {
public:
  TRowClasses(size_t rows, const std::vector<int64_t>& table) : table_(table) {
    // Smallest power of two that is at least 16 and at least twice Rows, so the mask in Of works
    // and at most half the slots fill; 13 rows give 32.
    size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, -1);
    first_.reserve(rows);
  }
  // The class of Key, the row at place R of the table times Sign; a new one
  // if no earlier row had it.
  int32_t Of(const Row4& key, size_t r, int sign) {
    // Linear probing: an empty slot (-1) opens a new class remembering R and Sign; a filled slot
    // matches when Key equals its first row times that sign, since rows are stored as they are
    // while Key has its last non-zero component made positive.
    const size_t mask = slots_.size() - 1;
    for (size_t k = HashRow(key) & mask;; k = (k + 1) & mask) {
      int32_t& slot = slots_[k];
      if (slot < 0) {
        slot = static_cast<int32_t>(first_.size());
        first_.push_back({r, sign});
        return slot;
      }
      const auto [place, s] = first_[static_cast<size_t>(slot)];
      const int64_t* row = &table_[4 * place];
      if (key[0] == s * row[0] && key[1] == s * row[1] && key[2] == s * row[2] &&
          key[3] == s * row[3]) {
        return slot;
      }
    }
  }
  // Number of classes.
  int32_t Count() const { return static_cast<int32_t>(first_.size()); }

private:
  const std::vector<int64_t>& table_;
  std::vector<int32_t> slots_;
  std::vector<std::pair<size_t, int>> first_;
};

// Divides a 64-bit row by the gcd of its components.
void MakePrimitive(Row4& r) {
  // An all-zero row leaves g at 0 and stays as it is; (2, -4, 0, 6) has g 2 and becomes (1, -2, 0,
  // 3).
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

// The key of a GMP row's proportional class: its components, the last
// non-zero made positive.
std::string BigClassKey(const TBigInt* r, int sign) {
  // Hex components, each followed by a comma; with Sign -1 the row (-2, 0, 1, -3) gives
  // "2,0,-1,3,".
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
  // Beyond the box rows, n * n places for difference rows; any place never filled keeps class -1,
  // so it gets no positive class and Take skips it.
  const size_t rowCount = kBoxRowCount + n_ * n_;
  const TBoxRows box = BoxRows(maxX, maxY, maxZ);
  const std::vector<TBigInt> whole = WholeTerms(terms);
  std::vector<int32_t> proportionalClassOfRow(rowCount, -1);
  std::vector<int8_t> signOfRow(rowCount, 0);
  // small_ is known only after WholeTerms has seen every whole coordinate, so that call must come
  // first.
  if (small_) {
    FillSmallRows(whole, box, proportionalClassOfRow, signOfRow);
  } else {
    FillBigRows(whole, box, proportionalClassOfRow, signOfRow);
  }
  AddPositiveClasses(std::move(proportionalClassOfRow), signOfRow);
  // The doubles only order the terms in RegionRows; the rows themselves stay exact.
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
  // Terms with denominators 2 and 3 give lcm 6, turning 1/2 into 3 and 1/3 into 2.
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
                                  std::vector<int32_t>& proportionalClassOfRow,
                                  std::vector<int8_t>& signOfRow) {
  const size_t rowCount = proportionalClassOfRow.size();
  smallRows_.assign(4 * rowCount, 0);
  std::vector<int64_t> ti(4 * n_);
  for (size_t i = 0; i < 4 * n_; ++i) ti[i] = mpz_get_si(whole[i].Raw());
  // Sized for the rows actually classified: seven box rows and one per unordered pair, since each
  // mirrored row reuses its partner's class.
  TRowClasses classes(kBoxRowCount + n_ * (n_ - 1) / 2, smallRows_);
  auto classify = [&](size_t r, Row4 row) {
    MakePrimitive(row);
    for (int k = 0; k < 4; ++k) smallRows_[4 * r + k] = row[k];
    const int s = LastSign(row);
    signOfRow[r] = static_cast<int8_t>(s);
    // A zero row, as from two equal terms, gets no class and stays at -1.
    if (s == 0) return;
    if (s < 0) {
      for (int64_t& v : row) v = -v;
    }
    proportionalClassOfRow[r] = classes.Of(row, r, s);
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
      proportionalClassOfRow[ba] = proportionalClassOfRow[ab];
      signOfRow[ba] = static_cast<int8_t>(-signOfRow[ab]);
    }
  }
  proportionalClassCount_ = classes.Count();
}

void TCellRowTable::FillBigRows(const std::vector<TBigInt>& whole, const TBoxRows& box,
                                std::vector<int32_t>& proportionalClassOfRow,
                                std::vector<int8_t>& signOfRow) {
  bigRows_.resize(4 * proportionalClassOfRow.size());
  std::map<std::string, int32_t> classes;
  TBigInt g;
  auto classify = [&](size_t r) {
    TBigInt* row = &bigRows_[4 * r];
    mpz_set_ui(g.Raw(), 0);
    for (int k = 0; k < 4; ++k) mpz_gcd(g.Raw(), g.Raw(), row[k].Raw());
    // A zero row has gcd 0 and must skip the exact division.
    if (mpz_sgn(g.Raw()) != 0) {
      for (int k = 0; k < 4; ++k) mpz_divexact(row[k].Raw(), row[k].Raw(), g.Raw());
    }
    const int s = LastSign(row);
    signOfRow[r] = static_cast<int8_t>(s);
    if (s == 0) return;
    // emplace keeps the number of a key already present and gives a new key the current map size,
    // so classes are numbered in the order first seen.
    proportionalClassOfRow[r] =
        classes.emplace(BigClassKey(row, s), static_cast<int32_t>(classes.size())).first->second;
  };
  for (size_t r = 0; r < kBoxRowCount; ++r) {
    for (int k = 0; k < 4; ++k) mpz_set_si(bigRows_[4 * r + k].Raw(), box[r][k]);
    classify(r);
  }
  for (size_t a = 0; a < n_; ++a) {
    // Both orders are filled and classified separately here, whereas the int64 path negates the
    // partner row.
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

void TCellRowTable::AddPositiveClasses(std::vector<int32_t>&& proportionalClassOfRow,
                                       const std::vector<int8_t>& signOfRow) {
  // Two rows are positive multiples of each other exactly when they share
  // the proportional class and the sign of their last non-zero component.
  positiveClass_.resize(proportionalClassOfRow.size());
  for (size_t r = 0; r < proportionalClassOfRow.size(); ++r) {
    // Positive class 2c for a positive last sign and 2c + 1 for a negative one: (1, 0, 0, 2) and
    // (-1, 0, 0, -2) share class c but get 2c and 2c + 1.
    positiveClass_[r] = proportionalClassOfRow[r] < 0
                            ? -1
                            : 2 * proportionalClassOfRow[r] + (signOfRow[r] < 0 ? 1 : 0);
  }
  proportionalClass_ = std::move(proportionalClassOfRow);
}

TSystemRowPicker::TSystemRowPicker(const TCellRowTable& table)
    : table_(table),
      takenBySystem_(2 * static_cast<size_t>(table.ProportionalClassCount()), 0),
      placeOfClass_(2 * static_cast<size_t>(table.ProportionalClassCount()), -1) {}

void TSystemRowPicker::BeginSystem() {
  // A generation counter: an entry equal to system_ marks its class as taken in the current
  // system, so a new system needs no clearing; when the counter wraps to 0, every entry is cleared
  // and counting restarts at 1, since 0 would match entries never taken.
  if (++system_ == 0) {
    std::fill(takenBySystem_.begin(), takenBySystem_.end(), 0);
    system_ = 1;
  }
}

// Adds R only when its positive class has no row in this system yet, and returns the place in Out
// of the row standing for that class, or -1 for a row without class; taking rows 2 and 9 of one
// class gives row 2's place both times.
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
  // Rows read as row . (x, y, z, w) >= 0, as the box rows show; Tj - Ti and Ti - Tj together hold
  // the two terms equal, and each Ti - Tl keeps Ti at least Tl.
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
  // placeOfTerm[i] stays -1, as does any term whose difference row has no class.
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
    // Sum of absolute gradient differences; sorting the pairs breaks equal distances by term
    // index, so the order is deterministic.
    const double d = std::fabs(gl[0] - gi[0]) + std::fabs(gl[1] - gi[1]) + std::fabs(gl[2] - gi[2]);
    order_.emplace_back(d, static_cast<uint32_t>(l));
  }
  std::sort(order_.begin(), order_.end());
  for (const auto& [distance, l] : order_) placeOfTerm[l] = Take(table_.DiffIndex(i, l), out);
}
