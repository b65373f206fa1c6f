// Screens under test: a terminal machine, screen INI files written into \KIV\INI, a dialog that
// builds itself from one, keys that pass the dialog's own key handling, and renders on the
// recording canvas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../../../../platform/tests/bmp_writer.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "terminal_fixture.h"

namespace kiv::app::testing {

// A screen built from an INI of the terminal, shown modelessly; its members are open to tests.
class TestScreen : public CKivBaseDlg {
 public:
  explicit TestScreen(std::u16string ini, win::UINT templateId = 100)
      : CKivBaseDlg(templateId, nullptr), iniPath_(std::move(ini)) {}

  win::BOOL OnInitDialog() override {
    if (!ini_.Open(iniPath_.c_str())) return win::FALSE;
    CKivBaseDlg::OnInitDialog();
    ini_.Close();
    SetCtrlFocus(focus_.GetStartFocus());
    return win::FALSE;
  }

  void OnTimer(win::UINT id) override { ticks.push_back(id); }

  CKivCtrlMan& Ctrls() { return ctrls_; }
  CKivFocusMan& Focus() { return focus_; }
  CKivPageMan& Pages() { return pages_; }
  CKivCtrlFrame& Frame() { return frame_; }
  CKivBitmapMan& Bitmaps() { return bitmaps_; }
  CKivColorMan& Colors() { return colors_; }
  CKivFontMan& Fonts() { return fonts_; }
  const std::vector<std::uint16_t>& Clocks() const { return clocks_; }

  std::vector<win::UINT> ticks;

 private:
  std::u16string iniPath_;
};

class ScreenTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Recording);
  }
  void TearDown() override {
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
    kiv::messages::SetIdleHook({});
    ::unsetenv("KIV_MSGBOX_LOG");
    TerminalTest::TearDown();
  }

  // An INI file of the terminal's INI folder; its path on the terminal.
  std::u16string WriteIni(std::string_view name, std::u16string_view text) {
    WriteUtf16("INI/" + std::string(name), text);
    return u"\\KIV\\INI\\" + kiv::text::Utf8ToUtf16(name);
  }

  // A 24-bit bitmap file of the terminal's BMP folder; colour(x, y) gives each pixel.
  void WriteBitmap(std::string_view name, int width, int height,
                   const std::function<win::COLORREF(int, int)>& colour) {
    const std::string bytes = kiv::testing::BmpBytes(width, height, [&colour](int x, int y) {
      const win::COLORREF c = colour(x, y);
      return std::uint32_t{win::GetRValue(c)} << 16 | std::uint32_t{win::GetGValue(c)} << 8 | win::GetBValue(c);
    });
    WriteBytes("BMP/" + std::string(name), bytes);
  }

  // Keys as the screen's loop handles them: the dialog's own key handling first.
  static void Press(TestScreen& screen, win::UINT key) {
    kiv::keys::PressKey(key);
    Pump(screen.m_hWnd);
  }
  static void Pump(win::HWND dialog) {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      if (!kiv::ui::WalkPreTranslateTree(dialog, &msg)) win::DispatchMessage(&msg);
    }
  }

  static int FocusId() { return win::GetDlgCtrlID(win::GetFocus()); }

  // The screen as the recording canvas has it.
  static std::vector<std::string> Render() {
    kiv::canvas::Canvas screen = kiv::canvas::MakeScreenCanvas(240, 320);
    kiv::paint::PaintScreen(screen);
    return static_cast<kiv::canvas::RecordingSurface&>(screen.GetSurface()).Lines();
  }

  // The lines that hold needle.
  static std::vector<std::string> LinesWith(const std::vector<std::string>& lines, std::string_view needle) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
  }

  static win::RECT ClientRectOf(kiv::ui::CWnd& dialog, int id) {
    win::RECT r;
    win::GetWindowRect(win::GetDlgItem(dialog.m_hWnd, id), &r);
    dialog.ScreenToClient(&r);
    return r;
  }

  std::string BoxLog() const {
    std::ifstream in(root_ / "boxes.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace kiv::app::testing
