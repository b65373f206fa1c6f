// CKivAppDlg: the data-entry screen of one application. On top of the INI-built dialog it keeps
// every field's value apart from its window text (the value store), assists, formats, checks and
// looks values up field by field, takes scans, and commits each entry through the outputs.
//
// A host constructs it with a dialog template id, may fill the argument list (argument 1 is the
// application INI's name) and runs it modally. Every step between the field operations goes
// through the virtual functions below, so a derived screen can replace any of them.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "common/long_map.h"
#include "kivapp/kiv_assist.h"
#include "kivapp/kiv_check_man.h"
#include "kivapp/kiv_exec.h"
#include "kivapp/kiv_format.h"
#include "kivapp/kiv_init.h"
#include "kivapp/kiv_lookup.h"
#include "kivapp/kiv_output.h"
#include "kivapp/kiv_scan.h"
#include "kivapp/kiv_screen.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/screens/kiv_msg_dlg.h"
#include "kivapp/screens/kiv_shown_texts.h"

namespace kiv::app {

// The ids the generator gives the EXIT and ENTRY buttons, and the page buttons.
inline constexpr win::UINT kExitButtonId = 1011;
inline constexpr win::UINT kPrevButtonId = 1012;
inline constexpr win::UINT kNextButtonId = 1013;
inline constexpr win::UINT kEntryButtonId = 1014;
// The screen's title, by which the record browser finds it.
inline constexpr char16_t kAppDlgTitle[] = u"NELVO_KIVAPP";

// Store types of SetRealText.
namespace store_type {
inline constexpr long kStore = 0;       // clears the statuses when the value changed
inline constexpr long kStoreCheck = 1;  // always clears the statuses
inline constexpr long kStoreOnly = 2;
}  // namespace store_type

// CheckAndLookup's mask for "no check, only the lookup"; CheckCtrl's mask of the entry's
// first pass (repeated characters are checked on Enter only).
inline constexpr std::uint32_t kLookupOnly = 0xFFFFFFFF;
inline constexpr std::uint32_t kSkipZorome = 0x20000;
// OutputData's result for an entry the outputs did not take.
inline constexpr std::uint32_t kEntryNotOutput = 0xFFFFFFFF;

class CKivAppDlg : public CKivBaseDlg, public KivScreen {
 public:
  CKivAppDlg(win::UINT templateId, kiv::ui::CWnd* parent);
  ~CKivAppDlg() override;

  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnTimer(win::UINT id) override;
  void OnDestroy() override;
  virtual void OnClose();

  // The field operations, in their slot order. UserExec gives 0, or 11080 for a definition
  // not read whole, which does not run (Enter then stays in the field).
  virtual std::uint32_t UserExec(const char16_t* name, win::UINT id);
  virtual std::uint32_t LookupCtrlCheck(std::uint16_t id, std::uint32_t mask);
  virtual std::uint32_t SetFieldCheckStatus(std::uint16_t id, std::uint8_t status);
  virtual int CheckErrorMode(std::uint16_t id, std::uint32_t& errors);
  virtual std::uint32_t CheckAndLookup(std::uint16_t id, std::uint16_t next, std::uint16_t& focus, std::uint32_t mask);
  virtual std::uint32_t CheckCtrl(std::uint16_t id, const char16_t* text, std::uint32_t mask);
  virtual std::uint32_t LookupCtrl(std::uint16_t id, const char16_t* text, std::uint16_t next, std::uint16_t& focus,
                                   std::uint32_t mask);
  virtual int AssistText(win::UINT id, std::u16string& text);
  virtual int FormatText(win::UINT id, std::u16string& text);
  virtual void SetRealLong(win::UINT id, long value);
  virtual void SetRealText(win::UINT id, const char16_t* text, long type);
  virtual int GetRealText(win::UINT id, std::u16string& text);
  virtual void OnEditKillFocus(win::UINT id);
  virtual void OnEditSetFocus(win::UINT id);
  virtual std::uint32_t OnEditReturn(win::UINT id);
  virtual void OnButtonNext();
  virtual void OnButtonPrev();
  virtual std::uint32_t OnButtonEntry();
  virtual void OnButtonExit();
  virtual std::uint32_t OutputData(std::u16string& message);
  virtual std::uint32_t UpdateRealText(win::UINT id);
  virtual std::uint32_t UpdateRealAll(win::UINT except);
  virtual std::uint32_t InitRealAll(int next);
  virtual std::uint32_t EntryRealAll(std::uint16_t& focus);
  virtual win::LRESULT OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam);
  virtual win::LRESULT OnKeyFn(win::WPARAM wParam, win::LPARAM lParam);
  virtual win::LRESULT OnSeekEnd(win::WPARAM wParam, win::LPARAM lParam);

  // What the field rules, exec definitions and outputs read and write.
  const kiv::cmn::CMapLongToString& FieldValues() const override { return values_; }
  std::uint32_t EntryCount() const override { return recordCount_; }
  void StoreFieldValue(std::uint32_t controlId, std::u16string_view value) override;
  void BeginProgress(std::u16string_view title, std::u16string_view text) override;
  void EndProgress() override;

  // The registered messages of the function key and of the record browser's end.
  static win::UINT FnMessage();
  static win::UINT SeekEndMessage();

 protected:
  // The application INI: ..\INI\<argument 1> beside the program, else <argument 1> in the
  // program folder.
  std::u16string ApplicationIniPath() const;
  // The frame round a field in the style of its scan definition.
  void FrameOn(win::UINT id);
  // The id of the control of this screen that has the focus; 0 when none has.
  win::UINT FocusedId() const;
  // Puts text into the control of a field. When the control shows that text already (shown, or
  // asked for when null) only an edit's modified flag is cleared, as a new text would clear it:
  // the same text again would change nothing on screen and only notify a change once more.
  void ShowFieldText(win::UINT id, kiv::ui::CWnd& control, const std::u16string& text,
                     const std::u16string* shown = nullptr);
  // The text an edit shows: as the screen knows it, else asked for.
  std::u16string EditText(win::UINT id, kiv::ui::CWnd& edit);

  kiv::cmn::CMapLongToString values_;
  CKivInitMan inits_;
  CKivFormatMan formats_;
  CKivAssistMan assists_;
  CKivCheckMan checks_;
  CKivScanMan scanner_;
  CKivLookupMan lookups_;
  CKivOutputMan outputs_;
  FieldNameMap fieldNames_;
  CKivExecMan execs_;
  std::uint32_t recordCount_ = 0;
  std::u16string entrySound_;
  std::uint32_t buzzerFrequency_ = 3800;
  std::uint32_t buzzerTime_ = 75;

 private:
  // The screen's keys (Enter, F1 to F4); others go to the base screen.
  win::BOOL PreTranslateKeyDown(win::MSG* msg);
  // While an entry is committed, messages that would act on the record wait until it is done.
  bool Deferred(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void ReleaseDeferred();
  // One commit of the entry on screen, for the ENTRY button and for a read that commits: the
  // checks, lookups and outputs (EntryRealAll) and, when the entry went out, the next entry's
  // start (its initial values, shown; LOOP's field raw, and given the focus when focusLoop).
  // Messages that would act on the record wait until the outermost commit is done. The control
  // that failed gets the focus and is returned (0 when none is named); committed tells whether
  // the entry went out.
  std::uint16_t CommitEntry(bool focusLoop, bool& committed);
  void RestartScanner(win::UINT id);
  // Whether a control tells this screen of its changes (a child of the dialog).
  bool NotifiesThisScreen(win::HWND control) const;
  // What a change notification of an edit asks of its field's rules. Every typed character
  // notifies a change: a field's rules are found at its first change and kept.
  struct ChangedField {
    win::UINT id = 0;
    const CKivCtrl* definition = nullptr;
    const CKivCheck* check = nullptr;
    const CKivLookup* lookup = nullptr;
    std::vector<const CKivCheck*> checksAgainst;  // checks that compare with this field
  };
  const ChangedField& ChangedFieldOf(win::UINT id) {
    if (lastChanged_ < changedFields_.size() && changedFields_[lastChanged_].id == id) return changedFields_[lastChanged_];
    return FindChangedField(id);
  }
  [[gnu::noinline]] const ChangedField& FindChangedField(win::UINT id);
  // Whether a change of a field's value would clear anything: its check passed, its lookup
  // done, or a check against it passed.
  static bool HasStatusToClear(const ChangedField& field);
  // A change of an edit that could clear a status or move on from a full field: true when it
  // moved on (the notification is handled).
  [[gnu::noinline]] bool OnStatusChange(const ChangedField& field, win::LPARAM lParam);
  // WindowProc and OnCommand for all but a control's notifications and edit changes (the few
  // messages that take most of their work), out of line so that those stay lean.
  [[gnu::noinline]] win::LRESULT OtherMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  [[gnu::noinline]] win::BOOL OtherCommand(win::WPARAM wParam, win::LPARAM lParam);

  // "[section] key" of the first definition line too long to be read that no check rule, lookup
  // or output refuses by itself (a list entry, an exec definition, a screen section): what it
  // would have shaped is not known, so every entry is refused.
  std::u16string definitionFault_;
  bool committing_ = false;
  // From the record browser's start until its end message.
  bool browsing_ = false;
  std::vector<win::MSG> deferred_;
  std::unique_ptr<CKivMsg> progress_;
  CKivShownTexts shownTexts_;
  // Found again when the screen's sections are read again (a second run of the dialog). The
  // field of the last change is looked at first: most changes are typed into the same field.
  std::vector<ChangedField> changedFields_;
  std::size_t lastChanged_ = 0;
};

}  // namespace kiv::app
