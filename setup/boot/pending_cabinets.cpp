// The boot's installation of the staged cabinets. Several versions of one application may lie
// in "<storage>\ce\arm" (an installer leaves the older cabinet of a patch beside the newer): each
// application is installed from its newest cabinet only, so boots never alternate between them.
// A cabinet that cannot be installed would leave the terminal without that application with
// nobody told, and would be tried again at every boot: it is reported once and set aside.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boot.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/windows/msgbox.h"
#include "setup/cabinstall.h"
#include "setup/delete_tree.h"
#include "setup/file_change.h"
#include "setup/setup_log.h"
#include "setup/storage.h"
#include "setup/version_text.h"

namespace kiv::setup {
namespace {

struct Candidate {
  std::u16string path;
  std::int32_t version = 0;  // the cabinet version of the name; 0 for a name without one
  CabinetIdentity identity;
};

std::int32_t VersionOf(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  return CabinetVersion(path.substr(slash == std::u16string_view::npos ? 0 : slash + 1)).value_or(0);
}

// Whether the application's record already stands for this cabinet, or for a newer one.
bool AlreadyInstalled(const Candidate& newest) {
  const auto recorded = RecordedCabinetOf(newest.identity.appName);
  if (!recorded || recorded->path.empty()) return false;
  if (kiv::text::EqualsNoCase(recorded->path, newest.path)) {
    // A record from before digests were kept stands for whatever lies under its name.
    return recorded->digest.empty() || recorded->digest == newest.identity.digest;
  }
  return VersionOf(recorded->path) > newest.version;
}

class Report {
 public:
  explicit Report(win::HWND parent) : parent_(parent), log_(kCabInstallLogPath) {}

  // One log line and one box, then the cabinet goes aside, so the next boot does not try it again.
  void NotInstalled(const std::u16string& folder, const std::u16string& name, const std::string& reason) {
    const std::u16string text = folder + u"\\" + name + u": not installed (" + kiv::text::Utf8ToUtf16(reason) + u")";
    FileChange();
    log_.Line(text);
    win::MessageBox(parent_, text.c_str(), u"Setup", win::MB_OK | win::MB_ICONSTOP);
    const std::u16string aside = folder + u"\\" + kNotInstalledFolder;
    if (win::GetFileAttributes(aside.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
      FileChange();
      win::CreateDirectory(aside.c_str(), nullptr);
    }
    const std::u16string target = aside + u"\\" + name;
    if (win::GetFileAttributes(target.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
      FileChange();
      win::SetFileAttributes(target.c_str(), win::FILE_ATTRIBUTE_NORMAL);
      win::DeleteFile(target.c_str());
    }
    FileChange();
    win::MoveFile((folder + u"\\" + name).c_str(), target.c_str());
  }

 private:
  win::HWND parent_;
  SetupLog log_;
};

}  // namespace

void InstallPendingCabinets(win::HWND parent) {
  const std::u16string folder = StorageRoot() + u"\\ce\\arm";
  Report report(parent);
  // The newest cabinet of each application (by upper-case name); of equal versions the last in
  // name order.
  std::map<std::u16string, Candidate> newest;
  std::vector<std::u16string> order;
  for (const auto& name : SortedFiles(folder, u"*.CAB")) {
    const std::u16string path = folder + u"\\" + name;
    std::string error;
    const auto identity = IdentifyCabinet(path, &error);
    if (!identity) {
      report.NotInstalled(folder, name, error);
      continue;
    }
    Candidate candidate{path, VersionOf(path), *identity};
    const std::u16string app = kiv::text::ToUpper(identity->appName);
    const auto found = newest.find(app);
    if (found == newest.end()) {
      order.push_back(app);
      newest.emplace(app, std::move(candidate));
    } else if (candidate.version >= found->second.version) {
      found->second = std::move(candidate);
    }
  }
  for (const auto& app : order) {
    const Candidate& candidate = newest.at(app);
    if (AlreadyInstalled(candidate)) continue;
    std::string error;
    switch (InstallCabinet(candidate.path, parent, &error)) {
      case InstallOutcome::Installed: break;
      case InstallOutcome::Cancelled:
        report.NotInstalled(folder, candidate.path.substr(folder.size() + 1), "cancelled by its setup library");
        break;
      case InstallOutcome::Failed: report.NotInstalled(folder, candidate.path.substr(folder.size() + 1), error); break;
    }
  }
}

}  // namespace kiv::setup
