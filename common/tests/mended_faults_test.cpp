// Faults of the foundation libraries that were mended, one row each: every row failed (or
// crashed the program) before its mend.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/date.h"
#include "common/kiv_window.h"
#include "common/number_format.h"
#include "common/product_version.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/process/module.h"
#include "platform/process/process.h"
#include "platform/process/version_resource.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "trace_fixture.h"

namespace {

class MendedFaults : public kiv::cmn::testing::TracedMachine {
 protected:
  MendedFaults() : TracedMachine("faults.log") {}

  static std::string Hex(std::uint32_t v) { return kiv::text::Utf16ToUtf8(kiv::text::Format(u"0x%08x", v)); }

  // An ELF file whose version resource has a translation but no ProductVersion string.
  std::u16string FileWithoutProductVersion() {
    static constexpr kiv::version::Text kTexts[] = {{u"FileVersion", u"1.2.3.4"}};
    const kiv::version::Resource resource{{1, 2, 3, 4}, {1, 2, 3, 4}, 1, 0x0411, 0x04B0, kTexts};
    std::string blob(kiv::version::Size(resource), '\0');
    kiv::version::Writer writer(reinterpret_cast<unsigned char*>(blob.data()));
    kiv::version::Write(writer, resource);
    kiv::cmn::testing::WriteBytes(root_ / "blob", blob);
    const std::string out = (root_ / "C" / "noproduct.exe").string();
    kiv::cmn::testing::RunAndCapture({"objcopy", "--add-section", ".kivver=" + (root_ / "blob").string(), "/bin/true", out});
    return kiv::text::Utf8ToUtf16(out);
  }
};

struct Fault {
  const char* what;
  std::function<void()> check;  // EXPECTs what the mended code does
};

TEST_F(MendedFaults, EachRowShowsTheSoundBehaviour) {
  const std::vector<Fault> faults = {
      {"GetProcAddress_Log given an ordinal shows #N instead of reading the number as text",
       [&] {
         const win::HMODULE self = win::GetModuleHandle(nullptr);
         log_reset();
         EXPECT_EQ(GetProcAddress_Log(self, reinterpret_cast<win::LPCSTR>(std::uintptr_t{7})), nullptr);
         EXPECT_NE(Lines().find("->GetProcAddress( " + Hex(self) + ", #7) = 0x00000000 : GetLastError() = 127 : "),
                   std::string::npos)
             << Lines();
       }},
      {"GetAppMutex and EndAppMutex write their trace lines",
       [&] {
         log_reset();
         const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"KivFaults");
         ASSERT_NE(mutex, 0u);
         EXPECT_EQ(kiv::cmn::GetAppMutex(u"KivFaults"), 0u);
         EXPECT_NE(kiv::cmn::EndAppMutex(mutex), 0);
         const std::string h = Hex(mutex), lines = Lines();
         // The second call closes the handle it made again, inside its own lines.
         EXPECT_TRUE(lines.starts_with("\r\n->GetAppMutex( KivFaults) = " + h + "\r\n->GetAppMutex( KivFaults)"
                                       "\r\n| ->EndAppMutex( 0x"))
             << lines;
         EXPECT_TRUE(lines.ends_with(") = 1\r\n-= 0x00000000\r\n->EndAppMutex( " + h + ") = 1")) << lines;
       }},
      {"Kiv_PostCloseMessage traces itself and closes through the logged FindWindow and PostMessage",
       [&] {
         kiv::windows::WindowOptions options;
         options.title = u"Fault Window";
         const win::HWND hwnd = kiv::windows::Create(options);
         log_reset();
         EXPECT_EQ(kiv::cmn::Kiv_PostCloseMessage(nullptr, u"Fault Window", 0), 1);
         EXPECT_EQ(Lines(), "\r\n->Kiv_PostCloseMessage( (null), Fault Window, 0)"
                            "\r\n| ->FindWindow( (null), Fault Window) = " + Hex(hwnd) +
                                "\r\n| ->PostMessage( " + Hex(hwnd) +
                                ", WM_CLOSE(0x0010), wp=0(0x00000000, HI=   0, LO=   0), lp=0(0x00000000, HI=   0, "
                                "LO=   0)) = TRUE(1)"
                                "\r\n-= 1");
         win::MSG msg;
         while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
         }
         win::DestroyWindow(hwnd);
       }},
      {"Kiv_SendCopyData writes its trace lines",
       [&] {
         kiv::windows::WindowOptions options;
         options.title = u"Copy Target";
         options.proc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
           return m == win::WM_COPYDATA ? 55 : win::DefWindowProc(h, m, w, l);
         };
         const win::HWND hwnd = kiv::windows::Create(options);
         log_reset();
         EXPECT_EQ(kiv::cmn::Kiv_SendCopyData(hwnd, 0, 77, u"Jobs"), 55);
         EXPECT_EQ(Lines(), "\r\n->Kiv_SendCopyData( " + Hex(hwnd) + ", 0x00000000, 77, Jobs) = 55");
         win::DestroyWindow(hwnd);
       }},
      {"Kiv_GetProductVersion gives 1 and 0.0.0.0 for a translation without a ProductVersion",
       [&] {
         const std::u16string file = FileWithoutProductVersion();
         char16_t out[kiv::cmn::kProductVersionCapacity] = u"stale";
         EXPECT_EQ(kiv::cmn::Kiv_GetProductVersion(file.c_str(), out), 1);
         EXPECT_EQ(std::u16string(out), u"0.0.0.0");
       }},
      {"KivDate_Add fails for results outside 0001-01-01 to 9999-12-31",
       [&] {
         struct Case {
           std::u16string_view date, days;
           int result;
           std::u16string out;
         };
         const Case cases[] = {{u"00010101", u"-1", 0, u"kept"},
                               {u"99991231", u"1", 0, u"kept"},
                               {u"20240101", u"-2147483648", 0, u"kept"},
                               {u"00010102", u"-1", 1, u"00010101"},
                               {u"99991230", u"1", 1, u"99991231"}};
         for (const Case& c : cases) {
           std::u16string out = u"kept";
           EXPECT_EQ(kiv::cmn::KivDate_Add(c.date, c.days, out), c.result) << kiv::text::Utf16ToUtf8(c.days);
           EXPECT_EQ(out, c.out);
         }
       }},
      {"KivFormat_ZeroPad and KivFormat_ZeroCut refuse widths no field has instead of aborting",
       [&] {
         std::u16string out = u"kept";
         EXPECT_EQ(kiv::cmn::KivFormat_ZeroPad(out, u"42", 2147483647), 0);
         EXPECT_EQ(kiv::cmn::KivFormat_ZeroCut(out, u"1.5", 2147483647), 0);
         EXPECT_EQ(out, u"kept");
         EXPECT_EQ(kiv::cmn::KivFormat_ZeroPad(out, u"42", 65535), 1);
         EXPECT_EQ(out.size(), 65535u);
       }},
      {"A profile write keeps the file's hidden and system attributes",
       [&] {
         MakeFile("C/Data/app.ini", "[S]\r\nK=1\r\n");
         ASSERT_TRUE(win::SetFileAttributes(u"C:\\Data\\app.ini",
                                            win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM));
         ASSERT_TRUE(win::WritePrivateProfileString(u"S", u"K", u"2", u"C:\\Data\\app.ini"));
         EXPECT_EQ(win::GetFileAttributes(u"C:\\Data\\app.ini") &
                       (win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM),
                   win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM);
         EXPECT_EQ(Content("C/Data/app.ini"), "[S]\r\nK=2\r\n");
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    fault.check();
  }
}

}  // namespace
