// The application screen's start, keys, commands, record entry, scans, record browser and close.
// The field operations are in kiv_app_fields.cpp.
#include "kivapp/screens/kiv_app_dlg.h"

#include <thread>

#include "common/exec.h"
#include "kivapp/kiv_msg.h"
#include "kivapp/message_numbers.h"
#include "kivapp/numbered_list.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivapp/sys_func.h"
#include "kivapp/terminal_folders.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/process/process.h"
#include "platform/sound/sound.h"
#include "platform/ui/cursor.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/registered_messages.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

constexpr char16_t kEmuMouseClass[] = u"EmuMouseWindowClass";
constexpr win::UINT kEmuMouseBeforeCopy = 40001;
constexpr win::UINT kEmuMouseAfterCopy = 40002;
constexpr win::DWORD kModelWithEmuMouse = 9;
constexpr std::int32_t kFlashCopyFailed = 11073;
static_assert(message_numbers::Shown(kFlashCopyFailed));
constexpr win::WPARAM kRecordBrowserKey = 7;
constexpr win::UINT kFirstRegisteredMessage = 0xC000;

bool IsEditWindow(win::HWND hwnd) {
  char16_t name[16] = {};
  win::GetClassName(hwnd, name, 16);
  return kiv::text::ToUpper(name) == u"EDIT";
}

win::DWORD TerminalModel() {
  win::DWORD model = 0, second = 0, third = 0;
  SysGetModelName(&model, &second, &third, 0);
  return model;
}

// The control of the dialog that sent a notification: the one its lParam names when that is the
// dialog's control of the id, else the dialog's control of the id (0 when there is none).
win::HWND NotifyingControl(win::HWND dialog, win::UINT id, win::LPARAM lParam) {
  const auto sender = static_cast<win::HWND>(lParam);
  if (sender != 0 && win::GetParent(sender) == dialog && static_cast<win::UINT>(win::GetDlgCtrlID(sender)) == id) {
    return sender;
  }
  return win::GetDlgItem(dialog, static_cast<int>(id));
}

// The terminal programs give other threads a turn before and after a box.
void Yield() { std::this_thread::yield(); }

}  // namespace

CKivAppDlg::CKivAppDlg(win::UINT templateId, kiv::ui::CWnd* parent) : CKivBaseDlg(templateId, parent) {}

CKivAppDlg::~CKivAppDlg() = default;

win::UINT CKivAppDlg::FnMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"NELVO_KIV_FN");
  return message;
}

win::UINT CKivAppDlg::SeekEndMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"NELVO_KIV_SEEK_END");
  return message;
}

std::u16string CKivAppDlg::ApplicationIniPath() const {
  const std::u16string name = args_.GetArg(1);
  const std::u16string beside = ProgramFolder() + u"\\..\\INI\\" + name;
  return FileExists(beside) ? beside : ProgramFolder() + u"\\" + name;
}

win::BOOL CKivAppDlg::OnInitDialog() {
  if (args_.GetArgCount() == 0) args_.SetArgParameter(win::GetCommandLine());
  const std::u16string path = ApplicationIniPath();
  changedFields_.clear();
  outputs_.SetWindow(this);
  const int opened = ini_.Open(path.c_str());
  CKivBaseDlg::OnInitDialog();
  SetWindowText(kAppDlgTitle);
  if (!opened) {
    EndDialog(0);
    return win::FALSE;
  }

  inits_.ReadSpec(ini_, u"INIT");
  formats_.ReadSpec(ini_, u"FORMAT");
  scanner_.ReadSpec(ini_, u"SCAN");
  assists_.ReadSpec(ini_, u"ASSIST");
  checks_.ReadSpec(ini_, u"CHECK");
  lookups_.ReadSpec(ini_, u"LOOKUP");
  lookups_.ReadSpec(ini_, u"SELECT");
  outputs_.ReadSpec(ini_, u"OUTPUT");

  if (ini_.SetSection(u"ENTRY") >= 0) {
    std::u16string sound;
    ini_.GetValue(u"SOUND", u"", sound);
    ini_.GetValue(u"HELZ", std::uint32_t{3800}, buzzerFrequency_);
    ini_.GetValue(u"TIME", std::uint32_t{75}, buzzerTime_);
    if (!sound.empty()) {
      const std::u16string inBitmaps = ProgramFolder() + u"\\BMP\\" + sound;
      if (FileExists(inBitmaps))
        entrySound_ = inBitmaps;
      else if (FileExists(sound))
        entrySound_ = sound;
    }
  }
  ReadNumberedSection(ini_, u"FIELD", [this](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    fieldNames_[std::u16string(ItemOf(items, 0))] = static_cast<std::uint32_t>(kiv::text::ParseLong(ItemOf(items, 1)));
  });
  execs_.ReadSpec(ini_, u"exec");
  definitionFault_ = ini_.FirstUntakenDropped();

  for (const auto& init : inits_.GetList()) {
    if (std::find(clocks_.begin(), clocks_.end(), init->ControlId()) != clocks_.end())
      init->SetFlags(init->Flags() | CKivInit::kClockFlag);
  }
  scanner_.Setting(m_hWnd);
  recordCount_ = static_cast<std::uint32_t>(outputs_.GetRecordCount(0));

  InitRealAll(0);
  SetCtrlFocus(focus_.GetStartFocus());
  UpdateRealAll(focus_.GetStartFocus());
  std::u16string message;
  if (outputs_.Open(message) != 0) {
    Yield();
    KivErrBox(this, message.c_str());
    Yield();
  }
  SetCtrlFocus(focus_.GetStartFocus());
  ini_.Close();
  return win::FALSE;
}

win::BOOL CKivAppDlg::PreTranslateMessage(win::MSG* msg) {
  // While the record browser works on the closed files, no key reaches the entry.
  if (browsing_ && msg->message >= win::WM_KEYDOWN && msg->message <= win::WM_SYSKEYUP) return win::TRUE;
  // Most messages are no key press: they go on at once.
  if (msg->message != win::WM_KEYDOWN) return CKivBaseDlg::PreTranslateMessage(msg);
  return PreTranslateKeyDown(msg);
}

win::BOOL CKivAppDlg::PreTranslateKeyDown(win::MSG* msg) {
  // The key's control, asked for only by the keys that act on it (not by every typed key).
  const auto id = [msg] { return static_cast<win::UINT>(win::GetDlgCtrlID(msg->hwnd)); };
  const auto ours = [this, msg] { return msg->hwnd != m_hWnd && win::IsChild(m_hWnd, msg->hwnd); };
  auto postIfEnabled = [this](win::UINT target) {
    kiv::ui::CWnd* control = target != 0 ? GetDlgItem(static_cast<int>(target)) : nullptr;
    if (control != nullptr && control->IsWindowEnabled()) PostMessage(win::WM_COMMAND, target, 0);
  };
  switch (msg->wParam) {
    case win::VK_RETURN:
      if (!ours() || !ctrls_.IsEdit(id())) break;
      OnEditReturn(id());
      return win::TRUE;
    case win::VK_F1:
      PostMessage(win::WM_COMMAND, kExitButtonId, 0);
      return win::TRUE;
    case win::VK_F2:
      postIfEnabled(focus_.GetPrevID());
      return win::TRUE;
    case win::VK_F3:
      postIfEnabled(focus_.GetNextID());
      return win::TRUE;
    case win::VK_F4: {
      if (ours() && IsEditWindow(msg->hwnd)) {
        std::u16string text = kiv::ui::CWnd::FromHandle(msg->hwnd)->GetWindowText();
        AssistText(id(), text);
        win::SetWindowText(msg->hwnd, text.c_str());
        SetRealText(id(), text.c_str(), store_type::kStore);
      }
      postIfEnabled(kEntryButtonId);
      return win::TRUE;
    }
    default:
      break;
  }
  return CKivBaseDlg::PreTranslateMessage(msg);
}

win::BOOL CKivAppDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const auto code = static_cast<win::UINT>(win::HIWORD(wParam));
  // Typing notifies EN_UPDATE and EN_CHANGE for every character. EN_UPDATE asks nothing of the
  // screen; EN_CHANGE forgets the field's shown text, and looks at the edit only when the change
  // could clear a status or move on from a full field.
  if (code == win::EN_UPDATE) return CKivBaseDlg::OnCommand(wParam, lParam);
  if (code != win::EN_CHANGE) return OtherCommand(wParam, lParam);
  const auto id = static_cast<win::UINT>(win::LOWORD(wParam));
  const ChangedField& field = ChangedFieldOf(id);
  if (field.definition != nullptr && field.definition->kind == ctrl_kind::kEdit) {
    shownTexts_.Forget(id);
    if (((field.definition->flags & kCtrlAutoAdvance) != 0 || HasStatusToClear(field)) && OnStatusChange(field, lParam))
      return win::TRUE;
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

bool CKivAppDlg::OnStatusChange(const ChangedField& field, win::LPARAM lParam) {
  const win::UINT id = field.id;
  const win::HWND edit = NotifyingControl(m_hWnd, id, lParam);
  if (edit == 0) return false;
  const bool modified = win::SendMessage(edit, win::EM_GETMODIFY, 0, 0) != 0;
  if (modified) {
    checks_.SetStatus(id, 0);
    lookups_.SetLookup(id, 0);
    SetFieldCheckStatus(static_cast<std::uint16_t>(id), 0);
  }
  const bool autoAdvance = (field.definition->flags & kCtrlAutoAdvance) != 0;
  if (!autoAdvance ||
      kiv::ui::CWnd::FromHandle(edit)->GetWindowText().size() < static_cast<std::size_t>(field.definition->maxLength))
    return false;
  // A full field moves on as if Enter was pressed in it.
  if (modified) {
    win::PostMessage(edit, win::WM_KEYDOWN, win::VK_RETURN, 0x001C0001);
    win::PostMessage(edit, win::WM_KEYUP, win::VK_RETURN, static_cast<win::LPARAM>(0xC01C0001u));
  }
  return true;
}

win::BOOL CKivAppDlg::OtherCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const auto id = static_cast<win::UINT>(win::LOWORD(wParam));
  const auto code = static_cast<win::UINT>(win::HIWORD(wParam));
  if (code == win::EN_SETFOCUS || code == win::EN_KILLFOCUS) {
    const CKivCtrl* definition = ctrls_.GetAt(id);
    if (definition != nullptr && definition->kind == ctrl_kind::kEdit) {
      if (code == win::EN_SETFOCUS)
        OnEditSetFocus(id);
      else
        OnEditKillFocus(id);
    }
  }
  bool handled = false;
  if (code == win::BN_CLICKED && id != 0) {
    handled = true;
    if (id == focus_.GetEntryID())
      OnButtonEntry();
    else if (id == focus_.GetExitID())
      OnButtonExit();
    else if (id == focus_.GetPrevID())
      OnButtonPrev();
    else if (id == focus_.GetNextID())
      OnButtonNext();
    else
      handled = false;
  }
  return CKivBaseDlg::OnCommand(wParam, lParam) || handled ? win::TRUE : win::FALSE;
}

win::LRESULT CKivAppDlg::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // A control's notification (two for every typed character) is neither deferred nor refused:
  // straight to OnCommand and, when that leaves it, to the default, as CWnd::WindowProc routes it.
  if (message == win::WM_COMMAND && win::HIWORD(wParam) != win::BN_CLICKED)
    return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
  return OtherMessage(message, wParam, lParam);
}

win::LRESULT CKivAppDlg::OtherMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (committing_ && Deferred(message, wParam, lParam)) return 0;
  // Reads and buttons would write through the outputs the record browser has closed.
  if (browsing_ && (message == WM_LZR_SCANNING || message == FnMessage() ||
                    (message == win::WM_COMMAND && win::HIWORD(wParam) == win::BN_CLICKED))) {
    return 0;
  }
  if (message == WM_LZR_SCANNING) return OnLZRScanning(wParam, lParam);
  // Registered messages lie above the fixed ones.
  if (message >= kFirstRegisteredMessage) {
    if (message == FnMessage()) return OnKeyFn(wParam, lParam);
    if (message == SeekEndMessage()) return OnSeekEnd(wParam, lParam);
  }
  if (message == win::WM_CLOSE) {
    OnClose();
    return 0;
  }
  return CKivBaseDlg::WindowProc(message, wParam, lParam);
}

win::LRESULT CKivAppDlg::DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // The imager's trigger comes as a hot key.
  if (message == win::WM_HOTKEY && scanner_.GetDeviceType() == device_type::kImager)
    return scanner_.WindowProcHotKey(wParam, lParam);
  return CKivBaseDlg::DefWindowProc(message, wParam, lParam);
}

bool CKivAppDlg::Deferred(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (!committing_) return false;
  // Reads, buttons (the function keys post them), the record browser's key and a close would
  // act on a record that is half committed: they run once the entry is done.
  const bool acts = message == WM_LZR_SCANNING || message == FnMessage() || message == win::WM_CLOSE ||
                    (message == win::WM_COMMAND && win::HIWORD(wParam) == win::BN_CLICKED);
  if (!acts) return false;
  win::MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  deferred_.push_back(msg);
  return true;
}

const CKivAppDlg::ChangedField& CKivAppDlg::FindChangedField(win::UINT id) {
  for (lastChanged_ = 0; lastChanged_ < changedFields_.size(); ++lastChanged_) {
    if (changedFields_[lastChanged_].id == id) return changedFields_[lastChanged_];
  }
  ChangedField& field = changedFields_.emplace_back();
  field.id = id;
  field.definition = ctrls_.GetAt(id);
  field.check = checks_.GetAt(id);
  field.lookup = lookups_.GetAt(id);
  for (const auto& [ruleId, rule] : checks_.GetItems()) {
    if (rule->ReferenceControl() == static_cast<std::int32_t>(id)) field.checksAgainst.push_back(rule.get());
  }
  return field;
}

bool CKivAppDlg::HasStatusToClear(const ChangedField& field) {
  if (field.check != nullptr && field.check->IsCheck() != 0) return true;
  if (field.lookup != nullptr && field.lookup->IsLookup() != 0) return true;
  for (const CKivCheck* rule : field.checksAgainst) {
    if (rule->IsCheck() != 0) return true;
  }
  return false;
}

void CKivAppDlg::ReleaseDeferred() {
  std::vector<win::MSG> waiting;
  waiting.swap(deferred_);
  for (const win::MSG& msg : waiting) PostMessage(msg.message, msg.wParam, msg.lParam);
}

// Marks the screen as committing an entry for its lifetime.
class CommitScope {
 public:
  CommitScope(bool& flag) : flag_(flag), outer_(flag) { flag_ = true; }
  ~CommitScope() { flag_ = outer_; }
  CommitScope(const CommitScope&) = delete;
  CommitScope& operator=(const CommitScope&) = delete;
  bool Outermost() const { return !outer_; }

 private:
  bool& flag_;
  bool outer_;
};

std::uint16_t CKivAppDlg::CommitEntry(bool focusLoop, bool& committed) {
  std::uint16_t failed = 0;
  committed = false;
  {
    CommitScope scope(committing_);
    if (EntryRealAll(failed) != 0) {
      if (failed != 0) SetCtrlFocus(failed);
    } else {
      InitRealAll(1);
      UpdateRealAll(focus_.GetLoopFocus());
      if (focusLoop) SetCtrlFocus(focus_.GetLoopFocus());
      committed = true;
    }
    if (!scope.Outermost()) return failed;
  }
  ReleaseDeferred();
  return failed;
}

std::uint32_t CKivAppDlg::OnButtonEntry() {
  bool committed = false;
  return CommitEntry(true, committed);
}

std::uint32_t CKivAppDlg::EntryRealAll(std::uint16_t& focus) {
  // A definition not read whole may have lost any field's rule, value or output.
  if (!definitionFault_.empty()) {
    KivErrBox(this, KivMsg_Unreadable(definitionFault_).c_str());
    focus = focus_.GetLoopFocus();
    return static_cast<std::uint32_t>(kDefinitionUnreadable);
  }
  std::u16string value;
  for (const auto& [id, rule] : checks_.GetItems()) {
    if (!ctrls_.IsEdit(id)) continue;
    GetRealText(id, value);
    if (const std::uint32_t error = CheckCtrl(id, value.c_str(), kSkipZorome)) {
      focus = id;
      return error;
    }
  }
  for (const auto& [id, lookup] : lookups_.GetItems()) {
    if (!ctrls_.IsEdit(id)) continue;
    std::uint16_t ignored = 0;
    if (const std::uint32_t error = CheckAndLookup(id, id, ignored, kLookupOnly)) {
      focus = id;
      return error;
    }
  }
  for (const auto& [id, rule] : checks_.GetItems()) {
    if (!ctrls_.IsEdit(id)) continue;
    if (const std::uint32_t error = LookupCtrlCheck(id, kSkipZorome)) {
      focus = id;
      return error;
    }
  }
  std::u16string message;
  if (const std::uint32_t failed = OutputData(message)) {
    if (!message.empty()) {
      KivErrBox(this, message.c_str());
      message.clear();
    }
    focus = focus_.GetLoopFocus();
    return failed;
  }
  // PlaySound plays only a sound file that exists: its answer is the check.
  if (entrySound_.empty() || !win::PlaySound(entrySound_.c_str(), 0, win::SND_ASYNC)) {
    SysStopBuzzer();
    SysPlayBuzzer(4, buzzerFrequency_, buzzerTime_);
  }
  focus = 0;
  return 0;
}

std::uint32_t CKivAppDlg::OutputData(std::u16string& message) {
  std::u16string text;
  if (outputs_.Output(text) == kOutputDone) {
    recordCount_ = static_cast<std::uint32_t>(outputs_.GetRecordCountAfterOutput());
    return 0;
  }
  message = text;
  return kEntryNotOutput;
}

win::LRESULT CKivAppDlg::OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam) {
  const auto source = static_cast<long>(lParam);
  if (scanner_.OnScan(static_cast<win::UINT>(wParam), source) <= 0) return 0;
  const win::UINT focused = FocusedId();
  if (focused == 0) return 0;
  std::uint16_t target = 0;
  std::uint32_t kind = scanner_.GetType(focused, target);
  win::UINT field = focused;
  if (kind == kScanCommitsEntry) {
    if (kiv::ui::CWnd* edit = GetDlgItem(static_cast<int>(focused)))
      SetRealText(focused, edit->GetWindowText().c_str(), store_type::kStore);
    bool committed = false;
    CommitEntry(false, committed);
    if (!committed) {
      // The read is not used: nothing goes into the entry-scan target.
      scanner_.OnScanEnd(static_cast<win::UINT>(wParam), source);
      return 0;
    }
    field = target;
    std::uint16_t unused = 0;
    kind = scanner_.GetType(field, unused);
  }

  const CKivScan* scan = scanner_.GetAt(field);
  const bool pieces = scan != nullptr && scan->split != nullptr;
  std::u16string text;
  if (pieces) {
    for (const auto& [id, piece] : *scan->split) {
      scanner_.GetSplitText(text, piece);
      if (kiv::ui::CWnd* control = GetDlgItem(id)) control->SetWindowText(text);
      SetRealText(id, text.c_str(), store_type::kStore);
    }
  } else {
    scanner_.GetConvText(text, 0);
    if (kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(field))) control->SetWindowText(text);
    SetRealText(field, text.c_str(), store_type::kStore);
  }

  if (kind == kScanReturns && pieces) {
    for (std::uint16_t id : focus_.GetOrder()) {
      if (scan->split->count(id) == 0 || !ctrls_.IsEdit(id)) continue;
      if (OnEditReturn(id) != 0) break;
    }
  } else if (kind == kScanReturns) {
    OnEditReturn(field);
  } else if (kiv::ui::CWnd* control = GetDlgItem(static_cast<int>(field))) {
    SetCtrlFocus(field);
    control->SendMessage(win::EM_SETSEL, 0, -1);
  }
  scanner_.OnScanEnd(static_cast<win::UINT>(wParam), source);
  return 0;
}

win::LRESULT CKivAppDlg::OnKeyFn(win::WPARAM wParam, win::LPARAM) {
  if (wParam != kRecordBrowserKey || outputs_.Outputs().empty()) return 0;
  const CKivOutput& first = *outputs_.Outputs().front();
  if (first.Command() == u"INI" || first.Mode() == u"USERFUNC") return 0;
  scanner_.Close();
  scanner_.Deinit();
  outputs_.Close();
  browsing_ = kiv::cmn::Kiv_ExecNoWait((ProgramFolder() + u"\\KivSeek.exe").c_str(), args_.GetArg(1).c_str()) == 1;
  // No browser will say it has ended: the screen takes its files back at once.
  if (!browsing_) OnSeekEnd(0, 0);
  return 0;
}

win::LRESULT CKivAppDlg::OnSeekEnd(win::WPARAM, win::LPARAM) {
  browsing_ = false;
  recordCount_ = static_cast<std::uint32_t>(outputs_.GetRecordCount(0));
  for (const auto& init : inits_.GetList()) {
    if (init->FirstValue() != u"$ENTRYCOUNT" && init->RepeatValue() != u"$ENTRYCOUNT") continue;
    std::u16string current, next;
    GetRealText(init->ControlId(), current);
    init->GetText(current.c_str(), next, 1, this);
    SetRealText(init->ControlId(), next.c_str(), store_type::kStore);
    UpdateRealText(init->ControlId());
  }
  const win::UINT focused = FocusedId();
  scanner_.Init();
  scanner_.Setting(m_hWnd);
  scanner_.Open(focused);
  std::u16string message;
  if (outputs_.Open(message) != 0) {
    Yield();
    KivErrBox(this, message.c_str());
    if (focused != 0) {
      Yield();
      SetCtrlFocus(focused);
    }
  }
  return 0;
}

void CKivAppDlg::OnTimer(win::UINT id) {
  // A clock value stored in the middle of a commit would change the record being written.
  if (id == kClockTimer && !committing_) {
    for (const auto& init : inits_.GetList()) {
      if ((init->Flags() & CKivInit::kClockFlag) == 0) continue;
      std::u16string current, next;
      GetRealText(init->ControlId(), current);
      init->GetText(current.c_str(), next, 0, this);
      if (next == current) continue;
      SetRealText(init->ControlId(), next.c_str(), store_type::kStoreOnly);
      UpdateRealText(init->ControlId());
    }
  }
  CKivBaseDlg::OnTimer(id);
}

void CKivAppDlg::OnDestroy() {
  progress_.reset();
  CKivBaseDlg::OnDestroy();
}

void CKivAppDlg::OnClose() {
  const bool emuMouse = TerminalModel() == kModelWithEmuMouse;
  const win::HWND mouse = emuMouse ? win::FindWindow(kEmuMouseClass, nullptr) : 0;
  if (mouse != 0) win::PostMessage(mouse, win::WM_COMMAND, kEmuMouseBeforeCopy, 0);
  {
    // The copy may take long: the wait cursor shows the terminal at work until it is reported.
    kiv::ui::CWaitCursor wait;
    const int copied = outputs_.FlashCopy();
    wait.Restore();
    if (mouse != 0) win::PostMessage(mouse, win::WM_COMMAND, kEmuMouseAfterCopy, 0);
    if (copied != 1) KivErrBox(this, kFlashCopyFailed);
  }
  outputs_.Close();
  Default();
}

void CKivAppDlg::StoreFieldValue(std::uint32_t controlId, std::u16string_view value) {
  const std::u16string text(value);
  SetRealText(controlId, text.c_str(), store_type::kStoreCheck);
  UpdateRealText(controlId);
}

void CKivAppDlg::BeginProgress(std::u16string_view title, std::u16string_view text) {
  progress_ = std::make_unique<CKivMsg>(kMsgBoxTemplateId, this);
  if (progress_->Start(0, kMsgBoxTemplateId) != 1) {
    progress_.reset();
    return;
  }
  progress_->m_text = std::u16string(title);
  if (kiv::ui::CWnd* caption = progress_->GetDlgItem(static_cast<int>(kMsgBoxCaptionId))) caption->SetWindowText(title);
  if (kiv::ui::CWnd* label = progress_->GetDlgItem(static_cast<int>(kMsgBoxTextId))) label->SetWindowText(text);
  progress_->Update();
}

void CKivAppDlg::EndProgress() {
  const win::UINT focused = FocusedId();
  if (progress_) progress_->End();
  progress_.reset();
  if (focused != 0) SetCtrlFocus(focused);
}

win::UINT CKivAppDlg::FocusedId() const {
  const win::HWND focus = win::GetFocus();
  if (focus == 0 || focus == m_hWnd || !win::IsChild(m_hWnd, focus)) return 0;
  return static_cast<win::UINT>(win::GetDlgCtrlID(focus));
}

}  // namespace kiv::app
