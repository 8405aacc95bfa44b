/*
 * Tests the exact vectors. MakeBVector turns doubles into fractions scaled by 100000, and
 * BVectorToBVertex divides X, Y and Z by W; equality, zero tests and normalisation compare the
 * fractions by value.
 */
#include "exact/bvector.h"

#include <gtest/gtest.h>

namespace {

std::string Num(const TBruch& b) {
  // Every value made from a double is k/100000; show k.
  TBruch scaled(b);
  scaled.Mul(TBruch(RationalScale, 1));
  return scaled.ToString();
}

TEST(MakeBVector, TruncatesTheExtendedProduct) {
  struct Case {
    double v;
    const char* num;
  };
  // The product v × 100000 is truncated toward zero. The double 0.29 lies just below 0.29, so it
  // gives 28999, and both 0.000009 and -0.000009 give 0.
  const Case cases[] = {
      {1, "100000/1"},
      {-7, "-700000/1"},
      {0.1, "10000/1"},
      {0.5, "50000/1"},
      {0.45, "45000/1"},
      {2.2, "220000/1"},
      {0.123456, "12345/1"},
      {0.00001, "1/1"},
      {0.000009, "0/1"},
      {-0.000009, "0/1"},
      {0.29, "28999/1"},
      {-0.29, "-28999/1"},
      {0.3, "29999/1"},
      {0.15, "14999/1"},
      {0.57, "56999/1"},
      {0.7, "69999/1"},
      {1.15, "114999/1"},
      {3.14159, "314158/1"},
      {99.99999, "9999998/1"},
      {-2.5, "-250000/1"},
      {21474.83647, "2147483646/1"},
      {-21474.83648, "-2147483648/1"},
      // Outside the 32-bit numerator: carried exactly.
      {21474.83648, "2147483648/1"},
      {1e10, "1000000000000000/1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(MakeBVector(c.v, 0, 0, 0).X), c.num) << c.v;
  }
}

TEST(MakeBVector, ComponentsInOrder) {
  TBVector v = MakeBVector(1, 0, 0, 0.3);
  EXPECT_EQ(Num(v.X), "100000/1");
  EXPECT_TRUE(v.Y.IsZero());
  EXPECT_TRUE(v.Z.IsZero());
  EXPECT_EQ(Num(v.W), "29999/1");
}

TEST(BVectorToBVertex, PointsAndDirections) {
  TBVector v{TBruch(2, 1), TBruch(4, 1), TBruch(6, 1), TBruch(2, 1)};
  TBVertex p;
  ASSERT_TRUE(BVectorToBVertex(v, p));
  // (2, 4, 6) divided by W = 2 gives (1, 2, 3).
  EXPECT_EQ(p.X.ToString() + p.Y.ToString() + p.Z.ToString(), "1/12/13/1");
  // The call also leaves v's X divided, as 1/1, while W stays 2/1.
  EXPECT_EQ(v.X.ToString() + v.W.ToString(), "1/12/1");
  p.X.MulInt(5);
  // p holds its own values: scaling p.X leaves v unchanged.
  EXPECT_EQ(v.X.ToString(), "1/1");

  TBVector d{TBruch(1, 1), TBruch(2, 1), TBruch(3, 1), TBruch(0, 1)};
  TBVertex q{TBruch(9, 1), TBruch(9, 1), TBruch(9, 1)};
  // With W = 0 the call fails and leaves both q and d as they were.
  EXPECT_FALSE(BVectorToBVertex(d, q));
  EXPECT_EQ(q.X.ToString(), "9/1");
  EXPECT_EQ(d.X.ToString(), "1/1");
}

TEST(BVector, EqualityAndZero) {
  TBVector a{TBruch(50000, 100000), TBruch(1, 1), TBruch(0, 1), TBruch(0, 1)};
  TBVector b{TBruch(1, 2), TBruch(1, 1), TBruch(0, 1), TBruch(0, 1)};
  // Equality goes by value, so 50000/100000 equals 1/2.
  EXPECT_TRUE(EqualBVector(a, b));
  EXPECT_FALSE(IsZeroBVertex(TBVertex{TBruch(0, 1), TBruch(0, 1), TBruch(-3, 1)}));
  EXPECT_TRUE(IsZeroBVertex(TBVertex{}));
}

TEST(BVector, NormalForm) {
  TBVertex p{TBruch(3, 1), TBruch(-6, 1), TBruch(0, 1)};
  NormalizeBVertexByLastAbs(p);
  // (3, -6, 0) is divided by 6, giving (1/2, -1, 0).
  EXPECT_EQ(p.X.ToString() + p.Y.ToString() + p.Z.ToString(), "1/2-1/10/1");
  TBVertex zero;
  // A zero vertex stays zero.
  NormalizeBVertexByLastAbs(zero);
  EXPECT_TRUE(IsZeroBVertex(zero));
}

}  // namespace
