#include "exact/bruch.h"

#include <gtest/gtest.h>

namespace {

TEST(TBruch, RatioArithmeticReachesExactZero) {
  TBruch half(50000, 100000);
  EXPECT_EQ(half.Sign(), 1);
  EXPECT_EQ(half.ToDouble(), 0.5);
  // 1/2 + 1/2 - 1 must come out as exactly zero, with no sign.
  TBruch sum(half);
  sum.Add(half);
  sum.Subtract(TBruch(1, 1));
  EXPECT_TRUE(sum.IsZero());
  EXPECT_EQ(sum.Sign(), 0);
  EXPECT_FALSE(sum.IsNegative());
}

TEST(TBruch, ZerosHaveNoSign) {
  for (const TBruch& z : {TBruch(), TBruch(0, 100000)}) {
    EXPECT_TRUE(z.IsZero());
    EXPECT_EQ(z.Sign(), 0);
    EXPECT_FALSE(z.IsNegative());
    EXPECT_EQ(z.ToDouble(), 0.0);
  }
}

TEST(TBruch, NewValueOperationsLeaveOperandsUnchanged) {
  TBruch a(-3, 4);
  TBruch abs = a.Abs();
  EXPECT_EQ(abs.ToString(), "3/4");
  EXPECT_EQ(a.ToString(), "-3/4");

  TBruch x(2, 3), y(3, 4);
  TBruch p = x.Times(y);
  // 2/3 × 3/4 = 6/12 prints reduced, as 1/2.
  EXPECT_EQ(p.ToString(), "1/2");
  EXPECT_EQ(x.ToString(), "2/3");
  EXPECT_EQ(y.ToString(), "3/4");
}

TEST(TBruch, InPlaceOperations) {
  TBruch a(3, 4);
  a.MulInt(-1);
  EXPECT_EQ(a.ToString(), "-3/4");
  a.MulInt(0);
  EXPECT_TRUE(a.IsZero());

  TBruch b(3, 4), d(1, 2);
  b.Divide(d);
  EXPECT_EQ(b.ToString(), "3/2");
  EXPECT_EQ(d.ToString(), "1/2");
}

TEST(TBruch, ToDoubleRoundsTowardZero) {
  // The double nearest 0.1 lies above 1/10, so rounding toward zero gives the next double below
  // it.
  EXPECT_EQ(TBruch(1, 10).ToDouble(), 0.09999999999999999167332731531132594682276248931884765625);
  EXPECT_LT(TBruch(1, 10).ToDouble(), 0.1);
  EXPECT_EQ(TBruch(1, 3).ToDouble(), 0.333333333333333314829616256247390992939472198486328125);
  // Negative values also round toward zero, mirroring the positive result.
  EXPECT_EQ(TBruch(-1, 10).ToDouble(), -TBruch(1, 10).ToDouble());
}

TEST(TBruch, CopyAndMoveAreIndependentValues) {
  TBruch a(5, 7);
  TBruch b(a);
  b.MulInt(2);
  EXPECT_EQ(a.ToString(), "5/7");
  TBruch c(std::move(b));
  EXPECT_EQ(c.ToString(), "10/7");
  a = c;
  c.MulInt(0);
  EXPECT_EQ(a.ToString(), "10/7");
}

}  // namespace
