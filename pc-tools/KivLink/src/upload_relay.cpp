#include "kivlink/upload_relay.h"

#include <array>
#include <vector>

#include "calltrace/stacklog.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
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
    const std::u16string file(text.substr(start, text.find(u',', start) - start));
    const bool plain = file.find_first_of(u"\\/:") == std::u16string::npos && file.find(u"..") == std::u16string::npos;
    const bool ours = file.size() > name.size() + 5 && kiv::text::EqualsNoCase(file.substr(0, name.size() + 1), name + u"_") &&
                      kiv::text::EqualsNoCase(file.substr(file.size() - 4), u".txt");
    if (plain && ours) files.push_back(file);
  }
  return files;
}

}  // namespace

std::uint32_t RelayUpload(const RelayFolders& folders, std::uint32_t group, std::uint32_t terminal) {
  const std::u16string name = kiv::text::Format(u"%03d_%03d", group, terminal);
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"CKivLinkDlg::OnKivRecvfilePc", u"%s", name.c_str());
  // Leftovers of this terminal (an earlier result, pairs a failed run left) go; SRC holds them
  // all again.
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
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%u", code);
  return code;
}

}  // namespace kiv::link
