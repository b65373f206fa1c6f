// Pages of a screen: horizontal slices 240 pixels wide. CKivPageMan holds the pages of the PAGE
// section and the controls that move with them; moving to page p slides every moving control
// by (current − p) × 240 pixels and applies page p's ENABLE and DISABLE lists.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "platform/ui/dialog.h"

namespace kiv::app {

// The terminal's screen width: the step of every page move, whatever the dialog's own width.
inline constexpr int kPageWidth = 240;

class CKivPage {
 public:
  CKivPage() = default;
  virtual ~CKivPage();

  // MOVE ids map to pageNumber in moveMap. Nothing is read when the section is missing. 1.
  int ReadSpec(CKivIni& ini, const char16_t* section, int pageNumber, std::map<std::uint16_t, int>& moveMap);

  const std::vector<std::uint16_t>& GetDisable() const { return disable_; }
  const std::vector<std::uint16_t>& GetEnable() const { return enable_; }
  std::uint16_t GetStart() const { return start_; }
  std::uint16_t GetLast() const { return last_; }

 private:
  std::vector<std::uint16_t> disable_;
  std::vector<std::uint16_t> enable_;
  std::uint16_t start_ = 0;
  std::uint16_t last_ = 1;  // a page without a section of its own
};

class CKivPageMan {
 public:
  CKivPageMan() = default;
  virtual ~CKivPageMan();

  int ReadSpec(CKivIni& ini, const char16_t* section);

  // Null (nothing moves) for the current page or a number outside 1 to the page count.
  CKivPage* MovePage(kiv::ui::CDialog& dialog, int page);
  // Brings the page holding the control into view.
  void MovePageCtrl(kiv::ui::CDialog& dialog, std::uint16_t id);
  // The control focused on the new page, 0 when there was no move.
  win::UINT MovePageNext(kiv::ui::CDialog& dialog);
  win::UINT MovePagePrev(kiv::ui::CDialog& dialog);

  int GetCurrentPage() const { return current_; }
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  const std::map<std::uint16_t, int>& GetMoveMap() const { return moveMap_; }

 private:
  CKivPage* PageAt(int number) const;

  std::list<std::unique_ptr<CKivPage>> pages_;
  int current_ = 1;
  std::map<std::uint16_t, int> moveMap_;
};

}  // namespace kiv::app
