// Freeing an ordering tree takes no memory, so that the worker's failure
// path can free a half-built tree after memory has run out. This test
// binary's operator new can be told to fail.
#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/view_state.h"
#include "tests/unit/view/geometry_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

namespace {

/// Allocations that may still succeed; -1 for no limit.
std::atomic<long> AllocationsLeft{-1};
/// Allocations refused since the last count.
std::atomic<long> RefusedAllocations{0};
/// Bytes asked for by every allocation so far.
std::atomic<std::size_t> AllocatedBytes{0};

/// Lets Count more allocations succeed and then refuses every one, until
/// the guard is gone; it counts the refused ones.
class TAllocationLimit {
public:
  explicit TAllocationLimit(long count) {
    RefusedAllocations.store(0);
    AllocationsLeft.store(count);
  }
  ~TAllocationLimit() { AllocationsLeft.store(-1); }
  TAllocationLimit(const TAllocationLimit&) = delete;
  TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

}  // namespace

void* operator new(std::size_t size) {
  long left = AllocationsLeft.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) {
      RefusedAllocations.fetch_add(1, std::memory_order_relaxed);
      throw std::bad_alloc();
    }
    if (AllocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
  }
  AllocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// The library's sort buffers come from the nothrow form: it goes through the
// counted one above, so that every block the deletes below free is malloc's
// (under AddressSanitizer the default nothrow form is its own).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The replacements allocate with malloc, so free is their matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace geometry_test;

/// A chain of Count nodes: each the Back child of the one before when the
/// bit of its depth in Pattern is set (taken cyclically), else its Front.
TPolygonTree Chain(int count, unsigned pattern) {
  TPolygonTree root = std::make_unique<TPolygonTreeContent>();
  TPolygonTreeContent* tail = root.get();
  for (int k = 1; k < count; ++k) {
    TPolygonTree& link = (pattern >> (k % 32)) & 1 ? tail->Back : tail->Front;
    link = std::make_unique<TPolygonTreeContent>();
    link->Index = k;
    tail = link.get();
  }
  return root;
}

/// A complete tree of the given depth.
TPolygonTree Bushy(int depth) {
  TPolygonTree node = std::make_unique<TPolygonTreeContent>();
  if (depth > 1) {
    node->Front = Bushy(depth - 1);
    node->Back = Bushy(depth - 1);
  }
  return node;
}

/// Random triangles that cross each other in a 20 box.
TPolygonList CrossingTriangles(int count) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coordinate(-20, 20);
  TPolygonList polygons;
  for (int k = 0; k < count; ++k) {
    polygons.push_back(MakePolygon({{coordinate(rng), coordinate(rng), coordinate(rng)},
                                    {coordinate(rng), coordinate(rng), coordinate(rng)},
                                    {coordinate(rng), coordinate(rng), coordinate(rng)}}));
  }
  return polygons;
}

TEST(TreeFree, FreeingTakesNoMemory) {
  struct Case {
    const char* name;
    TPolygonTree tree;
  };
  ResetViewState();
  Polygons = CrossingTriangles(300);
  RebuildPolygonTree();
  Case cases[] = {
      {"Back chain", Chain(100000, ~0u)},
      {"Front chain", Chain(100000, 0u)},
      {"zigzag chain", Chain(100000, 0x55555555u)},
      {"uneven chain", Chain(100000, 0x0f3c96a5u)},
      {"complete tree", Bushy(17)},
      {"built tree", std::move(PolygonTree)},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(c.tree) << c.name;
    {
      TAllocationLimit none(0);
      FreePolygonTree(c.tree);
    }
    EXPECT_EQ(RefusedAllocations.load(), 0) << c.name;
    EXPECT_FALSE(c.tree) << c.name;
  }
  ResetViewState();
}

TEST(TreeFree, BuildThatRunsOutOfMemoryIsFreedLikeTheWorkerDoes) {
  // The worker's failure path: the build throws bad_alloc part way, and the
  // half-built tree and the polygons are released while memory stays short.
  for (long allowed : {0L, 1L, 7L, 100L, 1000L, 5000L}) {
    ResetViewState();
    Polygons = CrossingTriangles(300);
    bool failed = false;
    {
      TAllocationLimit limit(allowed);
      try {
        RebuildPolygonTree();
      } catch (const std::bad_alloc&) {
        failed = true;
        FreePolygonTree();
        PolygonTree.reset();
        TPolygonList().swap(Polygons);
      }
    }
    EXPECT_TRUE(failed) << allowed;
    EXPECT_FALSE(PolygonTree) << allowed;
    EXPECT_TRUE(Polygons.empty()) << allowed;
  }
  ResetViewState();
}

TEST(TreeFree, ABuildCopiesTheVertexListsOfNoPolygonItDoesNotCut) {
  // Ten stacked polygons of 100000 vertices, left whole, and a triangle
  // through all of them, cut at every level: what the build may need to
  // undo its cuts is the triangle's lists, not the large ones.
  ResetViewState();
  constexpr int kCorners = 100000;
  std::size_t vertexBytes = 0;
  for (int k = 0; k < 10; ++k) {
    // Three corners of a square, then its fourth edge in many short steps.
    const double z = k;
    TVertexList v = {{0, 0, z}, {20, 0, z}, {20, 20, z}};
    for (int m = 0; m + 3 < kCorners; ++m)
      v.push_back({20.0 * (kCorners - 4 - m) / (kCorners - 4), 20, z});
    vertexBytes += v.size() * sizeof(TVertex);
    TPolygon p;
    p.Vertices = std::move(v);
    p.Normal = NormalOf(p.Vertices);
    Polygons.push_back(std::move(p));
  }
  Polygons.push_back(MakePolygon({{5, 10, -0.5}, {15, 10, -0.5}, {10, 10, 9.5}}));
  const std::size_t before = AllocatedBytes.load();
  RebuildPolygonTree();
  const std::size_t allocated = AllocatedBytes.load() - before;
  EXPECT_EQ(Polygons.size(), 21u);  // the triangle in eleven parts
  EXPECT_LT(allocated, vertexBytes / 20);
  ResetViewState();
}

}  // namespace
