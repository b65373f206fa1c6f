// CKivFocusMan: the order in which a screen's fields are visited (FOCUS section) and its special
// controls: the start and loop fields, the exit, previous-page, next-page and entry buttons,
// and whether Enter in the last field commits the record (LASTENTRY).
#pragma once

#include <cstdint>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "platform/ui/dialog.h"

namespace kiv::app {

class CKivFocusMan {
 public:
  CKivFocusMan() = default;
  virtual ~CKivFocusMan();

  // A missing section leaves the order empty and every id 0. 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);

  std::uint16_t GetStartFocus() const { return start_; }
  std::uint16_t GetLoopFocus() const { return loop_; }
  std::uint16_t GetExitID() const { return exit_; }
  std::uint16_t GetPrevID() const { return prev_; }
  std::uint16_t GetNextID() const { return next_; }
  std::uint16_t GetEntryID() const { return entry_; }
  std::uint8_t GetLastEntry() const { return lastEntry_; }
  const std::vector<std::uint16_t>& GetOrder() const { return order_; }
  // 0 when the order is empty.
  std::uint16_t GetFirstCtrlID() const { return order_.empty() ? 0 : order_.front(); }
  std::uint16_t GetLastCtrlID() const { return order_.empty() ? 0 : order_.back(); }

  // The control takes part in the tab order and goes to the bottom of the z-order, so that the
  // dialog's tab order visits the focus order last, in its order.
  void SetTabOrder(kiv::ui::CWnd* dialog, win::UINT id) const;
  void SetTabOrderAll(kiv::ui::CWnd* dialog) const;
  // The focus to the control at that position of the order, as the dialog manager gives it; a
  // position outside the order, a 0 entry or a missing control does nothing.
  void SetFocusAt(kiv::ui::CDialog* dialog, int position) const;

 private:
  std::vector<std::uint16_t> order_;
  std::uint16_t start_ = 0;
  std::uint16_t loop_ = 0;
  std::uint16_t exit_ = 0;
  std::uint16_t prev_ = 0;
  std::uint16_t next_ = 0;
  std::uint16_t entry_ = 0;
  std::uint8_t lastEntry_ = 0;
};

}  // namespace kiv::app
