#include "platform/process/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/clock/wait.h"
#include "temp_machine.h"

namespace {

using kiv::text::Utf8ToUtf16;

// Each test has a folder (and machine) of its own: tests run in parallel.
class Version : public kiv::testing::TempMachine {
 protected:
  static std::vector<unsigned char> InfoOf(const std::u16string& file) {
    win::DWORD handle = 1;
    const win::DWORD size = win::GetFileVersionInfoSize(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> info(size);
    if (size != 0) {
      EXPECT_TRUE(win::GetFileVersionInfo(file.c_str(), 0, size, info.data()));
    }
    return info;
  }

  static std::u16string Text(const std::vector<unsigned char>& info, const char16_t* path) {
    void* value = nullptr;
    win::UINT length = 0;
    if (!win::VerQueryValue(info.data(), path, &value, &length) || length == 0) return u"<none>";
    EXPECT_EQ(static_cast<const char16_t*>(value)[length - 1], u'\0');
    return std::u16string(static_cast<const char16_t*>(value), length - 1);
  }

  const std::filesystem::path plug_ = kiv::process::ProgramFolder() / "TestPlug.dll";
};

TEST_F(Version, EmbeddedResourceAnswersTheSystemsQueries) {
  const std::vector<unsigned char> info = InfoOf(Utf8ToUtf16(plug_.string()));
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(InfoOf(u"TestPlug.dll"), info);  // a bare name: the program folder

  void* value = nullptr;
  win::UINT length = 0;
  ASSERT_TRUE(win::VerQueryValue(info.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(win::VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const win::VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileType, win::VFT_DLL);

  EXPECT_EQ(Text(info, u"\\StringFileInfo\\041104B0\\FileVersion"), u"2.1.0.0");
  EXPECT_EQ(Text(info, u"\\StringFileInfo\\041104B0\\ProductVersion"), u"2.1");
  EXPECT_EQ(Text(info, u"\\StringFileInfo\\041104B0\\FileDescription"), u"\u8a66\u9a13\u7528\u30d7\u30e9\u30b0\u30a4\u30f3");
  EXPECT_EQ(Text(info, u"\\StringFileInfo\\041104B0\\CompanyName"), u"Kiv \"Test\" Works\\Lab");
  EXPECT_EQ(Text(info, u"\\stringfileinfo\\041104b0\\originalfilename"), u"TestPlug.dll");
  EXPECT_EQ(Text(info, u"\\StringFileInfo\\041104B0\\Comments"), u"<none>");
  EXPECT_EQ(Text(info, u"\\StringFileInfo\\040904B0\\FileVersion"), u"<none>");

  ASSERT_TRUE(win::VerQueryValue(info.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* words = static_cast<const unsigned char*>(value);
  EXPECT_EQ(words[0] | words[1] << 8, 0x0411);
  EXPECT_EQ(words[2] | words[3] << 8, 0x04B0);
}

// Our reading of the ELF file against binutils' own.
TEST_F(Version, ResourceIsTheSectionBinutilsFinds) {
  std::u16string line = u"/usr/bin/objcopy --dump-section .kivver=" + Utf8ToUtf16((root_ / "section").string()) +
                        u" " + Utf8ToUtf16(plug_.string()) + u" " + Utf8ToUtf16((root_ / "copy").string());
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION started;
  ASSERT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                                 &started));
  ASSERT_EQ(win::WaitForSingleObject(started.hProcess, 30'000), win::WAIT_OBJECT_0);
  win::DWORD code = 1;
  EXPECT_TRUE(win::GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 0u);
  std::string section = Content("section");
  const std::vector<unsigned char> info = InfoOf(Utf8ToUtf16(plug_.string()));
  ASSERT_GE(section.size(), info.size());
  section.resize(info.size());  // the section may carry alignment after the resource
  EXPECT_EQ(section, std::string(info.begin(), info.end()));
}

TEST_F(Version, FilesWithoutAResourceSayWhy) {
  std::ofstream(root_ / "text.dll") << "not an object file";
  {
    std::ifstream in(plug_, std::ios::binary);
    std::vector<char> head(200);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(root_ / "cut.dll", std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
  }
  struct Case {
    std::filesystem::path file;
    win::DWORD error;
  };
  for (const Case& c : {Case{kiv::process::ProgramFolder() / "platform_test_child", win::ERROR_RESOURCE_TYPE_NOT_FOUND},
                        Case{root_ / "text.dll", win::ERROR_RESOURCE_TYPE_NOT_FOUND},
                        Case{root_ / "cut.dll", win::ERROR_RESOURCE_TYPE_NOT_FOUND},
                        Case{root_ / "missing.dll", win::ERROR_FILE_NOT_FOUND}}) {
    SCOPED_TRACE(c.file);
    win::DWORD handle = 0;
    win::SetLastError(0);
    EXPECT_EQ(win::GetFileVersionInfoSize(Utf8ToUtf16(c.file.string()).c_str(), &handle), 0u);
    EXPECT_EQ(win::GetLastError(), c.error);
  }
}

TEST_F(Version, AShortBufferIsNeverReadPastItsEnd) {
  const std::u16string file = Utf8ToUtf16(plug_.string());
  std::vector<unsigned char> info(100, 0xAB);
  ASSERT_TRUE(win::GetFileVersionInfo(file.c_str(), 0, 100, info.data()));
  void* value = nullptr;
  win::UINT length = 0;
  EXPECT_TRUE(win::VerQueryValue(info.data(), u"\\", &value, &length));  // the fixed part fits
  EXPECT_FALSE(win::VerQueryValue(info.data(), u"\\StringFileInfo\\041104B0\\FileVersion", &value, &length));
  EXPECT_EQ(length, 0u);
}

}  // namespace
