// How many threads the exact cells are shared out to, and what happens when
// fewer can start: the cores the process may use decide, a helper that cannot
// start leaves its terms to the calling thread, and the cells stay the same.

#include "surface/exact_pipeline.h"

#include "tests/unit/surface/cells_test_util.h"
#include "platform/usable_cores.h"
#include "platform/worker_thread.h"
#include "tests/inputs/exact_inputs.h"
#include "tests/unit/platform/one_cpu_affinity.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using cells_test::TermsOf;
using cells_test::Texts;

std::vector<std::vector<std::string>> AllTexts(const TBVertexListList& cells) {
  std::vector<std::vector<std::string>> out;
  for (const TBVertexList& c : cells) out.push_back(Texts(c));
  return out;
}

/// The threads that took a term, recorded by the term hook.
struct TTermThreads {
  std::mutex Mutex;
  std::set<std::thread::id> Ids;
  TTermHook Hook() {
    return [this](std::size_t) {
      std::lock_guard<std::mutex> lock(Mutex);
      Ids.insert(std::this_thread::get_id());
    };
  }
};

// 80 terms: enough for ten threads of eight terms each.
const TBVectorList& ManyTerms() {
  static const TBVectorList terms = TermsOf(exact_inputs::SkewLinesPolynomial(40));
  return terms;
}

TEST(CellThreads, TheDefaultIsTheUsableCores) { EXPECT_EQ(DefaultCellThreads(), UsableCores()); }

TEST(CellThreads, OnOneCpuEveryTermIsTakenByTheCallingThread) {
  const std::vector<std::vector<std::string>> expected =
      AllTexts(ComputeExactCells(ManyTerms(), 40, 40, 40, 1));
  TOneCpuAffinity one;
  ASSERT_TRUE(one.Set());
  EXPECT_EQ(DefaultCellThreads(), 1u);
  TTermThreads threads;
  EXPECT_EQ(AllTexts(ComputeExactCells(ManyTerms(), 40, 40, 40, 0, threads.Hook())), expected);
  EXPECT_EQ(threads.Ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(CellThreads, HelpersThatCannotStartLeaveTheirTermsToTheCallingThread) {
  const std::vector<std::vector<std::string>> expected =
      AllTexts(ComputeExactCells(ManyTerms(), 40, 40, 40, 1));
  const TColor color{0.25, 0.5, 0.75};
  const std::size_t polygons = ComputeSurfacePolygons(ManyTerms(), 40, 40, 40, color, 1).size();
  // No helper starts, or only the first two of seven: the same cells.
  for (unsigned started : {0u, 2u}) {
    TScopedThreadStartFailure failure(EAGAIN, started);
    TTermThreads threads;
    EXPECT_EQ(AllTexts(ComputeExactCells(ManyTerms(), 40, 40, 40, 8, threads.Hook())), expected)
        << started << " helpers started";
    EXPECT_LE(threads.Ids.size(), started + 1u);
    if (started == 0) {
      EXPECT_EQ(threads.Ids, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    TScopedThreadStartFailure again(EAGAIN, started);
    EXPECT_EQ(ComputeSurfacePolygons(ManyTerms(), 40, 40, 40, color, 8).size(), polygons);
  }
}

}  // namespace
