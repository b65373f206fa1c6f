#include "kivapp/screens/kiv_shown_texts.h"

namespace kiv::app {

CKivShownTexts::Shown* CKivShownTexts::EntryOf(win::UINT id) const {
  if (last_ != nullptr && lastId_ == id) return last_;
  const auto it = shown_.find(id);
  if (it == shown_.end()) return nullptr;
  lastId_ = id;
  last_ = &it->second;
  return last_;
}

const CKivShownTexts::Shown* CKivShownTexts::Find(win::UINT id, win::HWND edit) const {
  const Shown* shown = EntryOf(id);
  // Another window of the same id is a window the screen knows nothing of.
  return shown != nullptr && edit != 0 && shown->edit == edit ? shown : nullptr;
}

const std::u16string* CKivShownTexts::Text(win::UINT id, win::HWND edit) const {
  const Shown* shown = Find(id, edit);
  return shown != nullptr ? &shown->text : nullptr;
}

bool CKivShownTexts::Clean(win::UINT id, win::HWND edit) const {
  const Shown* shown = Find(id, edit);
  return shown != nullptr && shown->clean;
}

void CKivShownTexts::Know(win::UINT id, win::HWND edit, std::u16string_view text, bool clean) {
  // A window text ends at its first null: such a text is not what the edit shows.
  if (edit == 0 || text.find(u'\0') != std::u16string_view::npos) {
    Forget(id);
    return;
  }
  Shown* entry = EntryOf(id);
  Shown& shown = entry != nullptr ? *entry : shown_[id];
  shown.edit = edit;
  shown.text.assign(text);
  shown.clean = clean;
}

void CKivShownTexts::Forget(win::UINT id) {
  if (Shown* shown = EntryOf(id)) shown->edit = 0;
}

}  // namespace kiv::app
