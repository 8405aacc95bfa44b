// The exact cell computation of a large surface on a thread with the
// worker's stack: region and cell engines, GMP and the vertex order must fit.
#include "exact/bvector.h"
#include "platform/worker_thread.h"
#include "surface/exact_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

/// The stack the worker thread asks for (raised to the platform minimum).
constexpr std::size_t kWorkerStack = 32768;

/// Every monomial of degree at most D with strictly concave constants, so
/// that every term has a region of its own.
TBVectorList SmoothSurface(int d) {
  TBVectorList terms;
  for (int a = 0; a <= d; ++a)
    for (int b = 0; a + b <= d; ++b)
      for (int c = 0; a + b + c <= d; ++c) {
        const int e = d - a - b - c;
        const int k = -(10 * (a * a + b * b + c * c + e * e) + a * b + 2 * a * c + 3 * b * c);
        terms.push_back(MakeBVector(a, b, c, k));
      }
  return terms;
}

}  // namespace

TEST(WorkerStackTest, DegreeNineSurfaceOnTheWorkerStack) {
  // Shared with the detached thread, which may outlive a failed wait.
  auto terms = std::make_shared<const TBVectorList>(SmoothSurface(9));
  auto polygons = std::make_shared<std::promise<size_t>>();
  std::future<size_t> result = polygons->get_future();
  ASSERT_TRUE(StartDetachedThread(kWorkerStack, [terms, polygons] {
    size_t count = 0;
    for (const TBVertexList& cell : ComputeExactCells(*terms, 200, 200, 200)) {
      count += cell.size() > 2 ? 1 : 0;
    }
    polygons->set_value(count);
  }));
  ASSERT_EQ(result.wait_for(std::chrono::minutes(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1110u);
}
