// A machine whose call tree is on, written to C:\Temp\<log> with the clock standing still at a
// known local time, for tests of the lines that traced functions write.
#pragma once

#include <regex>
#include <string>

#include "calltrace/stacklog.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "test_support.h"

namespace kiv::cmn::testing {

class TracedMachine : public kiv::testing::TempMachine {
 protected:
  explicit TracedMachine(std::string log) : log_(std::move(log)) {}

  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Temp");
    kiv::clock::UseVirtual(false);
    ASSERT_TRUE(kiv::clock::SetLocalStart("2026-12-16T09:30:00"));
    log_setfilename(kiv::text::Utf8ToUtf16("C:\\Temp\\" + log_).c_str());
    log_reset();
    g_bStacklog = 1;
  }
  void TearDown() override {
    g_bStacklog = 0;
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // The lines after the header, without their time stamps: the clock stands still at a known
  // time, but the milliseconds count from the first stamp of the process, which an earlier test
  // of the same process may have written.
  std::string Lines() const {
    const std::string bytes = ReadBytes(root_ / "C" / "Temp" / log_);
    if (bytes.size() < 2) return {};
    std::string text = kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
    text = text.substr(std::min(text.size(), text.find("\r\n")));
    static const std::regex stamp(R"(\[ *\d+:09:30:00\.000\] )");
    return std::regex_replace(text, stamp, "");
  }

 private:
  std::string log_;
};

}  // namespace kiv::cmn::testing
