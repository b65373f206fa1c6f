// The application screen's field operations: the value store, display, checks and lookups,
// the edits' focus and Enter, the page buttons and the exec hook.
#include <string>

#include "kivapp/kiv_msg.h"
#include "kivapp/message_numbers.h"
#include "kivapp/lookup_cascade.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "platform/codepage/format.h"
#include "platform/controls/edit.h"
#include "platform/text/text.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

constexpr std::int32_t kTakeWithoutRecord = 11078;  // a value without a master record, taken anyway?
constexpr std::int32_t kProgramNotRun = 11079;
static_assert(message_numbers::AllShown(kTakeWithoutRecord, kProgramNotRun));

// The frame's mark style for a field: 2 when a read commits the entry, 1 for any other scan
// field, 0 without a scan definition.
long FrameStyle(const CKivScan* scan) {
  if (scan == nullptr) return 0;
  return scan->entryScan != 0 ? 2 : 1;
}

// SysSetInputMode's mode for an edit's input-letter mask.
win::DWORD InputModeOf(std::uint8_t letters) {
  switch (letters) {
    case input_letters::kUpperK: return 2;
    case input_letters::kLowerK: return 3;
    case input_letters::kUpper: return 4;
    case input_letters::kLower: return 5;
    default: return 0;
  }
}

// Lookups that fill fields with lookups of their own are followed through this guard, so that
// links that come back round end instead of recursing without end.
thread_local LookupCascade t_cascade;

}  // namespace

void CKivAppDlg::SetRealText(win::UINT id, const char16_t* text, long type) {
  const std::u16string_view value = text != nullptr ? text : u"";
  if (type == store_type::kStoreOnly) {
    values_.SetText(static_cast<std::int32_t>(id), value);
    return;
  }
  // The statuses are cleared when the value changed, and always for kStoreCheck (no need to look).
  bool clear = type == store_type::kStoreCheck;
  if (!clear) {
    const std::u16string* old = values_.Find(static_cast<std::int32_t>(id));
    clear = old != nullptr && *old != value;
  }
  values_.SetText(static_cast<std::int32_t>(id), value);
  if (clear) {
    checks_.SetStatus(id, 0);
    lookups_.SetLookup(id, 0);
    SetFieldCheckStatus(static_cast<std::uint16_t>(id), 0);
  }
}

int CKivAppDlg::GetRealText(win::UINT id, std::u16string& text) {
  return values_.GetText(static_cast<std::int32_t>(id), text);
}

void CKivAppDlg::SetRealLong(win::UINT id, long value) {
  SetRealText(id, kiv::text::Format(u"%ld", value).c_str(), store_type::kStore);
}

std::uint32_t CKivAppDlg::SetFieldCheckStatus(std::uint16_t id, std::uint8_t status) {
  for (const auto& [ruleId, rule] : checks_.GetItems()) {
    if (rule->ReferenceControl() == static_cast<std::int32_t>(id)) checks_.SetStatus(ruleId, status);
  }
  return 0;
}

int CKivAppDlg::AssistText(win::UINT id, std::u16string& text) {
  // A field without an assist keeps its text as it is.
  if (assists_.GetAt(id) == nullptr) return 1;
  const std::u16string input = text;
  assists_.GetText(id, input.c_str(), text);
  return 1;
}

int CKivAppDlg::FormatText(win::UINT id, std::u16string& text) {
  // A field without a format shows its value as it is.
  if (formats_.GetAt(id) == nullptr) return 1;
  const std::u16string input = text;
  formats_.GetText(id, input.c_str(), text);
  return 1;
}

std::uint32_t CKivAppDlg::UpdateRealText(win::UINT id) {
  std::u16string text;
  GetRealText(id, text);
  FormatText(id, text);
  if (kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(id))) ShowFieldText(id, *control, text);
  return 0;
}

std::uint32_t CKivAppDlg::UpdateRealAll(win::UINT except) {
  const win::UINT focused = FocusedId();
  std::int32_t key = 0;
  std::u16string value;
  for (auto position = values_.GetStartPosition(); position;) {
    values_.GetNextAssoc(position, key, value);
    const auto id = static_cast<win::UINT>(key);
    if (id != except && id != focused) FormatText(id, value);
    if (kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(id))) ShowFieldText(id, *control, value);
  }
  return 0;
}

std::uint32_t CKivAppDlg::InitRealAll(int next) {
  for (const auto& init : inits_.GetList()) {
    std::u16string current, value;
    GetRealText(init->ControlId(), current);
    init->GetText(current.c_str(), value, next, this);
    SetRealText(init->ControlId(), value.c_str(), store_type::kStore);
  }
  if (next == 0) {
    lookups_.Clear();
    checks_.ClearStatus();
    return 0;
  }
  for (const auto& [id, lookup] : lookups_.GetItems())
    if (lookup->KeepLookedUp() == 0) lookup->SetLookedUp(0);
  for (const auto& [id, rule] : checks_.GetItems())
    if (rule->KeepPassed() == 0) rule->CheckOFF();
  return 0;
}

std::uint32_t CKivAppDlg::CheckCtrl(std::uint16_t id, const char16_t* text, std::uint32_t mask) {
  CKivCheck* rule = checks_.GetAt(id);
  if (rule == nullptr || rule->IsCheck() == 1) return 0;
  std::uint32_t errors = checks_.CheckText(id, text, values_) & ~mask;
  for (;;) {
    if (rule->ResultControl() != 0) {
      std::u16string result;
      checks_.GetResultErrMsg(errors, result);
      SetRealText(rule->ResultControl(), result.c_str(), store_type::kStore);
      UpdateRealText(rule->ResultControl());
    }
    if (errors == 0) break;
    if (CheckErrorMode(id, errors) == 1) return errors;
  }
  rule->CheckON();
  return 0;
}

int CKivAppDlg::CheckErrorMode(std::uint16_t id, std::uint32_t& errors) {
  std::u16string message;
  const std::uint32_t covered = checks_.GetErrMsg(id, errors, message, ctrls_.IsEdit(id));
  switch (checks_.GetErrMode(id, covered)) {
    case 'n':
      break;
    case 'w':
      KivWarBox(this, message.c_str());
      break;
    case 'q':
      if (KivQuestionBox(this, message.c_str()) != 1) return 1;
      break;
    default:
      KivErrBox(this, message.c_str());
      return 1;
  }
  errors &= ~covered;
  return 0;
}

std::uint32_t CKivAppDlg::CheckAndLookup(std::uint16_t id, std::uint16_t next, std::uint16_t& focus,
                                         std::uint32_t mask) {
  focus = next;
  std::u16string value;
  GetRealText(id, value);
  if (mask != kLookupOnly) {
    if (const std::uint32_t error = CheckCtrl(id, value.c_str(), mask)) return error;
  }
  return LookupCtrl(id, value.c_str(), next, focus, mask);
}

std::uint32_t CKivAppDlg::LookupCtrl(std::uint16_t id, const char16_t* text, std::uint16_t next,
                                     std::uint16_t& focus, std::uint32_t mask) {
  focus = next;
  CKivLookup* lookup = lookups_.GetAt(id);
  if (lookup == nullptr || lookup->IsLookup() == 1) return 0;
  const LookupCascade::Entry entry = t_cascade.Enter(id);
  if (!entry) return 0;  // a link that came back to a lookup still in progress

  std::u16string record;
  const std::uint32_t found = lookups_.LookupRecord(id, text != nullptr ? text : u"", record);
  const std::vector<std::uint16_t>& targets = lookup->TargetControls();
  if (found == 0) {
    const std::vector<std::u16string> fields = SplitItems(record, u'\t');
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::size_t field = i < lookup->SourceFields().size() ? lookup->SourceFields()[i] : fields.size();
      std::u16string value = field < fields.size() ? fields[field] : std::u16string();
      while (!value.empty() && (value.back() == u' ' || value.back() == u'\t')) value.pop_back();
      SetRealText(targets[i], value.c_str(), store_type::kStoreCheck);
      UpdateRealText(targets[i]);
    }
    std::uint32_t error = 0;
    for (std::uint16_t linked : targets) {
      error = CheckAndLookup(linked, next, focus, mask);
      if (error != 0) break;
    }
    lookup->SetLookedUp(1);
    return error;
  }

  for (std::uint16_t linked : targets) {
    SetRealText(linked, u"", store_type::kStore);
    UpdateRealText(linked);
  }
  if (found != lookup_error::kNotFound) {
    // The record holds the failure's text (with the definition line not read, for 11080).
    KivErrBox(this, record.c_str());
    return found;
  }
  switch (lookup->ErrorModeOf()) {
    case CKivLookup::kWarn:
      KivWarBox(this, static_cast<std::int32_t>(lookup_error::kNotFound));
      break;
    case CKivLookup::kAsk:
      if (KivQuestionBox(this, kTakeWithoutRecord) != 1) return lookup_error::kNotFound;
      break;
    case CKivLookup::kIgnore:
      break;
    default:
      KivErrBox(this, static_cast<std::int32_t>(lookup_error::kNotFound));
      return lookup_error::kNotFound;
  }
  lookup->SetLookedUp(1);
  return 0;
}

std::uint32_t CKivAppDlg::LookupCtrlCheck(std::uint16_t id, std::uint32_t mask) {
  std::u16string value;
  GetRealText(id, value);
  if (const std::uint32_t error = CheckCtrl(id, value.c_str(), mask)) return error;
  const CKivLookup* lookup = lookups_.GetAt(id);
  if (lookup == nullptr) return 0;
  const LookupCascade::Entry entry = t_cascade.Enter(id);
  if (!entry) return 0;
  for (std::uint16_t linked : lookup->TargetControls()) {
    if (const std::uint32_t error = LookupCtrlCheck(linked, mask)) return error;
  }
  return 0;
}

void CKivAppDlg::ShowFieldText(win::UINT id, kiv::ui::CWnd& control, const std::u16string& text,
                               const std::u16string* shown) {
  const bool edit = ctrls_.IsEdit(id) != 0;
  const win::HWND hwnd = control.m_hWnd;
  if (shown == nullptr && edit) shown = shownTexts_.Text(id, hwnd);
  std::u16string asked;
  if (shown == nullptr) {
    asked = control.GetWindowText();
    shown = &asked;
  }
  if (*shown != text) {
    control.SetWindowText(text);
  } else if (edit && !shownTexts_.Clean(id, hwnd)) {
    control.SendMessage(win::EM_SETMODIFY, win::FALSE);
  } else {
    return;
  }
  // Both leave the edit showing text with its modified flag clear.
  if (edit && NotifiesThisScreen(hwnd)) shownTexts_.Know(id, hwnd, text, true);
}

std::u16string CKivAppDlg::EditText(win::UINT id, kiv::ui::CWnd& edit) {
  if (const std::u16string* known = shownTexts_.Text(id, edit.m_hWnd)) return *known;
  std::u16string text = edit.GetWindowText();
  if (ctrls_.IsEdit(id) != 0 && NotifiesThisScreen(edit.m_hWnd)) shownTexts_.Know(id, edit.m_hWnd, text, false);
  return text;
}

bool CKivAppDlg::NotifiesThisScreen(win::HWND control) const { return win::GetParent(control) == m_hWnd; }

void CKivAppDlg::FrameOn(win::UINT id) {
  kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(id));
  if (control != nullptr) frame_.On(control, this, FrameStyle(scanner_.GetAt(id)));
}

void CKivAppDlg::OnEditSetFocus(win::UINT id) {
  pages_.MovePageCtrl(*this, static_cast<std::uint16_t>(id));
  kiv::ui::CWnd* edit = GetDlgItem(static_cast<int>(id));
  if (edit != nullptr) {
    frame_.On(edit, this, FrameStyle(scanner_.GetAt(id)));
    std::u16string value;
    GetRealText(id, value);
    ShowFieldText(id, *edit, value);
    // SetCtrlFocus's dialog manager selects the text itself once the focus is there.
    if (edit->m_hWnd != focusTarget_) edit->SendMessage(win::EM_SETSEL, 0, -1);
  }
  if (scanner_.GetAt(id) != nullptr) scanner_.Open(id);
  if (const CKivCtrl* definition = ctrls_.GetAt(id)) {
    SysSetEnableKeyMode(definition->inputLetters);
    SysSetInputMode(InputModeOf(definition->inputLetters));
  }
}

void CKivAppDlg::OnEditKillFocus(win::UINT id) {
  frame_.Off();
  scanner_.Close();
  kiv::ui::CWnd* edit = GetDlgItem(static_cast<int>(id));
  if (edit == nullptr) return;
  const std::u16string typed = EditText(id, *edit);
  SetRealText(id, typed.c_str(), store_type::kStore);
  std::u16string text = typed;
  FormatText(id, text);
  ShowFieldText(id, *edit, text, &typed);
}

std::uint32_t CKivAppDlg::OnEditReturn(win::UINT id) {
  kiv::ui::CWnd* edit = GetDlgItem(static_cast<int>(id));
  const std::u16string typed = edit != nullptr ? EditText(id, *edit) : std::u16string();
  std::u16string text = typed;
  AssistText(id, text);
  if (edit != nullptr) ShowFieldText(id, *edit, text, &typed);
  SetRealText(id, text.c_str(), store_type::kStoreCheck);
  std::uint16_t focus = 0;
  if (const std::uint32_t error = CheckAndLookup(static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(id), focus, 0)) {
    if (focus != 0) SetCtrlFocus(focus);
    return error;
  }
  if (const std::uint32_t refused = UserExec(u"exec.enter", id)) return refused;
  if (id != focus_.GetLastCtrlID()) {
    SetCtrlFocus(GetNextCtrlID(id));
  } else if (focus_.GetLastEntry() != 0) {
    OnButtonEntry();
  } else if (edit != nullptr) {
    edit->SendMessage(win::EM_SETSEL, 0, -1);
  }
  return 0;
}

void CKivAppDlg::OnButtonNext() {
  kiv::ui::CWnd* button = GetDlgItem(static_cast<int>(kNextButtonId));
  if (button == nullptr || !button->IsWindowEnabled()) return;
  frame_.Off();
  const win::UINT id = pages_.MovePageNext(*this);
  if (id != 0 && GetDlgItem(static_cast<int>(id)) != nullptr) FrameOn(id);
}

void CKivAppDlg::OnButtonPrev() {
  kiv::ui::CWnd* button = GetDlgItem(static_cast<int>(kPrevButtonId));
  if (button == nullptr || !button->IsWindowEnabled()) return;
  frame_.Off();
  const win::UINT id = pages_.MovePagePrev(*this);
  if (id != 0 && GetDlgItem(static_cast<int>(id)) != nullptr) FrameOn(id);
}

void CKivAppDlg::OnButtonExit() { PostMessage(win::WM_CLOSE); }

void CKivAppDlg::RestartScanner(win::UINT id) {
  scanner_.Setting(m_hWnd);
  scanner_.Open(id);
}

std::uint32_t CKivAppDlg::UserExec(const char16_t* name, win::UINT id) {
  CKivExec* exec = execs_.LookupExec(name, id);
  if (exec == nullptr) return 0;
  // A definition not read whole would run the program without its arguments, or lose what it
  // hands back: it does not run, and the field is not left as if it had.
  if (!exec->UnreadableKey().empty()) {
    KivErrBox(this, KivMsg_Unreadable(exec->UnreadableKey()).c_str());
    return static_cast<std::uint32_t>(kDefinitionUnreadable);
  }
  // The program may read with the scanner itself: it is released for the program's time and
  // started again after, as around the record browser.
  scanner_.Close();
  scanner_.Deinit();
  if (!clocks_.empty()) KillTimer(kClockTimer);
  exec->InitExec(fieldNames_, this);
  const int ran = exec->Exec(fieldNames_, this);
  exec->ExitExec(fieldNames_, this);
  if (ran != 1) KivErrBox(this, (KivMsg_GetMsg(kProgramNotRun) + u"\r\n" + exec->Program()).c_str());
  if (!clocks_.empty()) SetTimer(kClockTimer, kClockPeriodMs);
  scanner_.Init();
  RestartScanner(id);
  return 0;
}

}  // namespace kiv::app
