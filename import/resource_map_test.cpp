// CResourceMap: exact text keys, the last matching pair wins, Clear forgets everything.
#include "import/resource_map.h"

#include <gtest/gtest.h>

namespace zemra::importing {

// Takes one map through filling, clearing and refilling, so each check depends on the calls before
// it.
TEST(CResourceMap, LastMatchingEntryWinsOnExactText) {
  CResourceMap map;
  EXPECT_EQ(map.Find("1"), nullptr);
  map.Add("1", "10");
  map.Add("2", "11");
  // The second "1" moves that key's index from 0 to 2, so Find answers "12" while both pairs stay
  // in the lists.
  map.Add("1", "12");
  map.Add("01", "13");
  ASSERT_NE(map.Find("1"), nullptr);
  EXPECT_EQ(*map.Find("1"), "12");
  EXPECT_EQ(*map.Find("2"), "11");
  EXPECT_EQ(*map.Find("01"), "13");
  EXPECT_EQ(map.Find(" 1"), nullptr);
  EXPECT_EQ(map.Find(""), nullptr);
  EXPECT_EQ(map.Sources(), (std::vector<std::string>{"1", "2", "1", "01"}));
  EXPECT_EQ(map.Targets(), (std::vector<std::string>{"10", "11", "12", "13"}));

  map.Clear();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Find("1"), nullptr);
  map.Add("1", "20");
  EXPECT_EQ(*map.Find("1"), "20");
}

}  // namespace zemra::importing
