// The correction dialog: the application's own screen with one record loaded; its key fields are
// read-only and the next stored entry replaces that record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/screens/kiv_img_label.h"

namespace kiv::seek {

inline constexpr win::UINT kCorrectTemplate = 103;
inline constexpr char16_t kCorrectDlgTitle[] = u"NELVO_KIVCORRECT";

class CKivCorrectDlg : public kiv::app::CKivAppDlg {
 public:
  CKivCorrectDlg(kiv::ui::CWnd* parent, std::int32_t row, std::u16string table, std::u16string dataFile,
                 const std::u16string& applicationIni);
  ~CKivCorrectDlg() override;

  win::BOOL OnInitDialog() override;
  std::uint32_t OnButtonEntry() override;
  win::LRESULT OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam) override;
  void OnTimer(win::UINT id) override;
  void OnDestroy() override;
  win::HBRUSH OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) override;

  const std::vector<std::uint16_t>& KeyFields() const { return keyFields_; }

 private:
  void LoadRecord();
  bool IsKeyField(win::UINT id) const;
  bool AnyDeleteOutput() const;

  kiv::app::CKivImgLabel* titleLabel_ = nullptr;
  win::HBITMAP blinkBitmap_ = 0;
  win::COLORREF blinkColor_ = 0;
  win::HBITMAP labelBitmap_ = 0;
  win::COLORREF labelColor_ = 0xFFFFFF;
  std::vector<std::uint16_t> keyFields_;
  kiv::ui::CBrush keyBrush_;
  std::int32_t row_ = -1;
  std::u16string table_;
  std::u16string dataFile_;
  bool blinking_ = false;
};

}  // namespace kiv::seek
