#include "kivapp/screens/kiv_shown_texts.h"

namespace kiv::app {

CKivShownTexts::Shown* CKivShownTexts::Search(win::UINT id) const {
  const auto it = shown_.find(id);
  if (it == shown_.end()) return nullptr;
  lastId_ = id;
  last_ = &it->second;
  return last_;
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

}  // namespace kiv::app
