#include "spool_files.h"

#include <filesystem>

#include "pc_files.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"

namespace kiv::zly::pc {
namespace {

constexpr char16_t kPrefix[] = u"zly";

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

}  // namespace

std::optional<std::string> MakeSpool(std::string_view folder) {
  char16_t spool[win::MAX_PATH];
  if (win::GetTempFileName(Wide(folder.empty() ? "." : folder).c_str(), kPrefix, 0, spool) == 0) return std::nullopt;
  return Narrow(spool);
}

bool IsSpoolName(std::u16string_view name) {
  constexpr std::size_t kPrefixSize = std::size(kPrefix) - 1;
  constexpr std::u16string_view kExtension = u".tmp";
  if (name.size() < kPrefixSize + 1 + kExtension.size() || name.size() > kPrefixSize + 4 + kExtension.size()) {
    return false;
  }
  if (!kiv::text::EqualsNoCase(name.substr(0, kPrefixSize), kPrefix) ||
      !kiv::text::EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension)) {
    return false;
  }
  const std::u16string_view digits = name.substr(kPrefixSize, name.size() - kPrefixSize - kExtension.size());
  for (char16_t c : digits) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

void SweepSpools(std::string_view folders, std::string_view keepOut) {
  namespace fs = std::filesystem;
  const TerminalRoots reach(folders, "", keepOut, "");
  for (std::string_view rest = folders; !rest.empty();) {
    const std::size_t semicolon = rest.find(';');
    std::string folder(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    while (!folder.empty() && folder.front() == ' ') folder.erase(0, 1);
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    const auto host = kiv::machine::ToHostPath(Wide(folder));
    if (folder.empty() || !host) continue;
    std::error_code ec;
    // The host walk follows no link; each spool is deleted by its Windows name, so that the
    // file system's sharing rules keep a spool that is still open.
    for (auto it = fs::recursive_directory_iterator(*host, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      const std::u16string name = kiv::text::Utf8ToUtf16(it->path().filename().string());
      if (!IsSpoolName(name)) continue;
      std::u16string windowsPath = Wide(folder);
      for (const auto& part : fs::relative(it->path(), *host, ec)) {
        windowsPath += u'\\';
        windowsPath += kiv::text::Utf8ToUtf16(part.string());
      }
      const std::string path = Narrow(windowsPath);
      if (ec || !reach.Check(path, Reach::Write)) continue;
      win::DeleteFile(windowsPath.c_str());
    }
  }
}

}  // namespace kiv::zly::pc
