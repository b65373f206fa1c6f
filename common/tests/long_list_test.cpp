#include "common/long_list.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using kiv::cmn::CLongList;

std::vector<std::int32_t> Values(const CLongList& list) { return {list.begin(), list.end()}; }

TEST(LongListTest, AssignmentAppendsBehindTheValuesAlreadyThere) {
  CLongList target{1, 2, 3};
  CLongList source{7, 8};
  target = source;
  EXPECT_EQ(Values(target), (std::vector<std::int32_t>{1, 2, 3, 7, 8}));
  EXPECT_EQ(Values(source), (std::vector<std::int32_t>{7, 8}));

  CLongList empty;
  empty = source;
  EXPECT_EQ(Values(empty), (std::vector<std::int32_t>{7, 8}));
}

TEST(LongListTest, AssigningToItselfDoubles) {
  CLongList list{4, 5};
  CLongList& same = list;
  list = same;
  EXPECT_EQ(Values(list), (std::vector<std::int32_t>{4, 5, 4, 5}));
}

}  // namespace
