#include "kivseek/kiv_correct_dlg.h"

#include <utility>

#include "common/drawing.h"
#include "kivapp/kiv_msg.h"
#include "kivapp/terminal_folders.h"
#include "kivseek/kiv_seek_dlg.h"
#include "platform/controls/edit.h"
#include "platform/drawing/gdi.h"

namespace kiv::seek {
namespace {

constexpr win::UINT kBlinkTimer = 2;
constexpr win::UINT kBlinkPeriodMs = 1000;
constexpr int kTitleLabel = 1000;
constexpr win::COLORREF kKeyBackground = 0xD4D4D4;
constexpr win::COLORREF kKeyText = 0x606060;
// Controls of the application's screen the correction has no use for.
constexpr int kHiddenControls[] = {1053, 1054, 1055, 1056};

std::vector<std::u16string> Split(std::u16string_view text) {
  std::vector<std::u16string> parts;
  while (true) {
    const std::size_t comma = text.find(u',');
    parts.emplace_back(text.substr(0, comma));
    if (comma == std::u16string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

// A "$<control id>" token's id; 0 for any other token.
win::UINT ControlOf(std::u16string_view token) {
  if (!token.starts_with(u'$') || token.size() < 2) return 0;
  std::uint32_t id = 0;
  for (const char16_t c : token.substr(1)) {
    if (c < u'0' || c > u'9' || id > 0xFFFF) return 0;
    id = id * 10 + (c - u'0');
  }
  return id <= 0xFFFF ? id : 0;
}

}  // namespace

CKivCorrectDlg::CKivCorrectDlg(kiv::ui::CWnd* parent, std::int32_t row, std::u16string table, std::u16string dataFile,
                               const std::u16string& applicationIni)
    : CKivAppDlg(kCorrectTemplate, parent), row_(row), table_(std::move(table)), dataFile_(std::move(dataFile)) {
  args_.SetArgParameter((u"\"" + applicationIni + u"\"").c_str());
}

CKivCorrectDlg::~CKivCorrectDlg() {
  if (blinkBitmap_ != 0) win::DeleteObject(blinkBitmap_);
}

win::BOOL CKivCorrectDlg::OnInitDialog() {
  keyBrush_.CreateSolidBrush(kKeyBackground);
  CKivAppDlg::OnInitDialog();
  SetWindowText(kCorrectDlgTitle);
  for (const int id : kHiddenControls) {
    if (kiv::ui::CWnd* control = GetDlgItem(id)) control->ShowWindow(win::SW_HIDE);
  }
  if (kiv::ui::CWnd* title = GetDlgItem(kTitleLabel)) title->SetWindowText(kiv::app::KivMsg_GetMsg(kCorrectTitle));
  if (const kiv::app::CKivCtrl* title = ctrls_.GetAt(kTitleLabel)) {
    titleLabel_ = dynamic_cast<kiv::app::CKivImgLabel*>(title->wnd.get());
  }
  if (titleLabel_ != nullptr) {
    labelBitmap_ = titleLabel_->GetCtrlHBITMAP();
    labelColor_ = titleLabel_->GetTextColor();
    blinkBitmap_ = kiv::cmn::Kiv_LoadBitmap(kiv::app::SiblingFile(u"BMP", u"area_title_blink.bmp").c_str());
    titleLabel_->SetCtrlHBITMAP(blinkBitmap_);
    titleLabel_->SetTextColor(blinkColor_);
    blinking_ = true;
    titleLabel_->Invalidate();
  }
  const kiv::app::CKivOutput* first = outputs_.Outputs().empty() ? nullptr : outputs_.Outputs().front().get();
  if (first != nullptr) {
    for (const std::u16string& pair : Split(first->WhereText())) {
      const std::size_t equals = pair.find(u'=');
      if (equals == std::u16string::npos) continue;
      // The token behind "=" without its "$".
      const win::UINT id = ControlOf(std::u16string_view(pair).substr(equals + 1));
      if (id != 0) keyFields_.push_back(static_cast<std::uint16_t>(id));
    }
  }
  LoadRecord();
  for (const std::uint16_t id : keyFields_) {
    if (kiv::ui::CWnd* control = GetDlgItem(id)) control->SendMessage(win::EM_SETREADONLY, win::TRUE, 0);
  }
  outputs_.SetRecordAction(kiv::app::kCorrectRecord, row_);
  // The loaded values count as checked and looked up.
  for (const auto& [id, rule] : checks_.GetItems()) checks_.SetStatus(id, 1);
  for (const auto& [id, lookup] : lookups_.GetItems()) lookups_.SetLookup(id, 1);
  SetTimer(kBlinkTimer, kBlinkPeriodMs);
  return win::FALSE;
}

bool CKivCorrectDlg::IsKeyField(win::UINT id) const {
  for (const std::uint16_t key : keyFields_) {
    if (key == id) return true;
  }
  return false;
}

bool CKivCorrectDlg::AnyDeleteOutput() const {
  for (const auto& output : outputs_.Outputs()) {
    if (output->Mode() == u"DELETE") return true;
  }
  return false;
}

void CKivCorrectDlg::LoadRecord() {
  if (outputs_.Outputs().empty()) return;
  const kiv::app::CKivOutput& first = *outputs_.Outputs().front();
  std::u16string record;
  if (outputs_.Store().GetRecordData(table_.c_str(), dataFile_.c_str(), row_, record) != 0) return;
  const std::vector<std::u16string> names = Split(first.FieldNames());
  const bool deleting = AnyDeleteOutput();
  const std::vector<std::u16string>& tokens = first.DataTokens();
  for (std::size_t i = 0; i < tokens.size() && i < names.size(); ++i) {
    const win::UINT id = ControlOf(tokens[i]);
    if (id == 0 || (deleting && !IsKeyField(id))) continue;
    std::u16string value = outputs_.Store().GetFieldData(table_.c_str(), record, names[i].c_str());
    while (!value.empty() && value.back() == u' ') value.pop_back();
    SetRealText(id, value.c_str(), kiv::app::store_type::kStore);
  }
  UpdateRealAll(focus_.GetStartFocus());
}

void CKivCorrectDlg::OnTimer(win::UINT id) {
  if (id != kBlinkTimer) return CKivAppDlg::OnTimer(id);
  KillTimer(kBlinkTimer);
  if (titleLabel_ != nullptr) {
    blinking_ = !blinking_;
    titleLabel_->SetCtrlHBITMAP(blinking_ ? blinkBitmap_ : labelBitmap_);
    titleLabel_->SetTextColor(blinking_ ? blinkColor_ : labelColor_);
    titleLabel_->Invalidate();
  }
  SetTimer(kBlinkTimer, kBlinkPeriodMs);
}

win::HBRUSH CKivCorrectDlg::OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) {
  if (ctlColor == kiv::ui::CTLCOLOR_STATIC && wnd != nullptr && IsKeyField(static_cast<win::UINT>(wnd->GetDlgCtrlID()))) {
    dc->SetBkMode(win::OPAQUE);
    dc->SetBkColor(kKeyBackground);
    dc->SetTextColor(kKeyText);
    return keyBrush_;
  }
  return CKivAppDlg::OnCtlColor(dc, wnd, ctlColor);
}

std::uint32_t CKivCorrectDlg::OnButtonEntry() {
  const std::uint32_t result = CKivAppDlg::OnButtonEntry();
  if (result == 0) EndDialog(0);
  return result;
}

win::LRESULT CKivCorrectDlg::OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT focused = FocusedId();
  if (focused == 0 || IsKeyField(focused)) return 0;
  std::uint16_t target = 0;
  const std::uint32_t kind = scanner_.GetType(focused, target);
  const win::LRESULT result = CKivAppDlg::OnLZRScanning(wParam, lParam);
  if (kind == 2 && result == 0) EndDialog(0);
  return result;
}

void CKivCorrectDlg::OnDestroy() {
  KillTimer(kBlinkTimer);
  if (titleLabel_ != nullptr) {
    titleLabel_->SetCtrlHBITMAP(labelBitmap_);
    titleLabel_->SetTextColor(labelColor_);
  }
  CKivAppDlg::OnDestroy();
}

}  // namespace kiv::seek
