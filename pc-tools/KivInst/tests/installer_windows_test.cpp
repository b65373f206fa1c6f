// What the installer shows: the SETUP prompt before a step and the progress dialog of a
// transfer, as pictures and as the texts and positions of their controls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../../platform/tests/golden_picture.h"
#include "../../../platform/tests/temp_machine.h"
#include "kivinst/installer_dialog.h"
#include "kivinst/setup_prompt.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/message_box.h"
#include "platform/controls/progress.h"
#include "platform/drawing/canvas.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::inst {
namespace {

namespace fs = std::filesystem;
constexpr char kGolden[] = "pc-tools/KivInst/tests/golden";

class InstallerWindows : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    screenKind_ = kiv::canvas::GetScreenKind();
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  }
  void TearDown() override {
    kiv::messages::SetIdleHook({});
    kiv::controls::UseMessageBoxWindows(false);
    kiv::canvas::SetScreenKind(screenKind_);
    ::unsetenv("KIV_MSGBOX_LOG");
    TempMachine::TearDown();
  }
  static std::u16string ItemText(win::HWND dialog, int id) {
    std::u16string text(128, u'\0');
    text.resize(win::GetDlgItemText(dialog, id, text.data(), 128));
    return text;
  }
  kiv::canvas::ScreenKind screenKind_ = kiv::canvas::ScreenKind::Pixels;
};

TEST_F(InstallerWindows, ThePromptsOkButtonReadsSetupAndOnlyCancelRefuses) {
  kiv::controls::UseMessageBoxWindows(true);
  struct Case {
    int pressed;
    bool answer;
  };
  const Case cases[] = {{win::IDOK, true}, {win::IDCANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    std::u16string okText;
    kiv::messages::SetIdleHook([&] {
      const win::HWND box = win::FindWindow(nullptr, u"Installer");
      if (box == 0) return false;
      okText = ItemText(box, win::IDOK);
      if (c.pressed == win::IDCANCEL) kiv::testing::ExpectGoldenPicture(kiv::testing::WindowPicture(box), root_, kGolden, "prompt.png");
      win::PostMessage(win::GetDlgItem(box, c.pressed), win::BM_CLICK, 0, 0);
      return true;
    });
    EXPECT_EQ(SetupPrompt(u"Put the terminal in its cradle and press SETUP.", u"Installer"), c.answer);
    EXPECT_EQ(okText, u"SETUP");
  }
  // The renaming ends with the prompt: a box after it keeps its own OK.
  std::u16string okText;
  kiv::messages::SetIdleHook([&] {
    const win::HWND box = win::FindWindow(nullptr, u"Installer");
    if (box == 0) return false;
    okText = ItemText(box, win::IDOK);
    win::PostMessage(win::GetDlgItem(box, win::IDOK), win::BM_CLICK, 0, 0);
    return true;
  });
  win::MessageBox(0, u"Done.", u"Installer", win::MB_OK);
  EXPECT_EQ(okText, u"OK");
}

TEST_F(InstallerWindows, TheDialogShowsTheFileItsBarAndPercentUntilReset) {
  const win::HWND dialog = kiv::dialogs::CreateDialogFromTemplate(InstallerDialogTemplate(), 0, {}, 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(win::IsWindowVisible(win::GetDlgItem(dialog, kCancelButton)));
  ResetProgress(dialog, u"Sending the installation files...");
  ShowFileProgress(dialog, u"C:\\Kiv\\HTSETUP\\HTINST\\Kiv_PocketPC.cab", 300000, 800000, u"37%");
  EXPECT_EQ(ItemText(dialog, kFileName), u"Kiv_PocketPC.cab");
  EXPECT_EQ(win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_GETPOS, 0, 0), 300000);
  EXPECT_EQ(win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_GETRANGE, win::FALSE, 0), 800000);
  kiv::testing::ExpectGoldenPicture(kiv::testing::WindowPicture(dialog), root_, kGolden, "progress.png");
  ResetProgress(dialog, u"Closing the link...");
  EXPECT_EQ(win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(ItemText(dialog, kFileName), u"");
  EXPECT_EQ(ItemText(dialog, kPercent), u"");
  EXPECT_EQ(ItemText(dialog, kStatusLine), u"Closing the link...");
  win::DestroyWindow(dialog);
}

}  // namespace
}  // namespace kiv::inst
