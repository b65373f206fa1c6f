// The guard: holds the screen below the bar after start and resume until the network has an
// address and the storage cards are present, or until its time limit, then names what is missing.
#pragma once

#include <string>

#include "bezel/bezel_icon.h"
#include "bezel/bezel_settings.h"
#include "platform/ui/dialog.h"

namespace bezel {

inline constexpr win::UINT kGuardTemplate = 129;

// Readiness flags: what is still missing.
inline constexpr int kNoAddress = 1;
inline constexpr int kNoSd = 2;
inline constexpr int kNoCf = 4;

class CBezelGuardDlg : public kiv::ui::CDialog {
 public:
  CBezelGuardDlg(std::u16string folder, kiv::ui::CWnd* parent);
  ~CBezelGuardDlg() override;
  win::BOOL OnInitDialog() override;
  void OnTimer(win::UINT id) override;
  void OnPaint() override;
  void OnDestroy() override;

  int CheckReadiness();
  int Counter() const { return counter_; }
  int Flags() const { return flags_; }

 private:
  std::u16string folder_;
  GuardSettings settings_;
  int counter_ = 0;
  int flags_ = 0;
  win::HBITMAP waitPicture_ = 0;
  win::HBITMAP screenPicture_ = 0;
  CBezelIcon animation_;
  kiv::ui::CFont font_;
};

}  // namespace bezel
