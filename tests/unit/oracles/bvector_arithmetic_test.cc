/*
 * Checks the exact-fraction helpers on four-component TBVector values of TBruch, comparing
 * components through ToString text of the form "n/d".
 */
#include "tests/oracles/bvector_arithmetic.h"

#include <gtest/gtest.h>

namespace {

std::string Text(const TBVector& v) {
  return v.X.ToString() + " " + v.Y.ToString() + " " + v.Z.ToString() + " " + v.W.ToString();
}

TEST(BVectorArithmetic, ScalingAndDot) {
  TBVector c{TBruch(-1, 1), TBruch(2, 1), TBruch(-3, 1), TBruch(0, 1)};
  TBVector d = c;
  // Scaling by -1 twice must give back c exactly, and scaling by 0 must give the zero vector.
  ScaleBVectorInt(-1, d);
  ScaleBVectorInt(-1, d);
  EXPECT_TRUE(EqualBVector(c, d));
  ScaleBVectorInt(0, d);
  EXPECT_TRUE(IsZeroBVector(d));
  EXPECT_FALSE(IsZeroBVector(c));
  // (-1)² + 2² + (-3)² + 0² = 14.
  EXPECT_EQ(DotBVector(c, c).ToString(), "14/1");

  TBVector e = c;
  ScaleBVector(TBruch(-1, 2), e);
  EXPECT_EQ(Text(e), "1/2 -1/1 3/2 0/1");
  // c is added into e: 1/2 + (-1) gives -1/2.
  AddBVector(e, c);
  EXPECT_EQ(Text(e), "-1/2 1/1 -3/2 0/1");
  // (-1/2)(-1) + 1·2 + (-3/2)(-3) + 0 = 1/2 + 2 + 9/2 = 7.
  EXPECT_EQ(DotBVector(e, c).ToString(), "7/1");
}

TEST(BVectorArithmetic, NormalFormByTheLastComponent) {
  TBVector v{TBruch(2, 1), TBruch(0, 1), TBruch(-4, 1), TBruch(0, 1)};
  // W is 0 here, so the divisor is Z = -4: 2 / -4 gives -1/2 and Z becomes 1. The zero vector
  // stays zero.
  NormalizeBVectorByLast(v);
  EXPECT_EQ(v.X.ToString() + v.Y.ToString() + v.Z.ToString() + v.W.ToString(), "-1/20/11/10/1");
  TBVector zero;
  NormalizeBVectorByLast(zero);
  EXPECT_TRUE(IsZeroBVector(zero));

  TBVector w{TBruch(2, 1), TBruch(0, 1), TBruch(-4, 1), TBruch(0, 1)};
  // Dividing by |-4| keeps the signs: 1/2, 0, -1, 0.
  NormalizeBVectorByLastAbs(w);
  EXPECT_EQ(w.X.ToString() + w.Y.ToString() + w.Z.ToString() + w.W.ToString(), "1/20/1-1/10/1");
  NormalizeBVectorByLastAbs(zero);
  EXPECT_TRUE(IsZeroBVector(zero));
}

}  // namespace
