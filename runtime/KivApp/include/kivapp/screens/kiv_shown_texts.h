// CKivShownTexts: what the edits of a screen show, as far as the screen knows it: the text it
// last put into or read from an edit, and whether the edit's modified flag is known to be clear.
// An edit tells its parent of every change of its text (EN_CHANGE), and the screen forgets what
// it knew of that edit then; so the screen asks an edit for its text only after a change it did
// not make itself, and puts in a text or clears the flag only when that changes something.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::app {

class CKivShownTexts {
 public:
  CKivShownTexts() = default;
  CKivShownTexts(const CKivShownTexts&) = delete;  // last_ points into this one's entries
  CKivShownTexts& operator=(const CKivShownTexts&) = delete;

  // The text the edit (the window of control id) shows; null when not known.
  const std::u16string* Text(win::UINT id, win::HWND edit) const {
    const Shown* shown = Find(id, edit);
    return shown != nullptr ? &shown->text : nullptr;
  }
  // Whether the edit's modified flag is known to be clear.
  bool Clean(win::UINT id, win::HWND edit) const {
    const Shown* shown = Find(id, edit);
    return shown != nullptr && shown->clean;
  }
  // The edit shows text (clean: with its modified flag clear).
  void Know(win::UINT id, win::HWND edit, std::u16string_view text, bool clean);
  // The text of control id changed: nothing is known of it until it is read or set again.
  void Forget(win::UINT id) {
    if (Shown* shown = EntryOf(id)) shown->edit = 0;
  }

 private:
  // An entry stays when forgotten (edit 0), so that typing allocates nothing.
  struct Shown {
    win::HWND edit = 0;
    std::u16string text;
    bool clean = false;
  };
  // Inline: every typed character (EN_CHANGE) asks for the field it typed into last.
  const Shown* Find(win::UINT id, win::HWND edit) const {
    const Shown* shown = EntryOf(id);
    // Another window of the same id is a window the screen knows nothing of.
    return shown != nullptr && edit != 0 && shown->edit == edit ? shown : nullptr;
  }
  Shown* EntryOf(win::UINT id) const { return last_ != nullptr && lastId_ == id ? last_ : Search(id); }
  Shown* Search(win::UINT id) const;

  // Entries are never erased, so the one found last stays valid: typing forgets the same field's
  // text again and again (every EN_CHANGE) and finds it without a search.
  mutable std::map<win::UINT, Shown> shown_;
  mutable Shown* last_ = nullptr;
  mutable win::UINT lastId_ = 0;
};

}  // namespace kiv::app
