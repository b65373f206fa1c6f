#include "kivapp/kiv_msg.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "kivapp/kiv_check_man.h"
#include "kivapp/kiv_ini.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class KivMsgTest : public testing::TerminalTest {};

TEST_F(KivMsgTest, TextsFromTheIniFolder) {
  WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11009=Not\\r\\nfound\r\n11010=\"  quoted  \"\r\n");
  WriteUtf16("BIN/_Msg.ini", u"[MESSAGE]\r\n11009=from the program folder\r\n");
  EXPECT_EQ(KivMsg_GetMsg(11009), u"Not\r\nfound");
  EXPECT_EQ(KivMsg_GetMsg(11010), u"  quoted  ");
  EXPECT_EQ(KivMsg_GetMsg(11011), u"Message Not Found[11011]");
}

TEST_F(KivMsgTest, ProgramFolderWhenTheIniFolderHasNone) {
  WriteUtf16("BIN/_Msg.ini", u"[MESSAGE]\r\n11009=from the program folder\r\n");
  EXPECT_EQ(KivMsg_GetMsg(11009), u"from the program folder");
  EXPECT_EQ(KivMsg_GetMsg(-1), u"Message Not Found[-1]");
}

TEST_F(KivMsgTest, NoMessageFileNamesTheLastFileTried) {
  EXPECT_EQ(KivMsg_GetMsg(11009), u"Message File Not Found[11009]\r\n\\KIV\\BIN\\_Msg.ini");
}

TEST_F(KivMsgTest, AnsiMessageFile) {
  WriteBytes("INI/_Msg.ini", "[MESSAGE]\r\n11009=\x83\x7D\x83\x58\x83\x5E\r\n");  // CP932 katakana
  EXPECT_EQ(KivMsg_GetMsg(11009), u"\u30DE\u30B9\u30BF");
}

// The runtime's message numbers as its sources write them: every number 11001 to 11299 that
// stands on its own in a source or header (the list of shown numbers left out: it is kept by
// hand).
std::set<std::int32_t> NumbersInTheSources(const std::filesystem::path& runtime) {
  std::set<std::int32_t> numbers;
  for (const char* folder : {"src", "include"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime / folder)) {
      const std::filesystem::path& file = entry.path();
      if (!entry.is_regular_file() || file.filename() == "message_numbers.h") continue;
      if (file.extension() != ".cpp" && file.extension() != ".h") continue;
      std::ifstream in(file, std::ios::binary);
      const std::string text(std::istreambuf_iterator<char>(in), {});
      const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; };
      for (std::size_t at = 0; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])) || (at > 0 && word(text[at - 1]))) continue;
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        const std::int32_t number = end - at == 5 ? std::stoi(text.substr(at, 5)) : 0;
        if (number >= 11001 && number <= 11299 && (end == text.size() || !word(text[end]))) numbers.insert(number);
        at = end;
      }
    }
  }
  return numbers;
}

// The example application's message file, as the generator sends it, has a text for every number
// the runtime can show: each number its sources name, and each message a field rule puts
// together (on edit controls and on the others, 100 higher), from every failure bit.
TEST_F(KivMsgTest, TheExampleHasATextForEveryNumberTheRuntimeShows) {
  const char* source = std::getenv("KIV_SOURCE_DIR");
  const std::filesystem::path root = source != nullptr ? source : KIV_SOURCE_DIR_DEFAULT;
  std::ifstream in(root / "examples/system/GENEMAN/9/en/INI/_Msg.ini", std::ios::binary);
  ASSERT_TRUE(in);
  WriteBytes("INI/_Msg.ini", std::string(std::istreambuf_iterator<char>(in), {}));
  const auto found = [](const std::u16string& text) {
    return !text.empty() && text.find(u"Message Not Found") == std::u16string::npos;
  };

  const std::set<std::int32_t> numbers = NumbersInTheSources(root / "runtime/KivApp");
  EXPECT_GT(numbers.size(), 50u) << "the sources were not found";
  for (const std::int32_t number : numbers) EXPECT_TRUE(found(KivMsg_GetMsg(number))) << number;

  // A rule quoting a value in every message that quotes one (DATE: the date range's form too).
  WriteUtf16("INI/app.ini", u"[CHECK]\r\n01=2001,STR\r\n02=2002,DATE\r\n\r\n"
                            u"[STR]\r\nTYPE=DECIMAL\r\nLEN=2\r\nLEN_FROM=1\r\nLEN_TO=3\r\nDLEN=1\r\n"
                            u"DLEN_FROM=1\r\nDLEN_TO=2\r\nFROM=1\r\nTO=9\r\nLEFT=4\r\n\r\n"
                            u"[DATE]\r\nTYPE=DATE\r\nFROM=0\r\nTO=7\r\n");
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  CKivCheckMan checks;
  checks.ReadSpec(ini, u"CHECK");
  for (int bit = 0; bit < 32; ++bit) {
    const std::uint32_t errors = 1u << bit;
    for (const std::uint32_t control : {2001u, 2002u}) {
      for (const int isEdit : {1, 0}) {
        std::u16string text;
        if (checks.GetErrMsg(control, errors, text, isEdit) == errors && !text.empty()) {
          EXPECT_TRUE(found(text)) << "bit " << bit << " on " << control << (isEdit ? "" : ", no edit");
        }
      }
    }
    std::u16string result;
    checks.GetResultErrMsg(errors, result);
    if (!result.empty()) {
      EXPECT_TRUE(found(result)) << "the short result of bit " << bit;
    }
  }
  std::u16string passed;
  checks.GetResultErrMsg(0, passed);
  EXPECT_TRUE(found(passed));
}

}  // namespace
}  // namespace kiv::app
