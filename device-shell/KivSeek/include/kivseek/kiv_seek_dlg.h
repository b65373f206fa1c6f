// The record browser: lists the records an application collected in its first output's file,
// deletes one after a question, or corrects one in the application's own screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kivapp/kiv_output.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/screens/kiv_list_ctrl.h"

namespace kiv::seek {

inline constexpr win::UINT kSeekTemplate = 102;
inline constexpr win::UINT kListId = 1101;
inline constexpr char16_t kSeekTitle[] = u"NELVO_KIVSEEK";
// Message numbers.
inline constexpr std::int32_t kCorrectTitle = 14001;
inline constexpr std::int32_t kDeleteQuestion = 14002;
inline constexpr std::int32_t kNoRowSelected = 14003;

// Whether name may name the application: a bare file name of ..\INI (no folder, no drive).
bool IsBareIniName(std::u16string_view name);

class CKivSeekDlg : public kiv::app::CKivBaseDlg {
 public:
  explicit CKivSeekDlg(std::u16string applicationIni);
  ~CKivSeekDlg() override;

  win::BOOL OnInitDialog() override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnNotify(win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) override;

  void DeleteRecord();
  void CorrectRecord();
  void PageUp();
  void PageDown();

  kiv::app::CKivListCtrl* List() const { return list_; }
  const std::u16string& DataFile() const { return dataFile_; }

 private:
  void FillList();
  void SelectLastIfNone();
  void Page(bool down, win::UINT control);
  // Forgets the record read last and opens the data file again (a change may have replaced it).
  void Reread();
  // The text of a cell as the list shows it (column 0 the row number) into the list's buffer of
  // capacity units with the terminator.
  void CellText(int row, int column, char16_t* buffer, int capacity);

  std::u16string applicationIni_;
  std::u16string dataFile_;
  std::u16string table_;
  kiv::app::CKivOutputMan outputs_;
  kiv::app::CKivOutput* firstOutput_ = nullptr;
  kiv::app::CKivListCtrl* list_ = nullptr;
  // The data file held open while the list shows it; opened again after each change.
  kiv::app::CKivRecordReader reader_;
  std::u16string cachedRecord_;
  std::int32_t cachedRow_ = -1;
};

}  // namespace kiv::seek
