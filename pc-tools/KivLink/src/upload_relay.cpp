#include "kivlink/upload_relay.h"

#include <array>
#include <filesystem>
#include <vector>

#include "calltrace/stacklog.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::link {
namespace {

constexpr char16_t kTrace[] = u"KivLinkDlg";

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() || folder.back() == u'\\' ? folder + name : folder + u'\\' + name;
}

// The data files a result file lists (the fourth field of each numbered line), as long as each
// is a plain name of this terminal's data files.
std::vector<std::u16string> ListedDataFiles(const std::u16string& result, const std::u16string& name) {
  std::vector<std::u16string> files;
  for (int k = 1;; ++k) {
    std::array<char16_t, 1024> line{};
    win::GetPrivateProfileString(u"RESULT", kiv::text::Format(u"%02d", k).c_str(), u"", line.data(),
                                 static_cast<win::DWORD>(line.size()), result.c_str());
    const std::u16string_view text(line.data());
    if (text.empty()) break;
    std::size_t start = 0;
    for (int field = 0; field < 3 && start != std::u16string_view::npos; ++field) {
      start = text.find(u',', start);
      if (start != std::u16string_view::npos) ++start;
    }
    if (start == std::u16string_view::npos) continue;
    // The name is everything after the third comma: a data file's name may hold commas itself.
    const std::u16string file(text.substr(start));
    const bool plain = file.find_first_of(u"\\/:") == std::u16string::npos && file.find(u"..") == std::u16string::npos;
    const bool ours = file.size() > name.size() + 5 && kiv::text::EqualsNoCase(file.substr(0, name.size() + 1), name + u"_") &&
                      kiv::text::EqualsNoCase(file.substr(file.size() - 4), u".txt");
    if (plain && ours) files.push_back(file);
  }
  return files;
}

// The terminal's headers in the folder that have no data file beside them. The terminal has
// sent everything before it asks for the relay, so such a header has no data file to wait for.
std::vector<std::u16string> OrphanHeaders(const std::u16string& folder, const std::u16string& name) {
  std::vector<std::u16string> orphans;
  win::WIN32_FIND_DATA found;
  const std::u16string pattern = Join(folder, name + u"_*.hdr");
  const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE) return orphans;
  do {
    const std::u16string_view name(found.cFileName);
    // A host name holding a separator of Windows path text would name a file elsewhere.
    if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 || name.find_first_of(u"\\/:") != name.npos) continue;
    std::u16string data = Join(folder, found.cFileName);
    data.replace(data.size() - 4, 4, u".txt");
    if (win::GetFileAttributes(data.c_str()) == win::INVALID_FILE_ATTRIBUTES) orphans.emplace_back(found.cFileName);
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
  return orphans;
}

bool SameFolder(const std::u16string& a, const std::u16string& b) {
  const auto hostA = kiv::machine::ToHostPath(a);
  const auto hostB = kiv::machine::ToHostPath(b);
  if (!hostA || !hostB) return kiv::text::EqualsNoCase(a, b);
  std::error_code ec;
  if (std::filesystem::equivalent(*hostA, *hostB, ec)) return true;
  return std::filesystem::weakly_canonical(*hostA, ec) == std::filesystem::weakly_canonical(*hostB, ec);
}

}  // namespace

std::uint32_t RelayUpload(const RelayFolders& folders, std::uint32_t group, std::uint32_t terminal) {
  const std::u16string name = kiv::text::Format(u"%03d_%03d", group, terminal);
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"CKivLinkDlg::OnKivRecvfilePc", u"%s", name.c_str());
  if (SameFolder(folders.source, folders.destination)) {
    // Emptying DST of this terminal's files would delete the uploads themselves.
    if (g_bStacklog) log_end(kTrace, __LINE__, u"%u", kSameFolders);
    return kSameFolders;
  }
  // Leftovers of this terminal (an earlier result, pairs a failed run left) go; SRC holds them
  // all again.
  const std::vector<std::u16string> orphans = OrphanHeaders(folders.source, name);
  kiv::cmn::Kiv_DeleteFolder(folders.destination.c_str(), (name + u"*.*").c_str());
  kiv::cmn::Kiv_CopyFindFile(folders.source.c_str(), (name + u"_*.hdr").c_str(), folders.destination.c_str());
  kiv::cmn::Kiv_CopyFindFile(folders.source.c_str(), (name + u"_*.txt").c_str(), folders.destination.c_str());

  std::uint32_t code = 0;
  const std::u16string program = Join(folders.programFolder, u"KivDBCmd.exe");
  if (kiv::cmn::Kiv_ExecWait(program.c_str(), name.c_str(), &code) == 0) code = kDbCmdNotStarted;

  const std::u16string result = name + u".rst";
  const std::u16string back = Join(folders.source, result);
  win::DeleteFile(back.c_str());
  if (kiv::cmn::Kiv_CopyFindFile(folders.destination.c_str(), result.c_str(), folders.source.c_str()) != 0 &&
      win::GetFileAttributes(back.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    // What the data server reported on is done with; what it did not reach is handed over again.
    for (const std::u16string& file : ListedDataFiles(back, name)) {
      const std::u16string data = Join(folders.source, file);
      std::u16string header = data;
      header.replace(header.size() - 4, 4, u".hdr");
      kiv::cmn::SetReadOnlyFile(data.c_str(), 0);
      kiv::cmn::SetReadOnlyFile(header.c_str(), 0);
      win::DeleteFile(header.c_str());
      win::DeleteFile(data.c_str());
    }
  }
  // A header whose data file never came would be handed over at every upload: it goes.
  for (const std::u16string& header : orphans) {
    const std::u16string path = Join(folders.source, header);
    kiv::cmn::SetReadOnlyFile(path.c_str(), 0);
    win::DeleteFile(path.c_str());
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%u", code);
  return code;
}

}  // namespace kiv::link
