#include "kivapp/screens/kiv_shown_texts.h"

namespace kiv::app {

const CKivShownTexts::Shown* CKivShownTexts::Find(win::UINT id, win::HWND edit) const {
  const auto it = shown_.find(id);
  // Another window of the same id is a window the screen knows nothing of.
  return it != shown_.end() && edit != 0 && it->second.edit == edit ? &it->second : nullptr;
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
  Shown& shown = shown_[id];
  shown.edit = edit;
  shown.text.assign(text);
  shown.clean = clean;
}

void CKivShownTexts::Forget(win::UINT id) {
  if (const auto it = shown_.find(id); it != shown_.end()) it->second.edit = 0;
}

}  // namespace kiv::app
