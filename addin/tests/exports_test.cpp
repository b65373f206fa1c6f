// What the two libraries export, seen from a host that does not link them, as the add-in sees
// them: each library's functions by name and by their ordinals (both are part of the
// interface), and beside KivSub's own the common helpers built into it; nothing else of the
// code built into the libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/tests/test_support.h"
#include "platform/base/lasterror.h"
#include "platform/process/module.h"

namespace {

// The ordinal tables of the interface, in ordinal order from 1.
const std::vector<std::string> kKivSubOrdinals{"KivSub_SetLibPath",
                                               "KivSub_GetMsg",
                                               "KivSub_MakeIni",
                                               "KivSub_HT2Clipboard",
                                               "KivSub_SendApp",
                                               "KivSub_SendMT",
                                               "KivSub_Preview",
                                               "KivSub_UpdateRecent",
                                               "KivSub_About",
                                               "KivSub_ReadIniString",
                                               "KivSub_PathAppend",
                                               "KivSub_PathRemoveExtension",
                                               "KivSub_SendWlanCfg",
                                               "KivSub_GetIPAddress",
                                               "KivSub_Query",
                                               "KivSub_GetVersion",
                                               "KivSub_CheckDate",
                                               "KivSub_CheckTime",
                                               "KivSub_CheckLong",
                                               "KivSub_CheckDouble",
                                               "KivSub_GetDoubleIntLen",
                                               "KivSub_GetDoubleDecimalLen",
                                               "KivSub_GetDoubleMinus",
                                               "KivSub_FormatComma",
                                               "KivSub_FormatDate",
                                               "KivSub_FormatTime",
                                               "KivSub_MM2ColumnWidth",
                                               "KivSub_CopyToolbarIcon",
                                               "KivSub_ExecNoWait",
                                               "KivSub_MoveTrash",
                                               "KivSub_GetLangString",
                                               "KivSub_GetLangPath",
                                               "KivSub_GetDispLen",
                                               "KivSub_Open",
                                               "KivSub_Close",
                                               "KivSub_Write",
                                               "KivSub_Puts",
                                               "KivSub_Encrypt",
                                               "KivSub_CheckChar",
                                               "KivSub_CompareDir",
                                               "KivSub_SortFile"};
const std::vector<std::string> kKivBCOrdinals{
    "KivBC_Create",        "KivBC_Open",         "KivBC_Close",         "KivBC_SetHeight",      "KivBC_SetTitleFont",
    "KivBC_SetCodeFont",   "KivBC_Output",       "KivBC_GetImageWidth", "KivBC_BmpToClipboard", "KivBC_MM2ColumnWidth",
    "KivBC_SetTitleFontW", "KivBC_SetCodeFontW", "KivBC_OutputW",       "KivBC_BmpToClipboardW"};

// The common helpers KivSub exports: those its callers rely on.
const std::vector<std::string> kKivSubHelpers{"AddPath",
                                              "EndAppMutex",
                                              "GetAppMutex",
                                              "GetModulePath",
                                              "GetPrivateProfileLong",
                                              "GetPrivateProfileStringW",
                                              "KivCheck_Char",
                                              "KivCheck_Double",
                                              "KivCheck_GetDoubleLen",
                                              "KivCheck_Long",
                                              "KivCmnPC_GetLangMsgW",
                                              "KivCmnPC_GetLangPath",
                                              "KivDate_CheckDate",
                                              "KivDate_CheckTime",
                                              "KivDate_Format",
                                              "KivDate_SetWeek",
                                              "KivFormat_Comma",
                                              "Kiv_CopyFindFile",
                                              "Kiv_DeleteFolder",
                                              "Kiv_ExecNoWait",
                                              "Kiv_ExecWait",
                                              "Kiv_ExecWaitInput",
                                              "Kiv_GetDispLen",
                                              "Kiv_GetProductVersion",
                                              "Kiv_LoadBitmap",
                                              "Kiv_PathCombine",
                                              "Kiv_PathRenameExtension",
                                              "SetReadOnlyFile",
                                              "_fgettsex",
                                              "_tcslcmp",
                                              "_tcsricmp",
                                              "_tcsrcmp"};

// Built beside this test program.
std::filesystem::path Beside(const std::string& library) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / library;
}

// The defined dynamic symbols, C++ ones as their qualified names without the signature.
std::vector<std::string> DefinedSymbols(const std::string& library) {
  std::istringstream listing(
      kiv::cmn::testing::RunAndCapture({"nm", "-DC", "--defined-only", Beside(library).string()}));
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    std::string name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    name = name.substr(0, name.find_first_of("(["));
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AddinLibraries, ExportExactlyTheirFunctionsAndOrdinalTable) {
  std::vector<std::string> kivSub = kKivSubOrdinals;
  kivSub.push_back("KivExportOrdinals");
  for (const std::string& helper : kKivSubHelpers) kivSub.push_back("kiv::cmn::" + helper);
  std::vector<std::string> kivBC = kKivBCOrdinals;
  kivBC.push_back("KivExportOrdinals");
  EXPECT_EQ(DefinedSymbols("KivSub.dll"), Sorted(kivSub));
  EXPECT_EQ(DefinedSymbols("KivBC.dll"), Sorted(kivBC));
}

// A library loaded by its name, freed at the end.
class Loaded {
 public:
  explicit Loaded(const char16_t* name) : module_(win::LoadLibrary(name)) {}
  ~Loaded() {
    if (module_ != 0) win::FreeLibrary(module_);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  win::HMODULE get() const { return module_; }
  win::FARPROC ByOrdinal(std::uintptr_t ordinal) const {
    return win::GetProcAddress(module_, reinterpret_cast<win::LPCSTR>(ordinal));  // MAKEINTRESOURCE
  }
  win::FARPROC ByName(const std::string& name) const { return win::GetProcAddress(module_, name.c_str()); }

 private:
  win::HMODULE module_;
};

TEST(AddinLibraries, EveryOrdinalBindsItsFunction) {
  const struct {
    const char16_t* library;
    const std::vector<std::string>* table;
  } libraries[] = {{u"KivSub.dll", &kKivSubOrdinals}, {u"KivBC.dll", &kKivBCOrdinals}};
  for (const auto& l : libraries) {
    const Loaded library(l.library);
    ASSERT_NE(library.get(), 0u);
    for (std::size_t i = 0; i < l.table->size(); ++i) {
      const std::string& name = (*l.table)[i];
      const win::FARPROC byOrdinal = library.ByOrdinal(i + 1);
      EXPECT_NE(byOrdinal, nullptr) << name;
      EXPECT_EQ(byOrdinal, library.ByName(name)) << "ordinal " << i + 1 << " is " << name;
    }
    win::SetLastError(0);
    EXPECT_EQ(library.ByOrdinal(l.table->size() + 1), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PROC_NOT_FOUND);
  }
}

TEST(AddinLibraries, FunctionsBoundByOrdinalAnswer) {
  const Loaded kivSub(u"KivSub.dll");
  const auto query = reinterpret_cast<std::int32_t (*)()>(kivSub.ByOrdinal(15));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query(), -1);
  const Loaded kivBC(u"KivBC.dll");
  const auto columnWidth = reinterpret_cast<double (*)(double, double)>(kivBC.ByOrdinal(10));
  ASSERT_NE(columnWidth, nullptr);
  EXPECT_DOUBLE_EQ(columnWidth(25.4, 12), 11.959375);
}

}  // namespace
