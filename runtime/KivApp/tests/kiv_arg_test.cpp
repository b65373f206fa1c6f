#include "kivapp/kiv_arg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"

namespace kiv::app {
namespace {

struct SplitCase {
  std::u16string commandLine;
  std::vector<std::u16string> arguments;  // behind the program path
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << testing::CaseText(c.commandLine); }

class KivArgSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KivArgSplitTest, SplitsAsTheScreensExpect) {
  CKivArg args;
  args.SetArgParameter(GetParam().commandLine.c_str());
  ASSERT_EQ(args.GetArgCount(), static_cast<int>(GetParam().arguments.size()) + 1);
  EXPECT_FALSE(args.GetArg(0).empty());  // the program path
  for (std::size_t i = 0; i < GetParam().arguments.size(); ++i) {
    EXPECT_EQ(args.GetArg(static_cast<int>(i) + 1), GetParam().arguments[i]) << "argument " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, KivArgSplitTest,
    ::testing::Values(SplitCase{u"\"Stock Take.ini\"", {u"Stock Take.ini"}},
                      SplitCase{u"\"a b\" c", {u"a b", u"c"}},
                      SplitCase{u"a  b", {u"a", u"", u"b"}},
                      SplitCase{u"", {}},
                      SplitCase{u" a", {u"", u"a"}},
                      SplitCase{u"a ", {u"a"}},
                      SplitCase{u"x\"y z\"", {u"x\"y", u"z\""}},  // quotes count only at the start
                      SplitCase{u"\"a\"b\"\" c", {u"a\"b\"", u"c"}},  // inner quotes stay
                      SplitCase{u"\"open c", {u"open c"}}));       // no closing quote: runs to the end

TEST(KivArgTest, ValuesAndOutOfRangeArguments) {
  CKivArg args;
  char16_t first[] = u"one";
  char16_t second[] = u"two";
  char16_t* values[] = {first, second};
  args.SetArgParameter(2, values);
  EXPECT_EQ(args.GetArgCount(), 2);
  EXPECT_EQ(args.GetArg(0), u"one");  // no program path
  EXPECT_EQ(args.GetArg(5), u"");
  EXPECT_EQ(args.GetArg(-1), u"");
  std::u16string out = u"kept";
  EXPECT_EQ(args.GetArg(5, out), 0);
  EXPECT_EQ(out, u"kept");
  EXPECT_EQ(args.GetArg(1, out), 1);
  EXPECT_EQ(out, u"two");
  args.SetArgParameter(0, values);
  EXPECT_EQ(args.GetArgCount(), 0);
}

}  // namespace
}  // namespace kiv::app
