// The sync manager's USB setting as the installer and the warning read it (the four rows of
// user's and machine's hives), and the warning's texts by the system language.
#include <gtest/gtest.h>

#include <optional>

#include "../../../platform/tests/temp_machine.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"
#include "syncgate/sync_manager.h"
#include "syncgate/syncgate_dlg.h"

namespace kiv::syncgate {
namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\Microsoft\\Windows CE Services";

class SyncManager : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
  }
  // A key in the hive, with the value when one is given.
  void Put(win::HKEY hive, std::optional<std::uint32_t> value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(hive, kKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    if (value) {
      const std::uint32_t v = *value;
      win::RegSetValueEx(key, u"ConnectTypesAllowed", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&v),
                         sizeof v);
    }
    win::RegCloseKey(key);
  }
};

TEST_F(SyncManager, TheUsersValueDecidesAndTheMachinesOnlyWhenTheUserHasNone) {
  struct Case {
    const char* what;
    bool userKey;
    std::optional<std::uint32_t> user;
    bool machineKey;
    std::optional<std::uint32_t> machine;
    bool usb;
  };
  const Case cases[] = {
      {"user's value without USB, machine's with", true, 0x7, true, 0xF, false},
      {"no value of the user's, machine's with USB", true, std::nullopt, true, 0x8, true},
      {"no key of the user's", false, std::nullopt, true, 0x8, false},
      {"other bits alone", true, 0x5, false, std::nullopt, false},
      {"user's value with USB", true, 0x9, false, std::nullopt, true},
      {"no value anywhere", true, std::nullopt, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    for (win::HKEY hive : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) win::RegDeleteKey(hive, kKey);
    if (c.userKey) Put(win::HKEY_CURRENT_USER, c.user);
    if (c.machineKey) Put(win::HKEY_LOCAL_MACHINE, c.machine);
    EXPECT_EQ(IsSyncManagerUsbOn(), c.usb) << c.what;
  }
}

TEST_F(SyncManager, TheWarningSpeaksTheSystemsLanguageAndTheButtonEndsIt) {
  const WarningTexts japanese = TextsFor(1041);
  EXPECT_EQ(kiv::text::Utf16ToUtf8(japanese.caption), "注意");
  EXPECT_EQ(kiv::text::Utf16ToUtf8(japanese.button), "次へ(&N)");
  EXPECT_EQ(japanese.message.find(u"\r\n\r\nNELVO Vorda"), japanese.message.find(u"\r\n"));
  const WarningTexts english = TextsFor(1033);
  EXPECT_EQ(kiv::text::Utf16ToUtf8(english.caption), "Note");
  EXPECT_EQ(kiv::text::Utf16ToUtf8(english.fontFace), "Tahoma");
  // The warning waits for its button.
  kiv::windows::WindowOptions options;
  bool pressed = false;
  options.proc = [&pressed](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m == win::WM_TIMER) {
      win::KillTimer(h, w);
      const win::HWND warning = win::FindWindow(nullptr, u"Note");
      pressed = warning != 0 && win::IsWindowVisible(warning);
      win::PostMessage(warning, win::WM_COMMAND, win::IDOK, 0);
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  };
  const win::HWND helper = kiv::windows::Create(options);
  win::SetTimer(helper, 1, 10, nullptr);
  RunWarning(english);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(win::FindWindow(nullptr, u"Note"), 0u);
  win::DestroyWindow(helper);
}

}  // namespace
}  // namespace kiv::syncgate
