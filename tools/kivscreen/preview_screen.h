// The driver's own screen: an application INI shown as the application screen shows it, without
// its field rules. The focus frame follows the focused field (and brings its page into view),
// the previous- and next-page buttons move the pages, the exit button ends the screen.
#pragma once

#include <string>

#include "kivapp/screens/kiv_base_dlg.h"

namespace kiv::screendriver {

class PreviewScreen : public kiv::app::CKivBaseDlg {
 public:
  explicit PreviewScreen(std::u16string iniPath);

  win::BOOL OnInitDialog() override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

  int GetPageCount() const { return pages_.GetPageCount(); }
  // True when page (1 to the page count) is shown afterwards.
  bool ShowPage(int page);

 private:
  std::u16string iniPath_;
};

}  // namespace kiv::screendriver
