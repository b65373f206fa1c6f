// Pointers in message parameters: a token names its pointer from any thread while it lives.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/windows/messages.h"

namespace {

using kiv::messages::ParamAs;
using kiv::messages::PointerFromParam;
using kiv::messages::PointerParam;

TEST(PointerParams, ATokenNamesItsPointerOnEveryThreadWhileItLivesAndNothingAfter) {
  int first = 1;
  int second = 2;
  win::LPARAM old = 0;
  {
    PointerParam param(&first);
    old = param.value();
    const void* seen = nullptr;
    std::thread([&] { seen = PointerFromParam(old); }).join();
    EXPECT_EQ(seen, &first);
  }
  EXPECT_EQ(PointerFromParam(old), nullptr);
  PointerParam next(&second);  // may take the place the first one gave back
  EXPECT_NE(next.value(), old);
  EXPECT_EQ(PointerFromParam(old), nullptr);
  EXPECT_EQ(ParamAs<int>(next.value()), &second);
  EXPECT_EQ(PointerFromParam(0), nullptr);
}

// More tokens at once than the process keeps slots for (the rest come from the handle table):
// each still names its own pointer, also when given back on another thread than its maker's.
TEST(PointerParams, ManyTokensAtOnceStayDistinctWhereverTheyAreGivenBack) {
  std::vector<int> values(70000);
  std::vector<std::unique_ptr<PointerParam>> params;
  for (int& v : values) params.push_back(std::make_unique<PointerParam>(&v));
  std::set<win::LPARAM> tokens;
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    tokens.insert(params[i]->value());
    if (ParamAs<int>(params[i]->value()) != &values[i]) ++wrong;
  }
  EXPECT_EQ(tokens.size(), values.size());
  EXPECT_EQ(wrong, 0u);
  std::thread([&] { params.resize(values.size() / 2); }).join();
  for (const win::LPARAM token : tokens) {
    const void* p = PointerFromParam(token);
    if (p != nullptr && (p < values.data() || p >= values.data() + values.size() / 2)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  int again = 0;
  PointerParam fresh(&again);
  EXPECT_EQ(ParamAs<int>(fresh.value()), &again);
}

}  // namespace
