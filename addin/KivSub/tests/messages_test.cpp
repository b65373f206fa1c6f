// KivMsgAM.ini as the system ships it holds a text for every code the add-in can be handed: the
// library's own errors and the generator's exit codes.
#include <gtest/gtest.h>

#include <vector>

#include "../src/error_codes.h"
#include "kivgene/exit_codes.h"
#include "kivsub_fixture.h"

namespace kiv::kivsub::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::int32_t> EveryCode() {
  std::vector<std::int32_t> codes(kErrorCodes.begin(), kErrorCodes.end());
  for (const std::int32_t code : kiv::gene::kExitCodes)
    if (code != kiv::gene::kOk) codes.push_back(code);
  return codes;
}

class MessagesTest : public KivSubTest {};

TEST_F(MessagesTest, EveryCodeHasItsTextInEveryLanguageFolder) {
  int folders = 0;
  for (const auto& language : fs::directory_iterator(root_ / "C/Kiv/APPMAN")) {
    if (!language.is_directory()) continue;
    ++folders;
    // The add-in's language is the one Kiv.ini names: each folder is named there in turn.
    const std::string name = language.path().filename().string();
    MakeFile("C/Kiv/APPMAN/Kiv.ini", "[SYSTEM]\r\nLANGPATH=" + name + "\r\n");
    for (const std::int32_t code : EveryCode()) {
      const std::u16string text = Take(KivSub_GetMsg(code));
      EXPECT_FALSE(text.empty() || text.find(u"Not Found[") != std::u16string::npos) << name << ": " << code;
    }
  }
  EXPECT_GT(folders, 0);
}

TEST_F(MessagesTest, TheCommandLineToolPrintsAMessage) {
  const std::string out = kiv::cmn::testing::RunAndCapture(
      {(BinaryDir() / "bin/kivsub").string(), "SetLibPath", "C:\\Data", "C:\\Kiv", ";", "GetMsg", "2001"},
      {"KIV_ROOT=" + root_.string()});
  EXPECT_EQ(out, "SetLibPath: 0\nGetMsg: The data folder or the system folder is not set.\n");
}

}  // namespace
}  // namespace kiv::kivsub::testing
