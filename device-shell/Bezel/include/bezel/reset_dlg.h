// The notice shown for a few seconds before the daily reset restarts the terminal.
#pragma once

#include <string>

#include "bezel/bezel_settings.h"
#include "platform/ui/dialog.h"

namespace bezel {

inline constexpr win::UINT kNoticeTemplate = 133;

class CBezelResetDlg : public kiv::ui::CDialog {
 public:
  CBezelResetDlg(std::u16string iniFile, kiv::ui::CWnd* parent);
  win::BOOL OnInitDialog() override;
  void OnTimer(win::UINT id) override;
  void OnPaint() override;
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string iniFile_;
  std::u16string text_;
  kiv::ui::CFont font_;
};

}  // namespace bezel
