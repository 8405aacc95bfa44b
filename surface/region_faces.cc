#include "surface/region_faces.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// System keys: the box rows keep their indices 0 to 6; the cell system of
// (i, j) goes on with Tj - Ti (7) and Ti - Tj (8), then Ti - Tl in the order
// of l. Only their order counts, so Ti - Tl has the key 9 + l.
constexpr int32_t kFirstPlaneKey = 7;
constexpr int32_t kFirstTermKey = 9;

// Box places 0 to 6 by axis: x <= MX, y <= MY, z <= MZ, (w >= 0), x >= -MX, ...
constexpr uint32_t kLowSide = 0x70;  // places 4, 5, 6: the corner's coordinate is -M

// The axes (bit 0 x, 1 y, 2 z) that the tight box rows fix.
uint32_t FixedAxes(uint32_t boxTight) { return (boxTight | (boxTight >> 4)) & 7u; }

// The corner's index in the list after the box cuts: bit k set when its
// coordinate on axis k is -M.
int32_t CornerIndex(uint32_t boxTight) { return static_cast<int32_t>((boxTight & kLowSide) >> 4); }

template <class F>
void ForEachBit(const uint64_t* bits, size_t words, F f) {
  for (size_t w = 0; w < words; ++w) {
    for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
      f(static_cast<uint32_t>(64 * w + static_cast<size_t>(__builtin_ctzll(b))));
    }
  }
}

}  // namespace

void TRegionFaces::StartRegion(const TCellRowTable& table, size_t i,
                               const std::vector<int32_t>& rows,
                               const std::vector<int32_t>& placeOfTerm, const uint64_t* bits,
                               size_t words, size_t count) {
  table_ = &table;
  i_ = i;
  rows_ = &rows;
  placeOfTerm_ = &placeOfTerm;
  bits_ = bits;
  words_ = words;
  const size_t m = rows.size();
  classOfPlace_.resize(m);
  keyOfPlace_.assign(m, INT_MAX);
  for (size_t p = 0; p < m; ++p) {
    classOfPlace_[p] = table.ProportionalClassOf(rows[p]);
    if (p < static_cast<size_t>(kBoxRowCount)) keyOfPlace_[p] = static_cast<int32_t>(p);
  }
  // A place stands for every term whose row is in its positive class; the
  // cell system keeps the first of them.
  for (size_t l = 0; l < placeOfTerm.size(); ++l) {
    const int32_t p = placeOfTerm[l];
    if (p >= kBoxRowCount && keyOfPlace_[static_cast<size_t>(p)] == INT_MAX) {
      keyOfPlace_[static_cast<size_t>(p)] = kFirstTermKey + static_cast<int32_t>(l);
    }
  }
  // The generators tight on each place.
  onPlaceBegin_.assign(m + 1, 0);
  for (size_t g = 0; g < count; ++g) {
    ForEachBit(bits + g * words, words, [&](uint32_t p) { ++onPlaceBegin_[p + 1]; });
  }
  for (size_t p = 0; p < m; ++p) onPlaceBegin_[p + 1] += onPlaceBegin_[p];
  onPlace_.resize(onPlaceBegin_[m]);
  std::vector<uint32_t>& fill = sorted_;
  fill.assign(onPlaceBegin_.begin(), onPlaceBegin_.end() - 1);
  for (size_t g = 0; g < count; ++g) {
    ForEachBit(bits + g * words, words,
               [&](uint32_t p) { onPlace_[fill[p]++] = static_cast<uint32_t>(g); });
  }
  placeStamp_.assign(m, 0);
  placeCount_.resize(m);
  placeFirst_.resize(m);
  placeSecond_.resize(m);
  stamp_ = 0;
}

bool TRegionFaces::Describe(size_t j) {
  const size_t plane = static_cast<size_t>((*placeOfTerm_)[j]);
  const int32_t planeClass = classOfPlace_[plane];
  const uint32_t begin = onPlaceBegin_[plane], end = onPlaceBegin_[plane + 1];
  const uint32_t g = end - begin;
  if (++stamp_ == 0) {
    std::fill(placeStamp_.begin(), placeStamp_.end(), 0);
    stamp_ = 1;
  }
  // Which vertices each row other than the plane's holds: two for an edge,
  // one for a row that only touches the polygon. More would put three
  // vertices on one line.
  for (uint32_t a = 0; a < g; ++a) {
    bool ok = true;
    ForEachBit(bits_ + onPlace_[begin + a] * words_, words_, [&](uint32_t p) {
      if (classOfPlace_[p] == planeClass) return;
      if (placeStamp_[p] != stamp_) {
        placeStamp_[p] = stamp_;
        placeCount_[p] = 0;
      }
      const uint32_t c = placeCount_[p]++;
      if (c == 0) placeFirst_[p] = a;
      if (c == 1) placeSecond_[p] = a;
      ok &= c < 2;
    });
    if (!ok) return false;
  }
  vertices_.resize(g);
  keys_.clear();
  for (uint32_t a = 0; a < g; ++a) {
    TCellVertex& v = vertices_[a];
    v = TCellVertex{};
    v.generator = onPlace_[begin + a];
    uint32_t found = 0, boxTight = 0;
    v.keyBegin = static_cast<uint32_t>(keys_.size());
    ForEachBit(bits_ + v.generator * words_, words_, [&](uint32_t p) {
      if (p < static_cast<uint32_t>(kBoxRowCount)) boxTight |= 1u << p;
      if (classOfPlace_[p] == planeClass) return;
      if (p >= static_cast<uint32_t>(kBoxRowCount)) keys_.push_back(keyOfPlace_[p]);
      if (placeCount_[p] != 2) return;
      const uint32_t other = placeFirst_[p] == a ? placeSecond_[p] : placeFirst_[p];
      for (uint32_t k = 0; k < found && k < 2; ++k) {
        if (v.neighbours[k] == other) return;
      }
      if (found < 2) v.neighbours[found] = other;
      ++found;  // more than two: not the edges of a polygon
    });
    v.keyEnd = static_cast<uint32_t>(keys_.size());
    std::sort(keys_.begin() + v.keyBegin, keys_.end(), std::greater<int32_t>());
    if (found != 2 || !FindBirth(v, boxTight, j)) return false;
  }
  return true;
}

bool TRegionFaces::FindBirth(TCellVertex& v, uint32_t boxTight, size_t j) {
  if (FixedAxes(boxTight) == 7u) {
    v.birth = -1;
    v.corner = CornerIndex(boxTight);
    return true;
  }
  // The first key at which two rows of different lines through the vertex
  // are in: rows on different edges differ, a row on no edge differs from
  // both edges' rows; two rows on no edge may or may not.
  const int32_t planeClass = classOfPlace_[static_cast<size_t>((*placeOfTerm_)[j])];
  const uint32_t self = static_cast<uint32_t>(&v - vertices_.data());
  int32_t edge[2] = {INT_MAX, INT_MAX}, touch[2] = {INT_MAX, INT_MAX};
  ForEachBit(bits_ + v.generator * words_, words_, [&](uint32_t p) {
    if (classOfPlace_[p] == planeClass) return;
    const int32_t key = keyOfPlace_[p];
    if (placeCount_[p] == 2) {
      const uint32_t other = placeFirst_[p] == self ? placeSecond_[p] : placeFirst_[p];
      int32_t& e = edge[other == v.neighbours[0] ? 0 : 1];
      e = std::min(e, key);
    } else if (key < touch[0]) {
      touch[1] = touch[0];
      touch[0] = key;
    } else {
      touch[1] = std::min(touch[1], key);
    }
  });
  int32_t birth = std::max(edge[0], edge[1]);
  if (touch[0] != INT_MAX) birth = std::min(birth, std::max(std::min(edge[0], edge[1]), touch[0]));
  if (touch[1] < birth) return false;  // whether the two touching rows differ decides it
  v.birth = std::max(kFirstPlaneKey, birth);
  if (v.birth != kFirstPlaneKey) return true;
  // Made by the first plane row from the two corners of its box edge: the
  // one on the side where Tj - Ti is positive comes first in the making.
  const uint32_t fixed = FixedAxes(boxTight);
  if (__builtin_popcount(fixed) != 2) return false;
  const int free = __builtin_ctz(~fixed & 7u);
  const int sign = table_->ComponentSign(table_->DiffIndex(j, i_), free);
  if (sign == 0) return false;
  const int32_t high = CornerIndex(boxTight), low = high | (1 << free);
  v.making[0] = sign > 0 ? high : low;
  v.making[1] = sign > 0 ? low : high;
  return true;
}

int32_t TRegionFaces::OtherNeighbour(uint32_t a, int32_t key) const {
  // The neighbour that is tight on the row with this key shares that edge;
  // the answer is the other one.
  auto holds = [&](uint32_t n) {
    const TCellVertex& w = vertices_[n];
    return std::binary_search(keys_.begin() + w.keyBegin, keys_.begin() + w.keyEnd, key,
                              std::greater<int32_t>());
  };
  const TCellVertex& v = vertices_[a];
  const bool first = holds(v.neighbours[0]), second = holds(v.neighbours[1]);
  if (first == second) return -1;
  return static_cast<int32_t>(first ? v.neighbours[1] : v.neighbours[0]);
}

int TRegionFaces::Compare(uint32_t a, uint32_t b) const {
  int32_t limit = INT_MAX;
  for (;;) {
    const TCellVertex& u = vertices_[a];
    const TCellVertex& v = vertices_[b];
    if (a == b) return 0;
    // The last cut up to Limit at which one is tight and the other is not:
    // the one that is not stays in front.
    const int32_t born = std::max(u.birth, v.birth);
    uint32_t ka = u.keyBegin, kb = v.keyBegin;
    while (ka < u.keyEnd && keys_[ka] > limit) ++ka;
    while (kb < v.keyEnd && keys_[kb] > limit) ++kb;
    for (;;) {
      const int32_t x = ka < u.keyEnd ? keys_[ka] : -1;
      const int32_t y = kb < v.keyEnd ? keys_[kb] : -1;
      if (x <= born && y <= born) break;
      if (x == y) {
        ++ka;
        ++kb;
        continue;
      }
      return x > y ? 1 : -1;
    }
    // The older one was there when the younger was made.
    if (u.birth != v.birth) return u.birth < v.birth ? -1 : 1;
    if (u.birth < 0) return u.corner < v.corner ? -1 : (u.corner > v.corner ? 1 : 0);
    if (u.birth == kFirstPlaneKey) {
      for (int k = 0; k < 2; ++k) {
        if (u.making[k] != v.making[k]) return u.making[k] < v.making[k] ? -1 : 1;
      }
      return 0;
    }
    // Made by the same cut, each from a vertex on the cut's positive side
    // and one on its negative side, in the order of the positive ones. Those
    // are their other neighbours when these were there before the cut (a
    // vertex made later on that edge would have cut the maker away).
    const int32_t wa = OtherNeighbour(a, u.birth), wb = OtherNeighbour(b, v.birth);
    if (wa < 0 || wb < 0 || wa == wb) return 0;
    if (vertices_[static_cast<uint32_t>(wa)].birth >= u.birth ||
        vertices_[static_cast<uint32_t>(wb)].birth >= u.birth) {
      return 0;
    }
    limit = u.birth - 1;
    a = static_cast<uint32_t>(wa);
    b = static_cast<uint32_t>(wb);
  }
}

bool TRegionFaces::Walk(std::vector<uint32_t>& order) {
  const uint32_t g = static_cast<uint32_t>(vertices_.size());
  uint32_t prev = sorted_[0], cur = sorted_[1];
  order.clear();
  order.push_back(vertices_[prev].generator);
  vertices_[prev].visited = true;
  for (uint32_t k = 1; k < g; ++k) {
    TCellVertex& v = vertices_[cur];
    if (v.visited) return false;
    v.visited = true;
    order.push_back(v.generator);
    const uint32_t next = v.neighbours[0] == prev ? v.neighbours[1] : v.neighbours[0];
    prev = cur;
    cur = next;
  }
  return cur == sorted_[0];
}

TRegionFaces::TOrder TRegionFaces::CellOrder(size_t j, std::vector<uint32_t>& order) {
  if (!Describe(j)) return TOrder::kUnknown;
  const uint32_t g = static_cast<uint32_t>(vertices_.size());
  sorted_.resize(g);
  for (uint32_t a = 0; a < g; ++a) sorted_[a] = a;
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [&](uint32_t a, uint32_t b) { return Compare(a, b) < 0; });
  auto tied = [&](uint32_t k) { return k + 1 < g && Compare(sorted_[k], sorted_[k + 1]) == 0; };
  if (tied(0) || tied(1)) return TOrder::kUnknown;
  const TCellVertex& first = vertices_[sorted_[0]];
  if (first.neighbours[0] == sorted_[1] || first.neighbours[1] == sorted_[1]) {
    // The second vertex is on an edge with the first, so never in line
    // with it and the centroid: the polygon runs from the first to it.
    return Walk(order) ? TOrder::kPolygon : TOrder::kUnknown;
  }
  // The second may lie opposite the first through the centroid; then the
  // third decides the sense.
  if (tied(2)) return TOrder::kUnknown;
  order.clear();
  for (uint32_t a : sorted_) order.push_back(vertices_[a].generator);
  return TOrder::kFirstThree;
}
