// The message files the system ships hold a text for every code the printing libraries can
// record: the plug-in's _KivPrt.ini (the runtime's error box) in every language folder, and the
// family's QDERRMSG.TXT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_codes.h"
#include "kivprt_fixture.h"
#include "printer.h"
#include "status.h"

namespace {

namespace fs = std::filesystem;

std::vector<win::DWORD> EveryCode() {
  std::vector<win::DWORD> codes(qdprt::kErrorCodes.begin(), qdprt::kErrorCodes.end());
  const std::vector<win::DWORD> statuses = qdprt::StatusCodes();
  codes.insert(codes.end(), statuses.begin(), statuses.end());
  codes.insert(codes.end(), qdcmn::kCheckCodes.begin(), qdcmn::kCheckCodes.end());
  codes.push_back(kQdErrArgument);
  return codes;
}

class MessageFilesTest : public KivprtTest {
 protected:
  static fs::path Source() { return std::getenv("KIV_SOURCE_DIR"); }

  std::u16string Msg(const std::u16string& key) {
    char16_t buffer[512] = {};
    const int length = plugin_->GetMsg(key.c_str(), buffer, 512);
    return std::u16string(buffer, static_cast<std::size_t>(length));
  }
};

TEST_F(MessageFilesTest, ThePlugInHasATextForEveryCodeInEveryLanguage) {
  int folders = 0;
  for (const auto& type : fs::directory_iterator(Source() / "examples/system/GENEMAN")) {
    for (const auto& language : fs::directory_iterator(type.path())) {
      const fs::path file = language.path() / "INI/_KivPrt.ini";
      ASSERT_TRUE(fs::exists(file)) << file;
      ++folders;
      fs::create_directories(root_ / "device/KIV/INI");
      fs::copy_file(file, root_ / "device/KIV/INI/_KivPrt.ini", fs::copy_options::overwrite_existing);
      // The runtime shows a progress window for every event whose text is not empty.
      for (const char16_t* key : {u"Title", u"Open", u"Close", u"SetFileName", u"SetFieldDef", u"SetField", u"Output"})
        EXPECT_NE(Msg(key), u"") << file << ": " << kiv::text::Utf16ToUtf8(key);
      for (const win::DWORD code : EveryCode()) {
        const std::u16string text = Msg(kiv::text::Utf8ToUtf16(std::to_string(code)));
        EXPECT_FALSE(text.empty() || text.starts_with(u"not found message")) << file << std::hex << ": 0x" << code;
      }
    }
  }
  EXPECT_GT(folders, 0) << "no language folder found";
}

TEST_F(MessageFilesTest, TheFamilyMessageFileHasATextForEveryCode) {
  const fs::path folder = root_ / "device/Program Files/NELVO/QDSYS";
  fs::create_directories(folder);
  fs::copy_file(Source() / "examples/terminal/Program Files/NELVO/QDSYS/QDERRMSG.TXT", folder / "QDERRMSG.TXT");
  for (const win::DWORD code : EveryCode()) {
    char16_t text[kQdTextMax] = {};
    EXPECT_EQ(QDError_GetMessage(code, text, kQdTextMax), 0) << std::hex << "0x" << code;
    EXPECT_NE(text[0], u'\0') << std::hex << "0x" << code;
  }
}

}  // namespace
