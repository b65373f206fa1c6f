// Each library exports exactly its functions: the add-in binds them by name, and nothing of the
// code built into the libraries is visible beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/tests/test_support.h"

namespace {

std::vector<std::string> DefinedSymbols(const std::string& library) {
  // Built beside this test program.
  const auto file = std::filesystem::read_symlink("/proc/self/exe").parent_path() / library;
  std::istringstream listing(kiv::cmn::testing::RunAndCapture({"nm", "-D", "--defined-only", file.string()}));
  std::vector<std::string> names;
  for (std::string address, kind, name; listing >> address >> kind >> name;) names.push_back(name);
  return names;
}

TEST(AddinLibraries, ExportExactlyTheirFunctions) {
  const struct {
    const char* library;
    std::vector<std::string> names;
  } libraries[] = {
      {"KivSub.dll",
       {"KivSub_About", "KivSub_CheckChar", "KivSub_CheckDate", "KivSub_CheckDouble", "KivSub_CheckLong",
        "KivSub_CheckTime", "KivSub_Close", "KivSub_CompareDir", "KivSub_CopyToolbarIcon", "KivSub_Encrypt",
        "KivSub_ExecNoWait", "KivSub_FormatComma", "KivSub_FormatDate", "KivSub_FormatTime", "KivSub_GetDispLen",
        "KivSub_GetDoubleDecimalLen", "KivSub_GetDoubleIntLen", "KivSub_GetDoubleMinus", "KivSub_GetIPAddress",
        "KivSub_GetLangPath", "KivSub_GetLangString", "KivSub_GetMsg", "KivSub_GetVersion", "KivSub_HT2Clipboard",
        "KivSub_MM2ColumnWidth", "KivSub_MakeIni", "KivSub_MoveTrash", "KivSub_Open", "KivSub_PathAppend",
        "KivSub_PathRemoveExtension", "KivSub_Preview", "KivSub_Puts", "KivSub_Query", "KivSub_ReadIniString",
        "KivSub_SendApp", "KivSub_SendMT", "KivSub_SendWlanCfg", "KivSub_SetLibPath", "KivSub_SortFile",
        "KivSub_UpdateRecent", "KivSub_Write"}},
      {"KivBC.dll",
       {"KivBC_BmpToClipboard", "KivBC_BmpToClipboardW", "KivBC_Close", "KivBC_Create", "KivBC_GetImageWidth",
        "KivBC_MM2ColumnWidth", "KivBC_Open", "KivBC_Output", "KivBC_OutputW", "KivBC_SetCodeFont",
        "KivBC_SetCodeFontW", "KivBC_SetHeight", "KivBC_SetTitleFont", "KivBC_SetTitleFontW"}},
  };
  for (const auto& l : libraries) EXPECT_EQ(DefinedSymbols(l.library), l.names) << l.library;
}

}  // namespace
