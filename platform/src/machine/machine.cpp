#include "platform/machine/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "machine/machine_internal.h"
#include "platform/base/locking.h"
#include "platform/machine/machine_settings.h"
#include "platform/text/text.h"


namespace kiv::machine {
namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "0x0411", "1041" or "0411" (hex when prefixed, else decimal).
template <class T>
std::optional<T> ParseNumber(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size() || value > static_cast<T>(~T{0})) return std::nullopt;
  return static_cast<T>(value);
}

// machine.ini is ours alone (UTF-8, "[section]" and "key=value" lines, ';' or '#' comments),
// so it gets this small reader instead of the profile functions, which live above this layer.
void ApplyIni(std::string_view text, Settings& settings) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view section;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (EqualsAsciiNoCase(section, "machine")) {
      if (EqualsAsciiNoCase(key, "kind")) {
        if (EqualsAsciiNoCase(value, "PC")) settings.kind = Kind::PC;
        if (EqualsAsciiNoCase(value, "terminal")) settings.kind = Kind::Terminal;
      } else if (EqualsAsciiNoCase(key, "codepage")) {
        if (auto cp = ParseNumber<win::UINT>(value)) settings.codePage = *cp;
      } else if (EqualsAsciiNoCase(key, "langid")) {
        if (auto id = ParseNumber<win::WORD>(value)) settings.langId = *id;
      } else if (EqualsAsciiNoCase(key, "printer")) {
        settings.defaultPrinter = kiv::text::Utf8ToUtf16(value);
      } else if (EqualsAsciiNoCase(key, "processor")) {
        settings.processor = ToLowerAscii(value);
      } else if (EqualsAsciiNoCase(key, "system")) {
        settings.system = ToLowerAscii(value);
      }
    } else if (EqualsAsciiNoCase(section, "drives")) {
      if (key.size() != 1 || value.empty()) continue;
      char letter = key[0];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      if (letter < 'A' || letter > 'Z') continue;
      fs::path target(value);
      if (target.is_relative()) target = settings.root / target;
      settings.drives[static_cast<char16_t>(letter)] = target.lexically_normal();
    }
  }
}

std::unique_ptr<Settings> Load(const fs::path& root) {
  auto settings = std::make_unique<Settings>();
  std::error_code ec;
  fs::path absolute = fs::absolute(root, ec);
  settings->root = (ec ? root : absolute).lexically_normal();
  if (!settings->root.has_filename() && settings->root != settings->root.root_path())
    settings->root = settings->root.parent_path();  // "/x/" -> "/x": roots are compared as text
  std::ifstream in(settings->root / "machine.ini", std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    ApplyIni(text.str(), *settings);
  }
  return settings;
}

fs::path DefaultRoot() {
  const char* env = std::getenv("KIV_ROOT");
  if (env != nullptr && *env != '\0') return env;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

struct State {
  kiv::Mutex mutex;
  // Set under the mutex, together with `all`; read without it, as every path function asks for
  // it (settings are never freed).
  std::atomic<Settings*> current{nullptr};
  // Replaced settings stay alive: callers may still hold references from Current().
  std::vector<std::unique_ptr<Settings>> all KIV_GUARDED_BY(mutex);
};

State& state() {
  static State* s = new State;  // never destroyed: used during static teardown
  return *s;
}

}  // namespace

const Settings& Current() {
  State& s = state();
  if (const Settings* current = s.current.load(std::memory_order_acquire)) return *current;
  kiv::MutexLock lock(s.mutex);
  if (s.current.load(std::memory_order_relaxed) == nullptr) {
    s.all.push_back(Load(DefaultRoot()));
    const char* device = std::getenv(kDeviceRootVariable);
    if (device != nullptr && *device == '/') {
      s.all.back()->kind = Kind::Terminal;
      fs::path folder = fs::path(device).lexically_normal();
      if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
      s.all.back()->deviceRoot = folder;
    }
    s.current.store(s.all.back().get(), std::memory_order_release);
  }
  return *s.current.load(std::memory_order_relaxed);
}

void Use(const std::filesystem::path& root) {
  {
    State& s = state();
    kiv::MutexLock lock(s.mutex);
    s.all.push_back(Load(root));
    s.current.store(s.all.back().get(), std::memory_order_release);
  }
  ResetCurrentDirectory();
}

std::filesystem::path RunDir() {
  const fs::path root = Current().root;
  const fs::path run = root / "run";
  std::error_code ec;
  fs::create_directories(root, ec);
  if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Sockets of the machine's programs live here: it must be our own folder and closed to others.
  struct stat st {};
  if (::lstat(run.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & 07777) != 0700 && ::chmod(run.c_str(), 0700) != 0) return {};
  return run;
}

std::filesystem::path DriveRoot(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  const Settings& settings = Current();
  if (auto it = settings.drives.find(letter); it != settings.drives.end()) return it->second;
  return settings.root / std::string(1, static_cast<char>(letter));
}

std::filesystem::path DeviceRoot() {
  const Settings& settings = Current();
  return settings.deviceRoot.empty() ? settings.root / "device" : settings.deviceRoot;
}

namespace {

// machine.ini's text as last read, kept while the file's status says it is unchanged. Programs
// ask for settings many times in a row (the menu's start asks for nine API sets), and a status
// call costs much less than a read. A write that keeps the size within the file system's
// timestamp tick would leave the status as it was, so the text is trusted only when it was
// read well after the file's last change.
struct SettingsFile {
  std::mutex lock;
  std::string path;
  struct stat status {};
  timespec readAt{};
  std::string text;
};

constexpr std::int64_t kTimestampSlackNs = 100'000'000;

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) && Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

std::string SettingsText(const fs::path& file) {
  static auto* cache = new SettingsFile;
  std::lock_guard guard(cache->lock);
  struct stat now {};
  if (::stat(file.c_str(), &now) != 0) return {};
  if (cache->path == file.native() && SameStatus(cache->status, now) &&
      Nanoseconds(now.st_mtim) + kTimestampSlackNs < Nanoseconds(cache->readAt) &&
      Nanoseconds(now.st_ctim) + kTimestampSlackNs < Nanoseconds(cache->readAt))
    return cache->text;
  timespec readAt{};
  ::clock_gettime(CLOCK_REALTIME, &readAt);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  struct stat after {};
  cache->path.clear();
  if (in && ::stat(file.c_str(), &after) == 0 && SameStatus(now, after)) {
    cache->path = file.native();
    cache->status = after;
    cache->readAt = readAt;
    cache->text = text.str();
  }
  return text.str();
}

}  // namespace

std::string ReadSetting(std::string_view wantedSection, std::string_view wantedKey) {
  std::istringstream in(SettingsText(Current().root / "machine.ini"));
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      section = Trim(text.substr(1, text.size() - 2));
      continue;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || !EqualsAsciiNoCase(section, wantedSection)) continue;
    if (EqualsAsciiNoCase(Trim(text.substr(0, eq)), wantedKey)) return std::string(Trim(text.substr(eq + 1)));
  }
  return {};
}

}  // namespace kiv::machine
