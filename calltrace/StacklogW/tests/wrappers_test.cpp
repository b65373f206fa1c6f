#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine_fixture.h"
#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/codepage/format.h"
#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "stacklog_library.h"

namespace stacklog_test {
namespace {

// Holds the library for one test, so a switch turned off in one test does not carry over into the
// next.
class WrappersTest : public MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    log_ = std::make_unique<StacklogLibrary>(root_ / "lib", "");
  }
  void TearDown() override {
    // The library is let go before the base fixture is torn down, the reverse of SetUp.
    log_.reset();
    MachineFixture::TearDown();
  }
  // F is written out by hand in these tests, so it must agree with the export's real signature and
  // be changed along with it.
  template <class F>
  F Fn(const char* name) const {
    return log_->Symbol<F>(name);
  }
  // The log after its header.
  std::string Body() const {
    std::string text = LogText();
    // Relies on a header of exactly 52 bytes, so a change to the header's text must be matched
    // here. A shorter or equal text gives an empty string. The rest starts with the line break
    // before the first entry.
    return text.size() > 52 ? text.substr(52) : "";
  }

  std::unique_ptr<StacklogLibrary> log_;
};

using CreateFileFn = win::HANDLE (*)(win::LPCWSTR, win::DWORD, win::DWORD, win::LPSECURITY_ATTRIBUTES, win::DWORD,
                                     win::DWORD, win::HANDLE);

TEST_F(WrappersTest, CreateFileNamesItsFlagsAndKeepsTheLastError) {
  std::ofstream(root_ / "C" / "Temp" / "in.txt") << "x";
  auto createFile = Fn<CreateFileFn>("CreateFile_Log");
  win::HANDLE h = createFile(u"C:\\Temp\\in.txt", win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                             win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  // Closed through the platform, so the log still holds a single line for the exact comparison
  // below.
  win::CloseHandle(h);
  // The two access flags combine to 80000000 + 40000000 = c0000000, and their names are joined
  // with "|".
  EXPECT_EQ(Body(), kiv::text::Utf16ToUtf8(kiv::text::Format(
                        u"\r\n[         0:09:30:00.000] ->CreateFile( C:\\Temp\\in.txt, GENERIC_READ|GENERIC_WRITE(c0000000), "
                        u"FILE_SHARE_READ(1), 0x00000000, OPEN_EXISTING(3), FILE_ATTRIBUTE_NORMAL(80), 0x00000000) = "
                        u"0x%08x",
                        h)));

  // Cleared first, so the error checked below can only come from the failed open, and must have
  // survived the logging.
  win::SetLastError(0);
  EXPECT_EQ(createFile(u"C:\\Temp\\missing.txt", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, 0),
            win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // Searches instead of comparing, since the first call's line is still in the log. A flag word of
  // zero prints as 0(0), and the invalid handle as 0xffffffff.
  EXPECT_NE(Body().find("->CreateFile( C:\\Temp\\missing.txt, GENERIC_READ(80000000), 0(0), 0x00000000, "
                        "OPEN_EXISTING(3), 0(0), 0x00000000) = 0xffffffff"),
            std::string::npos);
}

TEST_F(WrappersTest, SwitchOffMakesOnlyThePlatformCall) {
  *log_->enabled = 0;
  auto createFile = Fn<CreateFileFn>("CreateFile_Log");
  win::HANDLE h = createFile(u"C:\\Temp\\new.txt", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, 0);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  Fn<win::BOOL (*)(win::HANDLE)>("CloseHandle_Log")(h);
  // The file proves that the call was really made, while the missing log proves that nothing was
  // written.
  EXPECT_TRUE(std::filesystem::exists(root_ / "C" / "Temp" / "new.txt"));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(WrappersTest, FindNextAtTheEndShowsFalseAndNoName) {
  std::filesystem::create_directories(root_ / "C" / "data");
  std::ofstream(root_ / "C" / "data" / "only.txt") << "x";
  win::WIN32_FIND_DATA data{};
  win::HANDLE find = Fn<win::HANDLE (*)(win::LPCWSTR, win::WIN32_FIND_DATA*)>("FindFirstFile_Log")(
      u"C:\\data\\*.txt", &data);
  ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
  // There is only one match, so the second search fails while data still holds the earlier name.
  EXPECT_EQ(Fn<win::BOOL (*)(win::HANDLE, win::WIN32_FIND_DATA*)>("FindNextFile_Log")(find, &data), win::FALSE);
  win::FindClose(find);
  std::string body = Body();
  EXPECT_NE(body.find(" : only.txt"), std::string::npos);
  // The log must stop right after FALSE(0): printing the name left in data would suggest a file
  // had been found.
  EXPECT_TRUE(body.ends_with(" = FALSE(0)")) << body;
}

TEST_F(WrappersTest, ShortBuffersAreNeverReadPastTheirEnd) {
  win::HANDLE h = win::CreateFile(u"C:\\Temp\\w.bin", win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, 0);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  win::DWORD written = 0;
  auto writeFile =
      Fn<win::BOOL (*)(win::HANDLE, const void*, win::DWORD, win::DWORD*, win::OVERLAPPED*)>("WriteFile_Log");
  // Three bytes are fewer than the eight places of the dump. The fourth byte of the literal is its
  // terminator, which must not appear as 00.
  EXPECT_EQ(writeFile(h, "ABC", 3, &written, nullptr), win::TRUE);
  win::CloseHandle(h);
  // Five places are filled with "--" because only 41 42 43 belong to the caller's data.
  EXPECT_NE(Body().find("( 41 42 43 -- -- -- -- --), 3, ") , std::string::npos) << Body();
  EXPECT_TRUE(Body().ends_with(" = TRUE(1) : WriteSize = 3")) << Body();
}

TEST_F(WrappersTest, SecretsNeverReachTheLog) {
  auto writeProfile =
      Fn<win::BOOL (*)(win::LPCWSTR, win::LPCWSTR, win::LPCWSTR, win::LPCWSTR)>("WritePrivateProfileString_Log");
  auto readProfile = Fn<win::DWORD (*)(win::LPCWSTR, win::LPCWSTR, win::LPCWSTR, win::LPWSTR, win::DWORD,
                                       win::LPCWSTR)>("GetPrivateProfileString_Log");
  // Here the key's name marks the value as secret; in the next call the name is harmless and the
  // secret sits inside the value.
  EXPECT_TRUE(writeProfile(u"DB", u"Password", u"hunter2", u"C:\\Temp\\s.ini"));
  EXPECT_TRUE(writeProfile(u"DB", u"Connect", u"DSN=x;PWD=hunter2", u"C:\\Temp\\s.ini"));
  char16_t buffer[64];
  // The count is that of the full text: 6 for "DSN=x;", 4 for "PWD=" and 7 for the password make
  // 17. Masking must change the log alone, never the caller's buffer.
  EXPECT_EQ(readProfile(u"DB", u"Connect", u"", buffer, 64, u"C:\\Temp\\s.ini"), 17u);
  EXPECT_EQ(std::u16string(buffer), u"DSN=x;PWD=hunter2");  // the caller still gets the value

  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"Software\\Kiv", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
            0);
  auto setValue = Fn<win::LONG (*)(win::HKEY, win::LPCWSTR, win::DWORD, win::DWORD, const win::BYTE*, win::DWORD)>(
      "RegSetValueEx_Log");
  const char16_t secret[] = u"hunter2";
  // The size is in bytes and includes the terminator: 8 characters of 2 bytes are 16.
  EXPECT_EQ(setValue(key, u"PassKey", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(secret), sizeof secret), 0);
  win::RegCloseKey(key);

  std::string body = Body();
  // Covers all the calls above at once: both writes, the read and the registry value.
  EXPECT_EQ(body.find("hunter2"), std::string::npos) << body;
  // Shows that the connection text was logged with its password masked, and not simply left out.
  EXPECT_NE(body.find("PWD=****"), std::string::npos) << body;
}

TEST_F(WrappersTest, MessageNamesAndErrorTexts) {
  auto name = Fn<const char16_t* (*)(win::UINT)>("LogGetMsgStr");
  struct Case {
    win::UINT message;
    std::u16string_view name;
  };
  // Mixes known names with the edges: 0x8000 has a name but 0x8001 does not, 0x0004 is a gap among
  // low numbers, and 0xC123 lies in the range of messages registered at run time.
  constexpr Case kCases[] = {{0x0000, u"WM_NULL"},      {0x0010, u"WM_CLOSE"},    {0x040A, u"UWM_EXECAPP"},
                             {0x8000, u"WM_APP"},       {0x8001, u"NOMSGSTR"},    {0x0004, u"NOMSGSTR"},
                             {0xC123, u"NOMSGSTR"},     {0x0291, u"WM_IME_KEYUP"}};
  // Wrapping the pointer in a view compares the characters; comparing the pointers themselves
  // would say nothing about the text.
  for (const Case& c : kCases) EXPECT_EQ(std::u16string_view(name(c.message)), c.name) << c.message;

  auto errorText = Fn<const char16_t* (*)(win::DWORD)>("GetLastErrMsg_Log");
  EXPECT_EQ(std::u16string_view(errorText(2)), u"The system cannot find the file specified.");
  // A number without a system text gives a fallback message that names the number, not an empty
  // string.
  EXPECT_EQ(std::u16string_view(errorText(99999)), u"Format message failed.  Error: 99999");
}

}  // namespace
}  // namespace stacklog_test
