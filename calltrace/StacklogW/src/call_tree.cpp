#include "call_tree.h"

#include <filesystem>

#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"
#include "platform/process/thread.h"
#include "platform/codepage/format.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"

extern "C" int g_bStacklog;

namespace kiv::calltrace {
namespace {

// Texts are formatted in buffers of this many units; longer texts are cut.
constexpr std::size_t kTextLimit = 1024;

std::u16string FormatText(const char16_t* format, va_list args) {
  if (format == nullptr) return {};
  char16_t buffer[kTextLimit];
  va_list copy;
  va_copy(copy, args);
  kiv::text::FormatIntoV(buffer, kTextLimit, format, copy);
  va_end(copy);
  return buffer;
}

std::u16string_view FilePart(std::u16string_view path) {
  auto slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string ExecutableName() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return kiv::text::Utf8ToUtf16(exe.stem().string());
}

// Logging never changes what the caller sees as the last error.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved_(win::GetLastError()) {}
  ~LastErrorKeeper() { win::SetLastError(saved_); }

 private:
  win::DWORD saved_;
};

}  // namespace

namespace {
// Made at load and freed at unload: the library's own destructor runs after the host program's
// static destructors, which may still trace.
CallTree* g_tree = nullptr;
}  // namespace

CallTree& CallTree::Instance() {
  if (g_tree == nullptr) g_tree = new CallTree;
  return *g_tree;
}

void CallTree::Destroy() {
  delete g_tree;
  g_tree = nullptr;
}

void CallTree::Load(const std::filesystem::path& libraryFolder) {
  std::lock_guard lock(mutex_);
  g_bStacklog = folder_.Exists() ? 1 : 0;
  settings_ = ReadSettings(libraryFolder / "Stacklog.ini");
  if (settings_.logout) g_bStacklog = *settings_.logout;

  std::u16string exe = ExecutableName();
  std::u16string threadId = kiv::text::Format(u"%08X", win::GetCurrentThreadId());
  std::u16string path;
  if (exe.empty())
    path = settings_.threadIdInFileName ? kiv::text::Format(u"%s\\Stacklog_%s.log", u"C:\\Temp", threadId.c_str())
                                        : kiv::text::Format(u"%s\\Stacklog.log", u"C:\\Temp");
  else
    path = settings_.threadIdInFileName
               ? kiv::text::Format(u"%s\\Stacklog_%s_%s.log", u"C:\\Temp", exe.c_str(), threadId.c_str())
               : kiv::text::Format(u"%s\\Stacklog_%s.log", u"C:\\Temp", exe.c_str());
  file_.SetPath(path);
  file_.SetMode(u'A');
  if (settings_.flushMode == u'B') {
    file_.SetMode(u'B');
    file_.StartKeptOpen();
  } else {
    file_.SetMode(settings_.flushMode);
  }
}

void CallTree::Unload() {
  std::lock_guard lock(mutex_);
  file_.Close();
}

void CallTree::FlushKeptOpen() {
  std::lock_guard lock(mutex_);
  file_.Flush();
}

bool CallTree::Passes(const char16_t* sourceFile) const {
  if (sourceFile == nullptr) return true;
  std::u16string_view name = FilePart(sourceFile);
  if (name.empty()) return true;
  std::int32_t hash = SourceNameHash(name);
  if (settings_.untraced.Contains(hash)) return false;
  return settings_.traced.Empty() || settings_.traced.Contains(hash);
}

void CallTree::WritePiece(const char16_t* sourceFile, std::u16string_view text) {
  if (!Passes(sourceFile)) return;
  LastErrorKeeper keep;
  file_.Write(text);
}

std::u16string CallTree::TimeStamp() {
  std::uint32_t now = win::GetTickCount();
  if (!timeBaseSet_) {
    timeBase_ = now;
    timeBaseSet_ = true;
  }
  win::SYSTEMTIME t;
  win::GetLocalTime(&t);
  return kiv::text::Format(u"%10u:%02d:%02d:%02d.%03d", now - timeBase_, t.wHour, t.wMinute, t.wSecond,
                           t.wMilliseconds);
}

std::u16string CallTree::Marker(unsigned line, const char16_t* sourceFile) const {
  return kiv::text::Format(u"x(Line=%d:%s)", line, sourceFile != nullptr ? sourceFile : u"");
}

void CallTree::Enter(const char16_t* sourceFile, unsigned line, const void* object, const char16_t* function,
                     const char16_t* format, va_list args) {
  std::lock_guard lock(mutex_);
  if (!folder_.Exists()) return;
  std::u16string shown = prefix_.size() < 2 ? Marker(line, sourceFile) : prefix_.substr(0, prefix_.size() - 2) + u"->";
  const char16_t* name = function != nullptr ? function : u"";
  std::u16string text =
      object != nullptr
          ? kiv::text::Format(u"\r\n[%s] %s[0x%08x]%s( ", TimeStamp().c_str(), shown.c_str(),
                              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object)), name)
          : kiv::text::Format(u"\r\n[%s] %s%s( ", TimeStamp().c_str(), shown.c_str(), name);
  text += FormatText(format, args);
  text += u")";
  WritePiece(sourceFile, text);
  prefix_.insert(0, u"| ");
  lastWasEntry_ = true;
}

void CallTree::Exit(const char16_t* sourceFile, unsigned line, const char16_t* format, va_list args) {
  std::lock_guard lock(mutex_);
  if (!folder_.Exists()) return;
  prefix_.erase(0, std::min<std::size_t>(2, prefix_.size()));
  std::u16string text;
  if (lastWasEntry_) {
    text = u" = ";
  } else {
    std::u16string shown = prefix_.size() < 2 ? Marker(line, sourceFile) : prefix_.substr(0, prefix_.size() - 2) + u"-";
    text = kiv::text::Format(u"\r\n[%s] %s= ", TimeStamp().c_str(), shown.c_str());
  }
  text += FormatText(format, args);
  WritePiece(sourceFile, text);
  if (!endMessage_.empty()) {
    WritePiece(sourceFile, endMessage_);
    endMessage_.clear();
  }
  lastWasEntry_ = false;
}

void CallTree::Print(const char16_t* sourceFile, const char16_t* format, va_list args) {
  std::lock_guard lock(mutex_);
  WritePiece(sourceFile, FormatText(format, args));
}

void CallTree::SetEndMessage(const char16_t* format, va_list args) {
  std::lock_guard lock(mutex_);
  endMessage_ = FormatText(format, args);
}

void CallTree::Reset() {
  std::lock_guard lock(mutex_);
  prefix_ = u"->";
  lastWasEntry_ = false;
  file_.ResetHeader();
}

void CallTree::SetFileName(const char16_t* path) {
  std::lock_guard lock(mutex_);
  std::u16string_view p = path != nullptr ? path : u"";
  file_.SetPath(p.substr(0, std::min<std::size_t>(p.size(), win::MAX_PATH - 1)));
}

void CallTree::SetFlushMode(char16_t mode) {
  std::lock_guard lock(mutex_);
  file_.SetMode(mode);
}

}  // namespace kiv::calltrace
