#pragma once
/// Test driver of the integer cut engine on any rational system: each row as
/// its primitive integer vector, classes of proportional rows by text key,
/// the 64-bit engines first (by default the one that makes generators from
/// rows, as the program does) and the GMP engine on overflow.

#include "exact/big_int.h"
#include "exact/bvector.h"
#include "surface/double_description_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

/// Bound of the 64-bit engine's rows.
inline constexpr int64_t kSmallLimit = int64_t{1} << 62;

/// The primitive integer vector (components without common factor) that is a
/// positive multiple of V; zero for the zero vector.
inline void PrimitiveIntegerRow(const TBVector& v, TBigInt out[4]) {
  const TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
  TBigInt lcm(1), g, t;
  for (const TBruch* c : comps) mpz_lcm(lcm.Raw(), lcm.Raw(), mpq_denref(c->Raw()));
  for (int k = 0; k < 4; ++k) {
    mpz_divexact(t.Raw(), lcm.Raw(), mpq_denref(comps[k]->Raw()));
    mpz_mul(out[k].Raw(), t.Raw(), mpq_numref(comps[k]->Raw()));
    mpz_gcd(g.Raw(), g.Raw(), out[k].Raw());
  }
  if (mpz_sgn(g.Raw()) != 0) {
    for (int k = 0; k < 4; ++k) mpz_divexact(out[k].Raw(), out[k].Raw(), g.Raw());
  }
}

/// Text key of a row's proportional class: the primitive row with its last non-zero
/// component made positive.
inline std::string ClassKey(TBigInt row[4]) {
  int sign = 0;
  for (int k = 3; k >= 0 && sign == 0; --k) sign = mpz_sgn(row[k].Raw());
  std::string key;
  for (int k = 0; k < 4; ++k) {
    TBigInt c = row[k];
    if (sign < 0) mpz_neg(c.Raw(), c.Raw());
    std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 16, c.Raw()), free);
    key += s.get();
    key += ',';
  }
  return key;
}

/// True when Z fits the 64-bit engine.
inline bool FitsSmall(const TBigInt& z) {
  return mpz_cmp_si(z.Raw(), kSmallLimit - 1) <= 0 && mpz_cmp_si(z.Raw(), -(kSmallLimit - 1)) >= 0;
}

/// Which 64-bit engine a solve tries first: the one that makes generators
/// from rows (as the program does), or the one that combines generators.
enum class TFirstEngine { kFromRows, kCombining };

/// The 64-bit engine of type Arith on Rows; false on overflow.
template <class Arith>
bool SolveSmall(const TEngineRows<int64_t>& rows, TBVectorList& generators) {
  TCutEngine<Arith> engine;
  if (engine.Solve(rows) != TEngineResult::kSolved) return false;
  engine.AppendTo(generators);
  return true;
}

/// The generators of the cone of all rows of System (rows 0 to 3 the box
/// rows x <= MX, y <= MY, z <= MZ, w >= 0), in the engine's order. FromRows
/// (when given) tells whether the engine that makes generators from rows
/// gave them.
inline TBVectorList EngineGenerators(const TBVectorList& system, int32_t maxX, int32_t maxY,
                                     int32_t maxZ, TFirstEngine first = TFirstEngine::kFromRows,
                                     bool* fromRows = nullptr) {
  if (fromRows) *fromRows = false;
  TBVectorList generators;
  const size_t m = system.size();
  std::vector<TBigInt> big(4 * m);
  std::vector<int32_t> classOfRow(m);
  std::map<std::string, int32_t> classes;
  bool small = true;
  for (size_t r = 0; r < m; ++r) {
    TBigInt* row = &big[4 * r];
    PrimitiveIntegerRow(system[r], row);
    if (mpz_sgn(row[0].Raw()) == 0 && mpz_sgn(row[1].Raw()) == 0 && mpz_sgn(row[2].Raw()) == 0 &&
        mpz_sgn(row[3].Raw()) == 0) {
      classOfRow[r] = -1;
    } else {
      auto it = classes.emplace(ClassKey(row), static_cast<int32_t>(classes.size())).first;
      classOfRow[r] = it->second;
    }
    for (int k = 0; k < 4; ++k) small = small && FitsSmall(row[k]);
  }
  const int64_t corner[4] = {maxX, maxY, maxZ, 1};

  TEngineResult result = TEngineResult::kOverflow;
  if (small) {
    std::vector<int64_t> values(4 * m);
    for (size_t i = 0; i < 4 * m; ++i) values[i] = mpz_get_si(big[i].Raw());
    TEngineRows<int64_t> rows;
    for (size_t r = 0; r < m; ++r) rows.rows.push_back(&values[4 * r]);
    rows.proportionalClassOfRow = classOfRow;
    std::copy(corner, corner + 4, rows.corner);
    if (first == TFirstEngine::kFromRows && SolveSmall<TMinorArith>(rows, generators)) {
      if (fromRows) *fromRows = true;
      result = TEngineResult::kSolved;
    } else if (SolveSmall<TSmallArith>(rows, generators)) {
      result = TEngineResult::kSolved;
    }
  }
  if (result == TEngineResult::kOverflow) {
    TEngineRows<TBigInt> rows;
    for (size_t r = 0; r < m; ++r) rows.rows.push_back(&big[4 * r]);
    rows.proportionalClassOfRow = classOfRow;
    std::copy(corner, corner + 4, rows.corner);
    TCutEngine<TBigArith> engine;
    result = engine.Solve(rows);
    if (result == TEngineResult::kSolved) engine.AppendTo(generators);
  }
  return generators;
}

}  // namespace engine_test
