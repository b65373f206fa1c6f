#include "common/product_version.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace {

using kiv::cmn::Kiv_GetProductVersion;
using kiv::cmn::kProductVersionCapacity;

using ProductVersionTest = kiv::testing::TempMachine;

TEST_F(ProductVersionTest, ReadsTheProductVersionOrLeavesZeros) {
  const std::u16string child = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kiv_exec_child").string());
  MakeFile("C/plain.txt", "no version here");

  struct Case {
    std::u16string file;
    int result;
    std::u16string text;
  };
  const Case cases[] = {
      {child, 1, u"3.4"},
      {u"C:\\plain.txt", 0, u"0.0.0.0"},
      {u"C:\\missing.exe", 0, u"0.0.0.0"},
  };
  for (const Case& c : cases) {
    char16_t out[kProductVersionCapacity] = u"stale";
    EXPECT_EQ(Kiv_GetProductVersion(c.file.c_str(), out), c.result);
    EXPECT_EQ(std::u16string(out), c.text);
  }
  EXPECT_EQ(Kiv_GetProductVersion(child.c_str(), nullptr), 1);  // the text is optional
}

}  // namespace
