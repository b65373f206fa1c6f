/*
 * Builds the list of languages and carries out a switch, keeping no state between calls. A switch
 * asks the user first, tests the add-in file, posts a close message, copies the chosen folder's
 * tree over the folder two levels above P and last writes the folder name to two Kiv.ini files. A
 * refusal, a busy add-in or a failed copy returns before those files are touched. Listing and
 * copying share one folder walk, which stops as soon as its callback returns false.
 */
#include "kivlang/kivlang.h"

#include <array>

#include "common/file_ops.h"
#include "platform/base/handles.h"
#include "common/kiv_window.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/files/shell_fileop.h"
#include "platform/profile/profile.h"
#include "platform/windows/msgbox.h"

namespace kiv::lang {
namespace {

bool IsFolder(const std::u16string& path) {
  const win::DWORD a = win::GetFileAttributes(path.c_str());
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

std::u16string Read(const std::u16string& ini, const char16_t* section, const std::u16string& key) {
  // A missing file, a missing key and an empty value all come back as an empty string. The buffer
  // holds 1023 characters and the final null; longer values are cut.
  std::array<char16_t, 1024> value{};
  win::GetPrivateProfileString(section, key.c_str(), u"", value.data(), static_cast<win::DWORD>(value.size()),
                               ini.c_str());
  return value.data();
}

// The entries of a folder that match the pattern, in the order the search gives them.
template <typename Visit>
bool ForEachEntry(const std::u16string& folder, const std::u16string& pattern, Visit visit) {
  win::WIN32_FIND_DATA found;
  const win::HANDLE find = win::FindFirstFile(kiv::path::Combine(folder, pattern).c_str(), &found);
  // A search that finds nothing or cannot start counts as success without a visit.
  if (find == win::INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const std::u16string name = found.cFileName;
    // Entering ".." or "." would make the recursive copy run in circles. In a do-while, continue
    // goes to the condition, so the next entry is still fetched.
    if (name == u"." || name == u"..") continue;
    ok = visit(name, (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (ok && win::FindNextFile(find, &found));
  // Reached after a failed visit too, so each level of a recursive copy gives back its search
  // handle.
  win::FindClose(find);
  return ok;
}

bool Recycle(const std::u16string& file) {
  std::u16string names = file;
  // pFrom is a list of names ended by an extra null: this one ends the name, the one from c_str()
  // ends the list.
  names.push_back(u'\0');
  win::SHFILEOPSTRUCT op;
  op.wFunc = win::FO_DELETE;
  op.pFrom = names.c_str();
  // FOF_ALLOWUNDO is what sends the file to the recycle bin instead of deleting it; the other
  // flags keep the shell from showing windows.
  op.fFlags = win::FOF_ALLOWUNDO | win::FOF_NOCONFIRMATION | win::FOF_SILENT | win::FOF_NOERRORUI;
  return win::SHFileOperation(&op) == 0;
}

bool CopyOneFile(const std::u16string& source, const std::u16string& target, bool replace) {
  // TRUE makes CopyFile fail if the target has appeared since the test, so it is not overwritten
  // unasked.
  if (!Exists(target)) return win::CopyFile(source.c_str(), target.c_str(), win::TRUE) != 0;
  if (!replace) return true;  // an existing file stays as it is
  // The replacement is in place beside the old file before the old one is given up.
  const std::u16string fresh = target + u".~new";
  // A copy left by an interrupted run would make the next CopyFile fail, as it refuses to
  // overwrite. Usually there is none, so the result is ignored.
  win::DeleteFile(fresh.c_str());
  if (!win::CopyFile(source.c_str(), fresh.c_str(), win::TRUE)) return false;
  kiv::cmn::SetReadOnlyFile(target.c_str(), 0);
  // MoveFile does not replace an existing file, so the old one must leave its name first. If
  // recycling fails, the move is not tried and the old file keeps its name.
  if (!Recycle(target) || !win::MoveFile(fresh.c_str(), target.c_str())) {
    win::DeleteFile(fresh.c_str());
    return false;
  }
  return true;
}

// Joins ".." once per level: from C:\Kiv\LANG, one level names C:\Kiv and two levels name C:\.
std::u16string Parent(std::u16string path, int levels) {
  for (int i = 0; i < levels; ++i) path = kiv::path::Combine(path, u"..");
  return path;
}

int Box(const char16_t* text, win::UINT type) { return win::MessageBox(0, text, kCaption, type); }

}  // namespace

LanguageList ReadLanguageRows(const std::u16string& p) {
  LanguageList list;
  const std::u16string ini = kiv::path::Combine(p, u"KivLang.ini");
  if (!Exists(ini)) {
    list.folderMode = true;
    ForEachEntry(p, u"*.*", [&](const std::u16string& name, bool folder) {
      if (folder) list.rows.push_back({u"", name});
      return true;
    });
    return list;
  }
  // Keys run from 01 to 99 and the first empty name ends the list: with 01, 02, 03 and 05 filled
  // in, 05 is not reached.
  for (int n = 1; n <= 99; ++n) {
    const std::u16string key = kiv::text::Format(u"%02d", n);
    const std::u16string name = Read(ini, u"LIST", key);
    if (name.empty()) break;
    const std::u16string folder = Read(ini, u"LANGPATH", key);
    // A row without its folder is dropped but the count goes on, so a row's index can differ from
    // its key: if the folder of 02 is missing, 03 becomes the second row.
    if (IsFolder(kiv::path::Combine(p, folder))) list.rows.push_back({name, folder});
  }
  return list;
}

bool CopyLanguageTree(const std::u16string& source, const std::u16string& pattern, const std::u16string& destination,
                      bool replace) {
  // The pattern filters folder names as well as files. A false from any depth stops the walk at
  // each level above it.
  return ForEachEntry(source, pattern, [&](const std::u16string& name, bool folder) {
    const std::u16string from = kiv::path::Combine(source, name);
    const std::u16string to = kiv::path::Combine(destination, name);
    if (!folder) return CopyOneFile(from, to, replace);
    // An existing folder is merged into. A file of the same name is not a folder, so
    // CreateDirectory fails and the copy ends.
    if (!IsFolder(to) && !win::CreateDirectory(to.c_str(), nullptr)) return false;
    return CopyLanguageTree(from, pattern, to, replace);
  });
}

bool AddinInUse(const std::u16string& root) {
  const std::u16string addin = kiv::path::Combine(root, u"Vorda.xla");
  if (!Exists(addin)) return false;
  // Share mode 0 asks for the file alone, so a handle held elsewhere makes the open fail; any
  // other failure to open it also counts as in use. OPEN_EXISTING leaves the contents untouched.
  const win::HANDLE h =
      win::CreateFile(addin.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (h == win::INVALID_HANDLE_VALUE) return true;
  win::CloseHandle(h);
  return false;
}

Outcome SwitchLanguage(const std::u16string& p, const LangRow* row, bool interactive) {
  if (row == nullptr) {
    Box(u"Please select the language", win::MB_OK);
    return Outcome::NoSelection;
  }
  const std::u16string question = kiv::text::Format(u"%s OK ?", row->name.c_str());
  // MB_DEFBUTTON2 puts the default on Cancel, so pressing Enter does not start the switch.
  if (Box(question.c_str(), win::MB_OKCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) != win::IDOK)
    return Outcome::Declined;
  // In reduced mode the question is skipped and replace is false. Cancel here does not stop the
  // switch: files that are missing are still copied.
  const bool replace = interactive && Box(u"over write DATA_Lookup.xls or *.xlt ?",
                                          win::MB_OKCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) == win::IDOK;
  const std::u16string root = Parent(p, 2);
  if (AddinInUse(root)) {
    Box(u"Please exit Excel", win::MB_OK);
    return Outcome::AddinBusy;
  }
  kiv::cmn::Kiv_PostCloseMessage(nullptr, u"NELVO_KIVNAVI", 1000);
  // A language copied only in part is not recorded as the installation's language.
  if (!CopyLanguageTree(kiv::path::Combine(p, row->folder), u"*.*", root, replace)) {
    Box(u"Language setting failed", win::MB_OK | win::MB_ICONERROR);
    return Outcome::CopyFailed;
  }
  for (const char16_t* program : {u"APPMAN", u"VUVUDUZ"}) {
    // Writing creates a missing Kiv.ini but not its folder, so a program folder that arrives with
    // the language tree must be copied before this.
    const std::u16string ini = kiv::path::Combine(kiv::path::Combine(Parent(p, 1), program), u"Kiv.ini");
    win::WritePrivateProfileString(u"SYSTEM", u"LANGPATH", row->folder.c_str(), ini.c_str());
  }
  if (interactive) Box(u"Language setting success", win::MB_OK);
  return Outcome::Switched;
}

}  // namespace kiv::lang
