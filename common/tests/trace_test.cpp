// The desktop build's call-tree lines: each traced helper brackets itself, and the system calls
// it makes through the logged wrappers nest inside it.
#include <gtest/gtest.h>

#include <string>

#include "calltrace/stacklog.h"
#include "common/drawing.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "common/long_map.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "trace_fixture.h"

namespace {

class TraceTest : public kiv::cmn::testing::TracedMachine {
 protected:
  TraceTest() : TracedMachine("common.log") {}
};

TEST_F(TraceTest, SwitchFileShowsTheFileCallsInside) {
  MakeFile("C/Kiv/App.ini", "old");
  MakeFile("C/Kiv/App.ini.tmp", "new");
  ASSERT_EQ(kiv::cmn::SwitchFile(u"C:\\Kiv\\App.ini.tmp", u"C:\\Kiv\\App.ini"), 1);
  EXPECT_EQ(Lines(),
            "\r\n->SwitchFile( C:\\Kiv\\App.ini.tmp, C:\\Kiv\\App.ini)"
            "\r\n| ->CopyFile( C:\\Kiv\\App.ini, C:\\Kiv\\App.ini.org, TRUE) = TRUE(1)"
            "\r\n| ->DeleteFile( C:\\Kiv\\App.ini.org) = TRUE(1)"
            "\r\n-= 1");
}

TEST_F(TraceTest, ExecWaitAddsTheExitCode) {
  const std::u16string child = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kiv_exec_child").string());
  ::setenv("KIV_EXEC_CHILD_EXIT", "3", 1);
  std::uint32_t code = 0;
  ASSERT_EQ(kiv::cmn::Kiv_ExecWait(child.c_str(), u"a", &code), 1);
  ::unsetenv("KIV_EXEC_CHILD_EXIT");
  const std::string lines = Lines();
  EXPECT_EQ(lines.rfind("\r\n->Kiv_ExecWait( " + kiv::text::Utf16ToUtf8(child) + ", a)\r\n| ->Kiv_Exec(", 0), 0u)
      << lines;
  EXPECT_NE(lines.find("| | ->CreateProcess("), std::string::npos) << lines;
  EXPECT_NE(lines.find("| | ->WaitForSingleObject("), std::string::npos) << lines;
  EXPECT_TRUE(lines.ends_with("\r\n| -= 1\r\n-= 1 : ExitCode=0x00000003")) << lines;
}

TEST_F(TraceTest, MapAndFillLines) {
  kiv::cmn::CMapLongToString map;
  map.SetText(5, u"abc");
  std::u16string out;
  map.GetText(5, out);
  kiv::canvas::Canvas canvas(4, 4);
  kiv::cmn::FillSolidRect(canvas, 1, 2, 3, 1, 0x00123456);
  const std::string object = kiv::text::Utf16ToUtf8(
      kiv::text::Format(u"[0x%08x]", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&map))));
  EXPECT_EQ(Lines(), "\r\n->" + object +
                         "CMapLongToString::SetText( 5, abc) = (void)"
                         "\r\n->" +
                         object +
                         "CMapLongToString::GetText( 5) = 1 : csData=abc"
                         "\r\n->FillSolidRect( 1, 2, 3, 1, 0x00123456)"
                         "\r\n| ->FillSolidRect( l=1, t=2, r=4, b=3, 0x00123456) = (void)"
                         "\r\n-= (void)");
}

TEST_F(TraceTest, NothingWhenSwitchedOff) {
  g_bStacklog = 0;
  kiv::cmn::Kiv_DeleteFolder(u"C:\\Kiv", u"*.txt");
  EXPECT_EQ(Lines(), "");
}

}  // namespace
