#include <stdlib.h>

#include "fuzz_entries.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/terminal_folders.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"

namespace kiv::app::fuzz {
namespace {

// A screen built from the input file; a layout that cannot be opened builds nothing.
class FuzzScreen : public CKivBaseDlg {
 public:
  explicit FuzzScreen(const char16_t* path) : CKivBaseDlg(100, nullptr), path_(path) {}
  win::BOOL OnInitDialog() override {
    if (!ini_.Open(path_)) return win::FALSE;
    CKivBaseDlg::OnInitDialog();
    ini_.Close();
    SetCtrlFocus(focus_.GetStartFocus());
    return win::FALSE;
  }

 private:
  const char16_t* path_;
};

}  // namespace

int DialogBuilder(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    // Boxes (missing bitmaps) answer at once; their lines go nowhere.
    ::setenv("KIV_MSGBOX_LOG", "/dev/null", 0);
    SetProgramFolder(u"\\F");
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Recording);
    return true;
  }();
  (void)quiet;
  FuzzScreen screen(PutInput(data, size));
  if (!screen.Create(100, nullptr)) return 0;
  kiv::canvas::Canvas canvas = kiv::canvas::MakeScreenCanvas(240, 320);
  kiv::paint::PaintScreen(canvas);
  screen.DestroyWindow();
  return 0;
}

}  // namespace kiv::app::fuzz
