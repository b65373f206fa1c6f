// The command setters: each checks its arguments and queues one line, "/1" and a transfer
// script command, for the port's session. Names and texts go in double quotes, and a value
// holding a quote, a slash, a carriage return or a line feed is refused, so that no value can
// end its command and queue another; a line that does not fit the buffer is refused.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"

namespace kiv::zly {
namespace {

bool InRange(std::uint32_t v, std::uint32_t low, std::uint32_t high) { return v >= low && v <= high; }

// A value that may stand inside a quoted name or text of a command line.
bool Quotable(const char* s) { return s != nullptr && std::strpbrk(s, "\"/\r\n") == nullptr; }

bool NameOk(const char* s, std::size_t below = 0) {
  return Quotable(s) && *s != '\0' && (below == 0 || std::strlen(s) < below);
}

std::string Quoted(const char* s) { return "\"" + std::string(s) + "\""; }

std::int32_t Queue(std::uint32_t port, const std::string& line) {
  Library& lib = Library::Get();
  return lib.Port(static_cast<int>(port)).state.command.Store(line) ? ZLY_RET_OK : ZLY_RET_PRM;
}

std::string TransferFlags(std::uint32_t flags) {
  std::string letters;
  if (flags & 0x02) letters += 'O';
  if (flags & 0x04) letters += 'R';
  if (flags & 0x08) letters += 'U';
  return letters;
}

bool DriveOk(std::uint8_t drive) { return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'); }

bool DateTimeOk(std::uint8_t day, std::uint8_t month, std::uint32_t year, std::uint8_t second, std::uint8_t minute,
                std::uint8_t hour) {
  return InRange(day, 1, 31) && InRange(month, 1, 12) && InRange(year, 1980, 2079) && second <= 59 && minute <= 59 &&
         hour <= 23;
}

std::string DateTimeText(std::uint32_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                         std::uint8_t minute, std::uint8_t second) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
  return text;
}

std::int32_t Check(std::uint32_t port) { return Library::Get().CheckPort(port, true, true); }

}  // namespace
}  // namespace kiv::zly

namespace zly = kiv::zly;

extern "C" {

std::int32_t ZLYSetScript(std::uint32_t port, const char* file) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(file, 257)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/E " + zly::Quoted(file));
}

std::int32_t ZLYFileSend(std::uint32_t port, std::uint32_t flags, const char* pcPath, const char* termPath) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(pcPath) || !zly::NameOk(termPath, 257) || !zly::InRange(flags & 0xFF, 1, 15)) {
    return zly::ZLY_RET_PRM;
  }
  return zly::Queue(port, "/1/S" + zly::TransferFlags(flags) + " " + zly::Quoted(pcPath) + " " + zly::Quoted(termPath));
}

std::int32_t ZLYFileAppendSend(std::uint32_t port, const char* pcPath, const char* termPath) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(pcPath, 257) || !zly::NameOk(termPath, 257)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/AS " + zly::Quoted(pcPath) + " " + zly::Quoted(termPath));
}

std::int32_t ZLYFileRecv(std::uint32_t port, std::uint32_t flags, const char* termPath, const char* pcPath) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(termPath) || !zly::NameOk(pcPath, 257) || !zly::InRange(flags & 0xFF, 1, 15)) {
    return zly::ZLY_RET_PRM;
  }
  return zly::Queue(port, "/1/R" + zly::TransferFlags(flags) + " " + zly::Quoted(termPath) + " " + zly::Quoted(pcPath));
}

std::int32_t ZLYFileAppendRecv(std::uint32_t port, const char* termPath, const char* pcPath) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(termPath, 257) || !zly::NameOk(pcPath, 257)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/AR " + zly::Quoted(termPath) + " " + zly::Quoted(pcPath));
}

std::int32_t ZLYFileDelete(std::uint32_t port, std::uint32_t flags, const char* termPath) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(termPath) || !zly::InRange(flags & 0xFF, 1, 7)) return zly::ZLY_RET_PRM;
  std::string letters;
  if (flags & 0x02) letters += 'O';
  if (flags & 0x04) letters += 'R';
  return zly::Queue(port, "/1/D" + letters + " " + zly::Quoted(termPath));
}

std::int32_t ZLYFileMove(std::uint32_t port, const char* from, const char* to) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(from, 257) || !zly::NameOk(to, 257)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/N " + zly::Quoted(from) + " " + zly::Quoted(to));
}

std::int32_t ZLYGetFileInfo(std::uint32_t port, const char* pattern, kiv::zly::ZlyFileInfo* list) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(pattern, 257) || list == nullptr) return zly::ZLY_RET_PRM;
  zly::PortState& s = zly::Library::Get().Port(static_cast<int>(port)).state;
  {
    kiv::MutexLock lock(s.recordsMutex);
    for (std::size_t i = 0; i < zly::kFileInfoEntries; ++i) {
      const std::uint8_t attributes = list[i].attributes;
      list[i] = zly::ZlyFileInfo{};
      list[i].attributes = attributes;
    }
    s.fileTargets = list;
  }
  return zly::Queue(port, "/1/I " + zly::Quoted(pattern));
}

std::int32_t ZLYSetFileInfo(std::uint32_t port, const kiv::zly::ZlyFileInfo* info) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (info == nullptr) return zly::ZLY_RET_PRM;
  const std::size_t nameLength = strnlen(info->name, sizeof info->name);
  if (nameLength == 0 || nameLength >= 257 || !zly::Quotable(info->name) ||
      !zly::DateTimeOk(info->day, info->month, info->year, info->second, info->minute, info->hour) ||
      info->attributes == 0 || info->attributes > 0x1F) {
    return zly::ZLY_RET_PRM;
  }
  std::string letters;
  if (info->attributes & zly::kInfoHidden) letters += 'H';
  if (info->attributes & zly::kInfoReadOnly) letters += 'R';
  if (info->attributes & zly::kInfoArchive) letters += 'A';
  if (info->attributes & zly::kInfoSystem) letters += 'S';
  char size[16];
  std::snprintf(size, sizeof size, "%d", static_cast<int>(info->size));
  return zly::Queue(port, "/1/X" + letters + " " + zly::Quoted(info->name) + " " + size + " " +
                              zly::DateTimeText(info->year, info->month, info->day, info->hour, info->minute,
                                                info->second));
}

std::int32_t ZLYBuzzer(std::uint32_t port) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  return zly::Queue(port, "/1/B ");
}

std::int32_t ZLYDispStr(std::uint32_t port, const char* text) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(text)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/P " + zly::Quoted(text));
}

std::int32_t ZLYSetDateTime(std::uint32_t port, const kiv::zly::ZlyDateTime* dt) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (dt == nullptr) return zly::Queue(port, "/1/T  ");
  if (!zly::DateTimeOk(dt->day, dt->month, dt->year, dt->second, dt->minute, dt->hour)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, "/1/T " + zly::DateTimeText(dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second));
}

std::int32_t ZLYGetDiskInfo(std::uint32_t port, std::uint8_t drive, kiv::zly::ZlyDiskInfo* info) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::DriveOk(drive) || info == nullptr) return zly::ZLY_RET_PRM;
  zly::PortState& s = zly::Library::Get().Port(static_cast<int>(port)).state;
  {
    kiv::MutexLock lock(s.recordsMutex);
    *info = zly::ZlyDiskInfo{};
    s.diskTarget = info;
  }
  return zly::Queue(port, std::string("/1/I ") + static_cast<char>(drive) + ":");
}

std::int32_t ZLYEndSession(std::uint32_t port, const char* text) {
  zly::Library& lib = zly::Library::Get();
  if (const std::int32_t r = lib.CheckPort(port, true, true); r != 0) return r;
  if (lib.Port(static_cast<int>(port)).state.Status() != zly::ZLY_STS_END) return zly::ZLY_RET_NG;
  // The end code is a number: nothing else may follow the end command.
  if (text != nullptr && std::strspn(text, "0123456789") != std::strlen(text)) return zly::ZLY_RET_PRM;
  win::Sleep(100);
  return zly::Queue(port, std::string("/1// ") + (text == nullptr ? "" : text));
}

std::int32_t ZLYExec(std::uint32_t port, const char* command, const char* args) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::NameOk(command, 257)) return zly::ZLY_RET_PRM;
  // The command line runs to the end of the line; a final slash would turn into an end command.
  const bool withArgs = args != nullptr && *args != '\0';
  if (withArgs && (std::strpbrk(args, "\r\n") != nullptr || args[std::strlen(args) - 1] == '/')) {
    return zly::ZLY_RET_PRM;
  }
  return zly::Queue(port, "/1/C " + zly::Quoted(command) + " " + (withArgs ? args : ""));
}

std::int32_t ZLYFormat(std::uint32_t port, std::uint8_t drive) {
  if (const std::int32_t r = zly::Check(port); r != 0) return r;
  if (!zly::DriveOk(drive)) return zly::ZLY_RET_PRM;
  return zly::Queue(port, std::string("/1/F ") + static_cast<char>(drive) + ":");
}

}  // extern "C"
