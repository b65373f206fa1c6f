// Faults of the field rules found with hostile inputs, one row each: every row failed before
// the rule it checks was made sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "fake_screen.h"
#include "kivapp/exec_expression.h"
#include "kivapp/kiv_assist.h"
#include "kivapp/kiv_check.h"
#include "kivapp/kiv_exec.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lookup.h"
#include "platform/codepage/format.h"
#include "terminal_fixture.h"
#include "termsys/termsys.h"

namespace kiv::app {
namespace {

class FieldFaultTest : public testing::TerminalTest {
 public:
  using TerminalTest::HostPath;
  using TerminalTest::MakeDir;
  using TerminalTest::MakeFile;
  using TerminalTest::WriteUtf16;

  CKivIni& Open(std::u16string_view text) {
    WriteUtf16("INI/app.ini", text);
    ini_.Close();
    EXPECT_EQ(ini_.Open(u"\\KIV\\INI\\app.ini"), 1);
    return ini_;
  }

  // What the runtime logged while run ran.
  static std::string Logged(const std::function<void()>& run) {
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
  }

  CKivIni ini_;
  testing::FakeScreen screen_;
};

struct Fault {
  const char* name;
  std::function<void(FieldFaultTest&)> check;
};

// Lines of another length than the header's: every line a record, none padded.
std::u16string UnpaddedMasterFile() {
  std::vector<std::u16string> keys;
  for (int i = 1; i <= 300; ++i) keys.push_back(kiv::text::Format(u"%d", i));
  std::sort(keys.begin(), keys.end());
  std::u16string text = u"CODE\tNAME\r\n";
  for (const std::u16string& key : keys) text += key + u"\tItem named " + key + u"\r\n";
  return text;
}

const std::vector<Fault>& Faults() {
  static const std::vector<Fault> faults{
      {"a master file of unpadded lines is refused, never searched",
       [](FieldFaultTest& t) {
         t.WriteUtf16("MT/items.txt", UnpaddedMasterFile());
         CKivLookupMan lookups;
         lookups.ReadSpec(t.Open(u"[LOOKUP]\r\n01=2001,L\r\n[L]\r\nFILENAME=items.txt\r\n"), u"LOOKUP");
         std::u16string record;
         std::uint32_t result = 0;
         const std::string log = FieldFaultTest::Logged([&] { result = lookups.LookupRecord(2001, u"6", record); });
         EXPECT_EQ(result, lookup_error::kNoMasterFile) << testing::CaseText(record);
         EXPECT_NE(log.find("items.txt"), std::string::npos) << log;
       }},
      {"ZeroPad to a width taken from a field stays within a field",
       [](FieldFaultTest& t) {
         t.screen_.Set(2001, u"4711");
         t.screen_.Set(2002, u"2000000000");
         const FieldNameMap names{{u"CODE", 2001}, {u"QTY", 2002}};
         const std::u16string padded = EvaluateExpression(u"ZeroPad(CODE,QTY)", names, &t.screen_).text;
         EXPECT_EQ(padded, std::u16string(255, u'0') + u"4711");
         EXPECT_EQ(EvaluateExpression(u"Left(CODE,QTY) & Right(CODE,QTY) & Mid(CODE,1,QTY)", names, &t.screen_).text,
                   u"47114711711");
       }},
      {"assist widths from the INI stay within a field",
       [](FieldFaultTest&) {
         std::u16string out;
         CKivAssist(CKivAssist::kZeroPad, 2000000000, 0).GetText(u"42", out);
         EXPECT_EQ(out.size(), 259u);
         CKivAssist(CKivAssist::kZeroCut, 0, 2000000000).GetText(u"7", out);
         EXPECT_LE(out.size(), 261u);
         CKivAssist(CKivAssist::kTimePad, 2000000000, 0).GetText(u"12", out);
         EXPECT_EQ(out, u"12");  // padded within the field, no valid time: the text stays
       }},
      {"a DATA list longer than a line is reported, and no value passes the rule",
       [](FieldFaultTest& t) {
         std::u16string codes;
         for (int i = 1; i <= 250; ++i) codes += kiv::text::Format(u"%sC%04d", i == 1 ? u"" : u",", i);
         const std::u16string line = u"DATA=" + codes;
         // What a reader that keeps the first 1023 characters would have taken as the last item.
         const std::u16string kept = line.substr(5, 1023 - 5);
         const std::u16string stub = kept.substr(kept.rfind(u',') + 1);
         ASSERT_LT(stub.size(), 5u);
         CKivCheck check;
         const std::string log = FieldFaultTest::Logged([&] {
           check.ReadSpec(t.Open(u"[CHECK_2001]\r\nTYPE=STR\r\n" + line + u"\r\n"), u"CHECK_2001");
         });
         EXPECT_NE(log.find("DATA"), std::string::npos) << log;
         const kiv::cmn::CMapLongToString fields;
         EXPECT_EQ(check.CheckText(stub.c_str(), fields), check_error::kUnreadable);
         EXPECT_EQ(check.CheckText(u"C0001", fields), check_error::kUnreadable);  // no value passes a list not read
         EXPECT_EQ(check.UnreadableKey(), u"[CHECK_2001] DATA");
       }},
      {"a program named by a host path is refused",
       [](FieldFaultTest& t) {
         t.MakeDir("device/KIV/WORK");
         const std::filesystem::path marker = t.HostPath("WORK/ran");
         const std::filesystem::path script =
             t.MakeFile("host/tool", "#!/bin/sh\necho ran > '" + marker.string() + "'\n");
         std::filesystem::permissions(script, std::filesystem::perms::owner_all);
         CKivExecMan execs;
         execs.ReadSpec(t.Open(u"[exec]\r\n01=0001.exec.enter\r\n[0001.exec.enter]\r\ndisp=0\r\napp=\"\"" +
                               kiv::text::Utf8ToUtf16(script.string()) + u"\"\"\r\n"),
                        u"exec");
         CKivExec* exec = execs.LookupExec(u"exec.enter", 1);
         ASSERT_NE(exec, nullptr);
         EXPECT_EQ(exec->Exec({}, &t.screen_), 0);
         EXPECT_FALSE(std::filesystem::exists(marker));
       }},
      {"card detection leaves the WLAN as it was",
       [](FieldFaultTest&) {
         SysEnableWLAN();
         SysDisableCardDetect(1);
         EXPECT_NE(SysGetWLAN(), 0u);
         SysDisableWLAN();
         SysEnableCardDetect(1);
         EXPECT_EQ(SysGetWLAN(), 0u);
       }},
  };
  return faults;
}

class FieldFaultRows : public FieldFaultTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FieldFaultRows, SoundForm) { Faults()[GetParam()].check(*this); }

INSTANTIATE_TEST_SUITE_P(Faults, FieldFaultRows, ::testing::Range<std::size_t>(0, Faults().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (const char c : std::string(Faults()[info.param].name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace kiv::app
