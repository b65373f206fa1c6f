// A terminal machine for the status bar's tests, with Bezel.ini in the program folder.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>
#include <string_view>

#include "../../../platform/tests/temp_machine.h"
#include "bezel/bezel_dlg.h"
#include "platform/clock/clock.h"
#include "platform/drawing/canvas.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "termsys/device.h"
#include "platform/text/utf16le.h"

namespace bezel::testing {

inline constexpr char16_t kFolder[] = u"\\KIV\\BIN";
inline constexpr char16_t kIni[] = u"\\KIV\\BIN\\Bezel.ini";
inline constexpr char kIniHost[] = "device/KIV/BIN/Bezel.ini";

// The bytes of a UTF-16LE settings file with its mark; lines end as the text says.
inline std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + kiv::utf16le::ToBytes(text); }
inline std::string Utf16File(std::u8string_view utf8) {
  return Utf16File(kiv::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size())));
}

// One terminal machine for the whole test program (the message layer stays with the machine it
// first used), its file tree emptied and its device fresh for each test.
class TerminalMachine : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    kiv::clock::UseReal();
    root_ = kiv::testing::SharedMachineRoot();
    UseWithIni("[machine]\nkind=terminal\nlangid=1033\n");
    std::error_code ignored;
    std::filesystem::remove_all(root_ / "device", ignored);
    std::filesystem::create_directories(root_ / "device/KIV/BIN");
    kiv::termsys::Reset();
  }
  void TearDown() override {}
};

// A bar's machine: its screen recorded, its clock virtual in a fixed time zone.
class BarMachine : public TerminalMachine {
 protected:
  void SetUp() override {
    TerminalMachine::SetUp();
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Recording);
    kiv::clock::UseVirtual(true);
    ASSERT_TRUE(bezel::RegisterBarClass());
  }
  void TearDown() override {
    kiv::messages::SetIdleHook({});
    kiv::clock::UseReal();
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  }
};

}  // namespace bezel::testing
