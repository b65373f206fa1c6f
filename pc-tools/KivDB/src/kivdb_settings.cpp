#include "kivdb/kivdb_settings.h"

#include <algorithm>

#include "platform/codepage/format.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/base/types.h"

namespace kiv::db {
namespace {

std::u16string ReadText(const std::u16string& ini, const char16_t* section, const char16_t* key,
                        const char16_t* fallback) {
  char16_t value[1024] = {};
  win::GetPrivateProfileString(section, key, fallback, value, 1024, ini.c_str());
  return value;
}

std::int32_t ReadInt(const std::u16string& ini, const char16_t* section, const char16_t* key, std::int32_t fallback) {
  return static_cast<std::int32_t>(win::GetPrivateProfileInt(section, key, fallback, ini.c_str()));
}

std::u16string InProgramFolder(const std::u16string& programFolder, const std::u16string& name) {
  if (name.empty()) return programFolder;
  char16_t joined[win::MAX_PATH] = {};
  if (win::PathCombine(joined, programFolder.c_str(), name.c_str()) == nullptr) return {};
  return joined;
}

}  // namespace

KivDBSettings ReadKivDBSettings(const std::u16string& iniPath, const std::u16string& programFolder) {
  KivDBSettings s;
  s.logPath = InProgramFolder(programFolder, ReadText(iniPath, u"LOG", u"PATH", u""));
  s.backupDays = ReadBackupDays(iniPath);
  s.count = ReadInt(iniPath, u"REALTIME", u"COUNT", s.count);
  ReadRealtimeSettings(iniPath, s);
  s.pcOut = ReadText(iniPath, u"PATH", u"PCOUT", u"..\\..\\WORK\\PCOUT");
  s.openCheck = ReadInt(iniPath, u"OUTPUT", u"OPENCHECK", 1);
  ReadRequestSettings(iniPath, programFolder, s);
  return s;
}

void ReadRequestSettings(const std::u16string& iniPath, const std::u16string& programFolder, KivDBSettings& s) {
  s.appendRoots.clear();
  for (int n = 1; n <= 99; ++n) {
    const std::u16string root = ReadText(iniPath, u"FILE_APPEND", kiv::text::Format(u"ROOT%02d", n).c_str(), u"");
    if (root.empty()) break;
    const std::u16string joined = InProgramFolder(programFolder, root);
    if (!joined.empty()) s.appendRoots.push_back(joined);
  }
  s.sqlAllow = ReadText(iniPath, u"SQL", u"ALLOW", u"");
}

void ReadRealtimeSettings(const std::u16string& iniPath, KivDBSettings& s) {
  s.realTime = ReadInt(iniPath, u"SERVER", u"REALTIME", 1);
  s.port = ReadInt(iniPath, u"REALTIME", u"PORT", s.port);
  s.bindAddress = ReadText(iniPath, u"REALTIME", u"BIND", u"");
  s.allow = ReadText(iniPath, u"REALTIME", u"ALLOW", u"");
  s.allowLoopback = ReadInt(iniPath, u"REALTIME", u"ALLOWLOOPBACK", 1);
  s.timeoutMs = ReadInt(iniPath, u"REALTIME", u"TIMEOUT", 10000);
  if (s.timeoutMs <= 0) s.timeoutMs = 10000;
  // A reply holds its terminator at least.
  s.replyBytes = std::max(ReadInt(iniPath, u"REALTIME", u"REPLYBYTES", 8192), 16);
}

std::int32_t ReadBackupDays(const std::u16string& iniPath) { return ReadInt(iniPath, u"LOG", u"BACKUPDAYS", 7); }

}  // namespace kiv::db
