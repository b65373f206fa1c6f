#include "platform/machine/hostpath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "machine/fsutil.h"
#include "machine/hostpath_cache.h"
#include "machine/machine_internal.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::machine {
namespace {

namespace fs = std::filesystem;

enum class RootKind { Drive, Unc, Device };

// A full Windows path split into its root and names; "." and ".." already applied.
struct WinPath {
  RootKind kind = RootKind::Drive;
  char16_t drive = u'C';
  std::u16string server;
  std::u16string share;
  std::vector<std::u16string> names;
};

std::u16string Text(const WinPath& p) {
  std::u16string s;
  switch (p.kind) {
    case RootKind::Drive: s = {p.drive, u':'}; break;
    case RootKind::Unc: s = u"\\\\" + p.server + u"\\" + p.share; break;
    case RootKind::Device: break;
  }
  if (p.names.empty()) return s + u'\\';
  for (const auto& name : p.names) s += u'\\' + name;
  return s;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Characters Windows refuses in a file name.
bool IsValidName(std::u16string_view name) {
  constexpr std::u16string_view kRefused = u"<>:\"|?*";
  return std::none_of(name.begin(), name.end(),
                      [&](char16_t c) { return c < 0x20 || kRefused.find(c) != std::u16string_view::npos; });
}

// Windows drops trailing dots and blanks of every name: "a.txt." and "a.txt " open "a.txt".
std::u16string_view StripTrailingDotsAndBlanks(std::u16string_view name) {
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  return name;
}

bool Report(win::DWORD* error, win::DWORD code) {
  if (error != nullptr) *error = code;
  return false;
}

std::nullopt_t Refuse(win::DWORD* error, win::DWORD code) {
  Report(error, code);
  return std::nullopt;
}

// Applies the names of `rest` to `base`.
bool AppendNames(std::u16string_view rest, WinPath& base, win::DWORD* error) {
  while (!rest.empty()) {
    const auto sep = rest.find(u'\\');
    const std::u16string_view raw = rest.substr(0, sep);
    rest = sep == std::u16string_view::npos ? std::u16string_view{} : rest.substr(sep + 1);
    if (raw.empty() || raw == u".") continue;
    if (raw == u"..") {
      // Clamping at the root as Windows does would let "..\..\x" name something the caller
      // did not mean; refusing keeps every path inside its drive.
      if (base.names.empty()) return Report(error, win::ERROR_ACCESS_DENIED);
      base.names.pop_back();
      continue;
    }
    const std::u16string_view name = StripTrailingDotsAndBlanks(raw);
    if (name.empty()) continue;
    if (!IsValidName(name)) return Report(error, win::ERROR_INVALID_NAME);
    base.names.emplace_back(name);
  }
  return true;
}

std::optional<WinPath> Parse(std::u16string_view text, const WinPath& cwd, Kind kind, win::DWORD* error) {
  std::u16string s(text);
  std::replace(s.begin(), s.end(), u'/', u'\\');
  if (s.empty()) return Refuse(error, win::ERROR_PATH_NOT_FOUND);
  if (s.find(u'\0') != std::u16string::npos) return Refuse(error, win::ERROR_INVALID_NAME);
  if (s.starts_with(u"\\\\.\\")) return Refuse(error, win::ERROR_INVALID_NAME);  // devices
  if (s.starts_with(u"\\\\?\\")) {
    s.erase(0, 4);
    if (s.starts_with(u"UNC\\")) s.replace(0, 4, u"\\\\");
  }

  WinPath base = cwd;
  std::u16string_view rest = s;
  if (s.starts_with(u"\\\\")) {
    if (kind == Kind::Terminal) return Refuse(error, win::ERROR_PATH_NOT_FOUND);
    rest.remove_prefix(2);
    const auto serverEnd = rest.find(u'\\');
    const std::u16string_view server = rest.substr(0, serverEnd);
    rest = serverEnd == std::u16string_view::npos ? std::u16string_view{} : rest.substr(serverEnd + 1);
    const auto shareEnd = rest.find(u'\\');
    const std::u16string_view share = rest.substr(0, shareEnd);
    rest = shareEnd == std::u16string_view::npos ? std::u16string_view{} : rest.substr(shareEnd + 1);
    auto validPart = [](std::u16string_view part) {
      return !part.empty() && part != u"." && part != u".." && IsValidName(part);
    };
    if (!validPart(server) || !validPart(share)) return Refuse(error, win::ERROR_INVALID_NAME);
    base = WinPath{RootKind::Unc, u'C', std::u16string(server), std::u16string(share), {}};
  } else if (s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == u':') {
    if (kind == Kind::Terminal) return Refuse(error, win::ERROR_INVALID_NAME);
    const char16_t drive = s[0] >= u'a' ? static_cast<char16_t>(s[0] - u'a' + u'A') : s[0];
    const bool onCurrentDrive = cwd.kind == RootKind::Drive && cwd.drive == drive;
    const bool driveRelative = s.size() == 2 || s[2] != u'\\';
    if (!(driveRelative && onCurrentDrive)) base = WinPath{RootKind::Drive, drive, {}, {}, {}};
    rest.remove_prefix(driveRelative ? 2 : 3);
  } else if (s[0] == u'\\') {
    base.names.clear();
    rest.remove_prefix(1);
  }
  if (!AppendNames(rest, base, error)) return std::nullopt;
  return base;
}

fs::path WithoutTrailingSeparator(fs::path p) {
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

// `name` (or a relative path) in the host folder `folder`, as fs::path's "/" would put it.
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct CurrentDirectory {
  std::mutex mutex;
  std::optional<WinPath> path;
};

CurrentDirectory& currentDirectory() {
  static CurrentDirectory* c = new CurrentDirectory;  // never destroyed: used during static teardown
  return *c;
}

WinPath InitialDirectory() {
  if (Current().kind == Kind::Terminal) return WinPath{RootKind::Device, u'C', {}, {}, {}};
  const WinPath driveC;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto text = ToWindowsPath(exe.parent_path())) {
      if (auto parsed = Parse(*text, driveC, Kind::PC, nullptr)) return *parsed;
    }
  }
  return driveC;
}

WinPath CurrentWinPath() {
  CurrentDirectory& c = currentDirectory();
  std::lock_guard lock(c.mutex);
  if (!c.path) c.path = InitialDirectory();
  return *c.path;
}

std::optional<WinPath> ParseFull(std::u16string_view windowsPath, win::DWORD* error) {
  return Parse(windowsPath, CurrentWinPath(), Current().kind, error);
}

}  // namespace

void ResetCurrentDirectory() {
  CurrentDirectory& c = currentDirectory();
  std::lock_guard lock(c.mutex);
  c.path.reset();
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view windowsPath, win::DWORD* error) {
  auto parsed = ParseFull(windowsPath, error);
  if (!parsed) return std::nullopt;
  return Text(*parsed);
}

std::optional<HostPath> Resolve(std::u16string_view windowsPath, win::DWORD* error, Follow last) {
  const auto parsed = ParseFull(windowsPath, error);
  if (!parsed) return std::nullopt;

  // Shares are folders below $KIV_ROOT/UNC; their server and share names resolve like names.
  fs::path start;
  std::vector<std::u16string> names;
  switch (parsed->kind) {
    case RootKind::Drive: start = DriveRoot(parsed->drive); break;
    case RootKind::Device: start = DeviceRoot(); break;
    case RootKind::Unc:
      start = Current().root / "UNC";
      names = {parsed->server, parsed->share};
      break;
  }
  start = WithoutTrailingSeparator(start);
  names.insert(names.end(), parsed->names.begin(), parsed->names.end());

  // Host paths are put together as text: the names are plain (no "." or "..", no separators).
  std::vector<std::string> hostNames;
  hostNames.reserve(names.size());
  for (const auto& name16 : names) hostNames.push_back(text::Utf16ToUtf8(name16));
  const std::string& startText = start.native();
  auto relative = [&](std::size_t count) {
    std::string r;
    for (std::size_t i = 0; i < count; ++i) (r += i == 0 ? "" : "/") += hostNames[i];
    return r;
  };
  auto below = [&](std::size_t count) { return count == 0 ? startText : InFolder(startText, relative(count)); };

  const std::optional<RootFolder> root = OpenRoot(start);
  std::size_t existing = 0;     // leading names that exist (as written or as found)
  std::size_t provenBelow = 0;  // leading names already opened below the root
  bool walked = !root || names.empty();
  if (!walked) {
    // Most paths name what exists as written: one open below the root, following links as the
    // caller will, stands for the walk name by name and for the check that it stays below.
    const int wholeFlags = O_PATH | O_CLOEXEC | (last == Follow::No ? O_NOFOLLOW : 0);
    const UniqueFd whole(OpenAt2Beneath(root->get(), relative(names.size()), wholeFlags));
    if (whole) {
      existing = provenBelow = names.size();
      walked = true;
    } else if (errno == ENOENT) {
      // A new name in a folder that exists as written: the walk would take every folder as
      // written, so the folder, opened below the root, stands for it.
      const std::size_t folderNames = names.size() - 1;
      UniqueFd folderFd;
      struct stat folderStat = root->st;
      if (folderNames > 0) {
        folderFd.reset(OpenAt2Beneath(root->get(), relative(folderNames), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folderFd && ::fstat(folderFd.get(), &folderStat) != 0) folderFd.reset();
      }
      if (folderNames == 0 || folderFd) {
        const int dirFd = folderNames == 0 ? root->get() : folderFd.get();
        NameInFolder name = LookUpName(below(folderNames), folderStat, hostNames.back(), names.back(), dirFd);
        // A name there as written that could not be opened (a link to nothing) takes the walk.
        if (!name.asWritten) {
          existing = provenBelow = folderNames;
          if (name.otherCase) {
            hostNames.back() = std::move(*name.otherCase);
            existing = names.size();
          }
          walked = true;
        }
      }
    }
  }
  if (!walked) {
    std::string host = startText;
    struct stat dirStat = root->st;
    for (std::size_t i = 0; i < names.size(); ++i) {
      struct stat st {};
      if (::lstat(InFolder(host, hostNames[i]).c_str(), &st) != 0) {
        auto found = errno == ENOENT ? FindNoCase(host, dirStat, names[i]) : std::nullopt;
        if (!found) break;
        hostNames[i] = std::move(*found);
      }
      host = InFolder(host, hostNames[i]);
      existing = i + 1;
      if (::stat(host.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) break;
    }
  }
  const fs::path host = below(names.size());

  // Every link that the host will follow must end below the root; a link that is the last,
  // unfollowed name may point anywhere (deleting or renaming it touches only the link).
  std::size_t followed = existing;
  if (last == Follow::No && followed == names.size() && followed > 0) --followed;
  if (followed > provenBelow && !StaysBelow(root->get(), start, relative(followed)))
    return Refuse(error, win::ERROR_ACCESS_DENIED);

  HostPath result;
  result.path = host;
  result.root = start;
  if (parsed->kind == RootKind::Unc) {
    const fs::path belowUnc = host.lexically_relative(start);
    auto it = belowUnc.begin();
    result.root = start / *it;
    result.root /= *++it;
  }
  result.windows = Text(*parsed);
  result.isRoot = parsed->names.empty();
  return result;
}

std::optional<std::filesystem::path> ToHostPath(std::u16string_view windowsPath) {
  auto resolved = Resolve(windowsPath);
  if (!resolved) return std::nullopt;
  return std::move(resolved->path);
}

std::optional<std::u16string> ToWindowsPath(const std::filesystem::path& host) {
  auto canonical = [](const fs::path& p) {
    std::error_code ec;
    fs::path absolute = fs::absolute(p, ec);
    if (ec) absolute = p;
    fs::path c = fs::weakly_canonical(absolute, ec);
    return WithoutTrailingSeparator(ec ? absolute.lexically_normal() : c);
  };
  // The names of `path` below `root`, or nothing when it is not below it.
  auto below = [](const fs::path& path, const fs::path& root) -> std::optional<std::vector<std::u16string>> {
    auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (rootEnd != root.end()) return std::nullopt;
    std::vector<std::u16string> names;
    for (; pathIt != path.end(); ++pathIt)
      if (!pathIt->empty()) names.push_back(text::Utf8ToUtf16(pathIt->native()));
    return names;
  };

  const fs::path target = canonical(host);
  WinPath best;
  std::size_t bestRootLength = 0;
  bool found = false;
  auto consider = [&](const fs::path& root, WinPath candidate, std::size_t namesToRoot) {
    auto names = below(target, root);
    if (!names || names->size() < namesToRoot) return;
    const std::size_t rootLength = root.native().size() + namesToRoot;
    if (found && rootLength <= bestRootLength) return;
    if (namesToRoot == 2) {
      candidate.server = (*names)[0];
      candidate.share = (*names)[1];
    }
    candidate.names.assign(names->begin() + static_cast<std::ptrdiff_t>(namesToRoot), names->end());
    best = std::move(candidate);
    bestRootLength = rootLength;
    found = true;
  };

  const Settings& settings = Current();
  if (settings.kind == Kind::Terminal) {
    consider(canonical(DeviceRoot()), WinPath{RootKind::Device, u'C', {}, {}, {}}, 0);
  } else {
    // A drive of no folder of its own lies below the machine's root; while its folder does not
    // exist, its canonical form is the root's followed by the letter, found by one look instead
    // of a walk of the whole path (every program asks this at its start).
    const fs::path canonicalRoot = canonical(settings.root);
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
      const fs::path drive = DriveRoot(letter);
      struct stat st {};
      const bool missing = settings.drives.count(letter) == 0 && ::lstat(drive.c_str(), &st) != 0 && errno == ENOENT;
      consider(missing ? canonicalRoot / drive.filename() : canonical(drive), WinPath{RootKind::Drive, letter, {}, {}, {}}, 0);
    }
    consider(canonical(settings.root / "UNC"), WinPath{RootKind::Unc, u'C', {}, {}, {}}, 2);
  }
  if (!found) return std::nullopt;
  return Text(best);
}

}  // namespace kiv::machine

namespace win {

DWORD GetCurrentDirectory(DWORD nBufferLength, LPWSTR lpBuffer) {
  const std::u16string text = kiv::machine::Text(kiv::machine::CurrentWinPath());
  if (lpBuffer == nullptr || nBufferLength < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), lpBuffer);
  lpBuffer[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

BOOL SetCurrentDirectory(LPCWSTR lpPathName) {
  if (lpPathName == nullptr) return kiv::fsutil::Fail(ERROR_INVALID_PARAMETER);
  DWORD error = ERROR_SUCCESS;
  auto parsed = kiv::machine::ParseFull(lpPathName, &error);
  auto resolved = parsed ? kiv::machine::Resolve(lpPathName, &error) : std::nullopt;
  if (!resolved) return kiv::fsutil::Fail(error);
  struct stat st {};
  if (::stat(resolved->path.c_str(), &st) != 0) return kiv::fsutil::FailErrno(errno, resolved->path);
  if (!S_ISDIR(st.st_mode)) return kiv::fsutil::Fail(ERROR_DIRECTORY);
  auto& c = kiv::machine::currentDirectory();
  std::lock_guard lock(c.mutex);
  c.path = std::move(*parsed);
  return TRUE;
}

}  // namespace win
