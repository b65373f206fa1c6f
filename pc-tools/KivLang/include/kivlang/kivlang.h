// The language switch: the languages offered (KivLang.ini or the sub-folders of the program
// folder P), and the switch itself: the chosen language's tree copied over the installation root
// P\..\.. and the language folder recorded in the Kiv.ini of P\..\APPMAN and P\..\VUVUDUZ.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace kiv::lang {

inline constexpr char16_t kCaption[] = u"Language Setting";

struct LangRow {
  std::u16string name;    // "Language"
  std::u16string folder;  // "LangPath", relative to P
};

struct LanguageList {
  bool folderMode = false;  // no KivLang.ini: every sub-folder, without names
  std::vector<LangRow> rows;
};

// programFolder: P as Windows path text without a final backslash.
LanguageList ReadLanguageRows(const std::u16string& programFolder);

// Copies the files matching pattern below source into destination, depth first. An existing
// destination file is replaced only with replace on: the new copy is written beside it first,
// then the old file (read-only or not) goes to the recycle bin and the copy takes its name.
// False at the first failure (nothing further is copied).
bool CopyLanguageTree(const std::u16string& source, const std::u16string& pattern, const std::u16string& destination,
                      bool replace);

// The spreadsheet add-in file is held open by another program.
bool AddinInUse(const std::u16string& installRoot);

enum class Outcome { NoSelection, Declined, AddinBusy, CopyFailed, Switched };

// OK of the dialog: the row chosen (null: none). Interactive mode asks whether existing files
// are replaced and reports success; the reduced mode does neither.
Outcome SwitchLanguage(const std::u16string& programFolder, const LangRow* row, bool interactive);

// The program's dialog; selecting and OK come from the list and the buttons. Its result.
std::intptr_t RunLanguageDialog(const std::u16string& programFolder, bool interactive);

}  // namespace kiv::lang
