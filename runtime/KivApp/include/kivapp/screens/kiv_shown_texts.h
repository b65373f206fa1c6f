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
  const std::u16string* Text(win::UINT id, win::HWND edit) const;
  // Whether the edit's modified flag is known to be clear.
  bool Clean(win::UINT id, win::HWND edit) const;
  // The edit shows text (clean: with its modified flag clear).
  void Know(win::UINT id, win::HWND edit, std::u16string_view text, bool clean);
  // The text of control id changed: nothing is known of it until it is read or set again.
  void Forget(win::UINT id);

 private:
  // An entry stays when forgotten (edit 0), so that typing allocates nothing.
  struct Shown {
    win::HWND edit = 0;
    std::u16string text;
    bool clean = false;
  };
  const Shown* Find(win::UINT id, win::HWND edit) const;
  Shown* EntryOf(win::UINT id) const;

  // Entries are never erased, so the one found last stays valid: typing forgets the same field's
  // text again and again (every EN_CHANGE) and finds it without a search.
  mutable std::map<win::UINT, Shown> shown_;
  mutable Shown* last_ = nullptr;
  mutable win::UINT lastId_ = 0;
};

}  // namespace kiv::app
