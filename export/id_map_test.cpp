// CIdMap: order, first entry wins, the dump form, emptying, and no quadratic cost at scale.
#include "export/id_map.h"

#include <gtest/gtest.h>

namespace zemra::exporting {

TEST(IdMap, KeepsOrderAndTheFirstEntryWins) {
  CIdMap map;
  map.Add(7, 1);
  map.Add(3, 2);
  map.Add(7, 9);  // a product id added again: lookups keep finding the first
  long v = -1;
  ASSERT_TRUE(map.Lookup(7, &v));
  EXPECT_EQ(1, v);
  ASSERT_TRUE(map.Lookup(3, &v));
  EXPECT_EQ(2, v);
  ASSERT_EQ(3u, map.GetCount());
  EXPECT_EQ("7=1", map.GetAt(0));
  EXPECT_EQ("3=2", map.GetAt(1));
  EXPECT_EQ("7=9", map.GetAt(2));
}

TEST(IdMap, MissingKeyLeavesValueAlone) {
  CIdMap map;
  map.Add(-4, 12);
  long v = 55;
  EXPECT_FALSE(map.Lookup(4, &v));
  EXPECT_EQ(55, v);
  ASSERT_TRUE(map.Lookup(-4, &v));
  EXPECT_EQ(12, v);
  EXPECT_EQ("-4=12", map.GetAt(0));
}

TEST(IdMap, EmptyForgetsEverything) {
  CIdMap map;
  map.Add(1, 1);
  map.Empty();
  long v = 0;
  EXPECT_FALSE(map.Lookup(1, &v));
  EXPECT_EQ(0u, map.GetCount());
  map.Add(1, 5);  // after emptying, a new first entry
  ASSERT_TRUE(map.Lookup(1, &v));
  EXPECT_EQ(5, v);
}

TEST(IdMap, HundredThousandEntriesLookUpEachOne) {
  CIdMap map;
  const long n = 100000;
  for (long i = 0; i < n; ++i) map.Add(n - i, i + 1);
  long v = 0;
  for (long i = 0; i < n; ++i) {
    ASSERT_TRUE(map.Lookup(n - i, &v));
    ASSERT_EQ(i + 1, v);
  }
}

}  // namespace zemra::exporting
