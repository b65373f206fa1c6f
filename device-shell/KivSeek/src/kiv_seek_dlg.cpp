#include "kivseek/kiv_seek_dlg.h"

#include <charconv>
#include <utility>

#include "common/profile_reader.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivapp/terminal_folders.h"
#include "kivseek/kiv_correct_dlg.h"
#include "platform/controls/listview.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"

namespace kiv::seek {
namespace {

using kiv::app::kEntryButtonId;
using kiv::app::kExitButtonId;
using kiv::app::kNextButtonId;
using kiv::app::kPrevButtonId;

constexpr win::UINT VK_CLEAR = 0x0C;

// The k-th TAB field (from 1) of a record, trailing blanks removed.
std::u16string_view FieldOf(std::u16string_view record, int k) {
  for (int i = 1; i < k; ++i) {
    const std::size_t tab = record.find(u'\t');
    if (tab == std::u16string_view::npos) return {};
    record.remove_prefix(tab + 1);
  }
  std::size_t end = 0;
  while (end < record.size() && record[end] != u'\t' && record[end] != u'\r' && record[end] != u'\n') ++end;
  record = record.substr(0, end);
  while (!record.empty() && record.back() == u' ') record.remove_suffix(1);
  return record;
}

}  // namespace

bool IsBareIniName(std::u16string_view name) {
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string_view::npos && name != u"." &&
         name != u"..";
}

CKivSeekDlg::CKivSeekDlg(std::u16string applicationIni)
    : CKivBaseDlg(kSeekTemplate, nullptr), applicationIni_(std::move(applicationIni)) {}

CKivSeekDlg::~CKivSeekDlg() = default;

win::BOOL CKivSeekDlg::OnInitDialog() {
  // The name comes from another program's command line: it may only name a file of ..\INI.
  if (!IsBareIniName(applicationIni_)) {
    EndDialog(0);
    return win::TRUE;
  }
  {
    kiv::app::CKivIni application;
    if (!application.Open(kiv::app::SiblingFile(u"INI", applicationIni_).c_str())) {
      EndDialog(0);
      return win::TRUE;
    }
    outputs_.ReadSpec(application, u"OUTPUT");
    application.Close();
  }
  if (!outputs_.Outputs().empty()) {
    firstOutput_ = outputs_.Outputs().front().get();
    // An INI output keeps no records.
    if (firstOutput_->Command() == u"INI") {
      EndDialog(0);
      return win::TRUE;
    }
    table_ = firstOutput_->Table();
    dataFile_ = firstOutput_->GetFullFileName(nullptr, firstOutput_->FileNameTokens()).value_or(u"");
  }
  const std::u16string layout = kiv::app::SiblingFile(u"INI", u"_Seek.ini");
  if (!ini_.Open(layout.c_str())) {
    EndDialog(0);
    return win::TRUE;
  }
  CKivBaseDlg::OnInitDialog();
  SetWindowText(kSeekTitle);
  ini_.Close();
  FillList();
  for (const win::UINT id : {kPrevButtonId, kNextButtonId}) {
    if (kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(win::TRUE);
  }
  if (kiv::cmn::GetPrivateProfileLong(u"SEEK", u"DELETE_CORRECT", 0, layout.c_str()) == 0) {
    for (const auto& output : outputs_.Outputs()) {
      if (output->Mode() != u"DELETE") continue;
      // Records of such an application cannot be corrected.
      if (kiv::ui::CWnd* entry = GetDlgItem(static_cast<int>(kEntryButtonId))) entry->EnableWindow(win::FALSE);
      break;
    }
  }
  SetCtrlFocus(kListId);
  return win::FALSE;
}

void CKivSeekDlg::FillList() {
  const kiv::app::CKivCtrl* control = ctrls_.GetAt(kListId);
  list_ = control != nullptr ? dynamic_cast<kiv::app::CKivListCtrl*>(control->wnd.get()) : nullptr;
  if (list_ == nullptr) return;
  // The list asks for each text when it shows it.
  list_->ModifyStyle(0, win::LVS_OWNERDATA);
  list_->SetItemCountEx(outputs_.GetRecordCount(0));
  list_->AddColumnEx(u"No.", 'R', 4, u"8");
  for (std::int32_t i = 0;; ++i) {
    const std::u16string name = outputs_.Store().GetFieldName(table_.c_str(), i);
    if (name.empty()) break;
    if (name.starts_with(u'_')) continue;
    std::int32_t offset = 0;
    std::int32_t displayWidth = 0;
    outputs_.Store().GetFieldSize(table_.c_str(), name.c_str(), offset, &displayWidth);
    list_->AddColumnEx(name.c_str(), 'L', displayWidth, u"W");
  }
  Reread();
  SelectLastIfNone();
}

void CKivSeekDlg::SelectLastIfNone() {
  const int count = list_->GetItemCount();
  if (count > 0 && list_->GetNextItem(-1, win::LVNI_SELECTED) < 0) {
    list_->SetItemState(count - 1, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
    list_->EnsureVisible(count - 1, win::FALSE);
  }
}

void CKivSeekDlg::Reread() {
  cachedRow_ = -1;
  reader_.Open(outputs_.Store(), table_.c_str(), dataFile_.c_str());
}

void CKivSeekDlg::CellText(int row, int column, char16_t* buffer, int capacity) {
  std::u16string_view text;
  char16_t number[16];
  if (column == 0) {
    // Digits are the same code units in both encodings.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, row + 1).ptr;
    std::copy(digits, end, number);
    text = std::u16string_view(number, static_cast<std::size_t>(end - digits));
  } else {
    if (row != cachedRow_) {
      reader_.Read(row, cachedRecord_);
      cachedRow_ = row;
    }
    text = FieldOf(cachedRecord_, column);
  }
  // A field that does not fit the list's buffer is not shown.
  if (static_cast<int>(text.size()) >= capacity) text = {};
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
}

win::BOOL CKivSeekDlg::OnNotify(win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  auto* header = static_cast<win::NMHDR*>(const_cast<void*>(kiv::messages::PointerFromParam(lParam)));
  if (header == nullptr || header->idFrom != kListId) return CKivBaseDlg::OnNotify(wParam, lParam, result);
  if (header->code == win::LVN_GETDISPINFO) {
    auto* info = reinterpret_cast<win::NMLVDISPINFO*>(header);
    if ((info->item.mask & win::LVIF_TEXT) != 0 && info->item.pszText != nullptr && info->item.cchTextMax > 0) {
      CellText(info->item.iItem, info->item.iSubItem, info->item.pszText, info->item.cchTextMax);
    }
    return win::TRUE;
  }
  if (header->code == win::NM_DBLCLK && list_ != nullptr && list_->GetNextItem(-1, win::LVNI_SELECTED) >= 0) {
    PostMessage(win::WM_COMMAND, kEntryButtonId, 0);
    return win::TRUE;
  }
  return CKivBaseDlg::OnNotify(wParam, lParam, result);
}

win::BOOL CKivSeekDlg::PreTranslateMessage(win::MSG* msg) {
  if (msg->message != win::WM_KEYDOWN) return CKivBaseDlg::PreTranslateMessage(msg);
  const win::WPARAM key = msg->wParam;
  auto postIfEnabled = [this](win::UINT id) {
    kiv::ui::CWnd* control = id != 0 ? GetDlgItem(static_cast<int>(id)) : nullptr;
    if (control != nullptr && control->IsWindowEnabled()) PostMessage(win::WM_COMMAND, id, 0);
  };
  if ((key == win::VK_BACK || key == VK_CLEAR || key == win::VK_DELETE) && list_ != nullptr) {
    DeleteRecord();
    return win::TRUE;
  }
  if (key >= u'0' && key <= u'9') return win::TRUE;
  switch (key) {
    case win::VK_RETURN:
    case win::VK_F4: PostMessage(win::WM_COMMAND, kEntryButtonId, 0); return win::TRUE;
    case win::VK_UP:
    case win::VK_DOWN:
    case win::VK_LEFT:
    case win::VK_RIGHT: return win::FALSE;  // the list moves its selection
    case win::VK_F1: PostMessage(win::WM_COMMAND, kExitButtonId, 0); return win::TRUE;
    case win::VK_F2: postIfEnabled(focus_.GetPrevID()); return win::TRUE;
    case win::VK_F3: postIfEnabled(focus_.GetNextID()); return win::TRUE;
    default: return CKivBaseDlg::PreTranslateMessage(msg);
  }
}

win::BOOL CKivSeekDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT id = win::LOWORD(wParam);
  if (win::HIWORD(wParam) == win::BN_CLICKED && id != 0) {
    if (id == focus_.GetEntryID()) {
      CorrectRecord();
    } else if (id == focus_.GetExitID()) {
      EndDialog(0);
    } else if (id == focus_.GetPrevID()) {
      PageUp();
    } else if (id == focus_.GetNextID()) {
      PageDown();
    }
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

void CKivSeekDlg::PageUp() { Page(false, kPrevButtonId); }
void CKivSeekDlg::PageDown() { Page(true, kNextButtonId); }

void CKivSeekDlg::Page(bool down, win::UINT id) {
  kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(id));
  if (list_ == nullptr || control == nullptr || !control->IsWindowEnabled()) return;
  const int perPage = list_->GetCountPerPage();
  const int count = list_->GetItemCount();
  const int top = list_->GetTopIndex();
  const int newTop = down ? std::min(top + perPage, std::max(count - perPage, 0)) : std::max(top - perPage, 0);
  // The list scrolls by pixels, a row's height each.
  win::RECT first{};
  list_->GetItemRect(top, &first, win::LVIR_BOUNDS);
  list_->Scroll((newTop - top) * std::max<int>(first.bottom - first.top, 1));
  const int row = list_->GetTopIndex();
  if (row < count) list_->SetItemState(row, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
}

void CKivSeekDlg::DeleteRecord() {
  const int row = list_->GetNextItem(-1, win::LVNI_SELECTED);
  if (row < 0) {
    kiv::app::KivErrBox(this, kNoRowSelected);
    return;
  }
  if (kiv::app::KivQuestionBox(this, kDeleteQuestion) != 1) return;
  outputs_.SetRecordAction(kiv::app::kDeleteRecord, row);
  std::u16string message;
  outputs_.Output(message);  // the outputs' error text is not shown
  outputs_.SetRecordAction(kiv::app::kNewEntry, -1);
  Reread();
  list_->SetItemState(row, 0, win::LVIS_SELECTED | win::LVIS_FOCUSED);
  list_->SetItemCountEx(outputs_.GetRecordCount(0));
  SelectLastIfNone();
  list_->SetFocus();
}

void CKivSeekDlg::CorrectRecord() {
  kiv::ui::CWnd* entry = GetDlgItem(static_cast<int>(kEntryButtonId));
  if (list_ == nullptr || entry == nullptr || !entry->IsWindowEnabled()) return;
  const int row = list_->GetNextItem(-1, win::LVNI_SELECTED);
  if (row < 0) {
    kiv::app::KivErrBox(this, kNoRowSelected);
    return;
  }
  const std::int32_t before = outputs_.GetRecordCount(0);
  {
    CKivCorrectDlg correct(this, row, table_, dataFile_, applicationIni_);
    correct.DoModal();
  }
  Reread();
  SetFocus();
  list_->SetFocus();
  const std::int32_t after = outputs_.GetRecordCount(0);
  if (after != before) {
    list_->SetItemCountEx(after);
    SelectLastIfNone();
  }
}

}  // namespace kiv::seek
