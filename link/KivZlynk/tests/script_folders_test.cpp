// The folders a script moves files through, as its compiled steps name them.
#include <gtest/gtest.h>

#include "kivzlynk/script_folders.h"

namespace kiv::zly {
namespace {

struct ScriptCase {
  const char* name;
  const char* script;
  std::vector<std::string> written;
  std::vector<std::string> read;
};

class FoldersOfAScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FoldersOfAScript, AreTheFoldersItsStepsWriteAndRead) {
  const ScriptCase& c = GetParam();
  const ScriptFolders folders = FoldersOfScript(c.script);
  EXPECT_EQ(folders.written, c.written);
  EXPECT_EQ(folders.read, c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FoldersOfAScript,
    ::testing::Values(
        // A receive's destination is a folder, with or without its last backslash: never its parent.
        ScriptCase{"ReceiveIntoAFolder", "/R \\x\\a.txt C:\\Kiv\\IN\r\n", {"C:\\Kiv\\IN"}, {}},
        ScriptCase{"ReceiveIntoAFolderWithItsBackslash", "/RRO \\x\\*.* C:\\Data\\IN\\\n", {"C:\\Data\\IN"}, {}},
        ScriptCase{"UpdateReceive", "/RU \\x\\*.txt \"C:\\Up Load\"\n", {"C:\\Up Load"}, {}},
        // An append's target is a file: its folder.
        ScriptCase{"AppendReceive", "/AR \\x\\log.txt C:\\Data\\LOG\\all.txt\n", {"C:\\Data\\LOG"}, {}},
        ScriptCase{"SendsRead", "/SO C:\\Data\\MT\\*.txt \\App\\MT\\\n/AS C:\\Data\\ADD\\a.txt \\x\\a.txt\n", {},
                   {"C:\\Data\\MT", "C:\\Data\\ADD"}},
        ScriptCase{"SeveralSourcesOneLine", "/S C:\\A\\a.txt C:\\B\\b.txt \\x /R \\y\\*.* C:\\IN\n", {"C:\\IN"},
                   {"C:\\A", "C:\\B"}},
        ScriptCase{"SendFromADriveRoot", "/S C:\\a.txt \\x\n", {}, {"C:\\"}},
        // Names a script's runner resolves against its current folder, and lines that do not
        // compile, name nothing.
        ScriptCase{"RelativeNames", "/R \\x\\a.txt IN\n/S a.txt \\x\n", {}, {}},
        ScriptCase{"LinesThatDoNotCompile", " /R \\x\\a.txt C:\\IN\n/Z C:\\x\n/R\n", {}, {}},
        ScriptCase{"OtherCommands", "/D \\x\\*.*\n/N \\a \\b\n/B\n/T\n//\n", {}, {}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::zly
