// The server-mode link program's dialog as the debug setting shows it: six buttons, each of which
// sends its command when pressed, the program's chained steps and its end included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "../../../platform/tests/free_port.h"
#include "../../../platform/tests/temp_machine.h"
#include "kivlinks/kivlinks_dlg.h"
#include "platform/clock/clock.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/windows/messages.h"
#include "platform/text/text.h"
#include "platform/windows/modal.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::links {
namespace {

class DebugButtons : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeFile("C/Kiv/VUVUDUZ/KivLinkS.ini", "[APP]\r\nDEBUG=1\r\n[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=" +
                                               std::to_string(kiv::testing::FreeLoopbackPort()) + "\r\nMAX_IO=1\r\n");
    // The text editor the "Ini" button starts: it leaves the file it was given.
    const auto editor = MakeFile("C/windows/notepad.exe", "#!/bin/sh\necho \"$1\" > \"$KIV_ROOT/edited\"\n");
    ::chmod(editor.c_str(), 0755);
    kiv::clock::UseScaled(10);  // the 3000 ms wait at the end passes in 0.3 s
  }
  void TearDown() override {
    kiv::messages::SetIdleHook({});
    TempMachine::TearDown();
  }
};

std::u16string ItemText(win::HWND dialog, int id) {
  std::u16string text(64, u'\0');
  text.resize(win::GetDlgItemText(dialog, id, text.data(), 64));
  return text;
}

std::size_t Count(const std::u16string& text, std::u16string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(DebugButtons, EachButtonSendsItsCommand) {
  CKivLinkSDlg dialog(ReadKivLinkSOptions(u"C:\\Kiv\\VUVUDUZ", u"C:\\Kiv\\VUVUDUZ\\KivLinkS.ini"));
  // Each step: what must have happened, then the button pressed next.
  struct Step {
    std::function<bool()> ready;
    int press;
  };
  const std::u16string& pane = dialog.CommandPane();
  // (A TCP port waits open for its terminal: it is not served here.)
  const Step steps[] = {
      {[&] { return Count(pane, u"ZLYOpen( 1)") == 1; }, kIdCloseAll},
      {[&] { return dialog.State(1) == KIVZLY_STATE_CLOSE_END && Count(pane, u"ZLYClose( 1)") == 1; }, kIdOpenAll},
      {[&] { return Count(pane, u"ZLYOpen( 1)") == 2; }, kIdDeinit},
      {[&] { return Count(pane, u"ZLYDeInit()") == 1 && dialog.State(1) == KIVZLY_STATE_DEINIT_END; }, kIdInit},
      {[&] { return Count(pane, u"ZLYInit(") == 2 && Count(pane, u"ZLYOpen( 1)") == 3; }, kIdIni},
      {[&] { return std::filesystem::exists(root_ / "edited"); }, kIdWmClose},
  };
  std::size_t next = 0;
  bool givenUp = false;
  std::vector<std::u16string> captions;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  kiv::messages::SetIdleHook([&] {
    const win::HWND window = win::FindWindow(nullptr, u"NELVO_KIVLINK_S");
    if (window == 0) return false;
    if (captions.empty()) {
      for (const int id : {kIdInit, kIdDeinit, kIdOpenAll, kIdCloseAll, kIdIni, kIdWmClose})
        captions.push_back(ItemText(window, id));
      win::SetTimer(window, 99, 50, nullptr);  // the loop wakes to look again
    }
    if (std::chrono::steady_clock::now() > deadline && !givenUp) {
      givenUp = true;
      ADD_FAILURE() << "step " << next << " did not come; port 1 is in state " << int(dialog.State(1)) << "\n"
                    << kiv::text::Utf16ToUtf8(pane);
      win::EndDialog(window, -1);
      return true;
    }
    if (next == std::size(steps) || !steps[next].ready()) return false;
    win::PostMessage(win::GetDlgItem(window, steps[next++].press), win::BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_EQ(next, std::size(steps));
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"Init", u"Deinit", u"Open All", u"Close All", u"Ini", u"WM_CLOSE"}));
  EXPECT_EQ(Content("edited"), "C:\\Kiv\\VUVUDUZ\\KivLinkS.ini\n");
}

}  // namespace
}  // namespace kiv::links
