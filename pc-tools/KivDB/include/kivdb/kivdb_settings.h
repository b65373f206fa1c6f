// KivDB.ini, the data server's settings beside the program: log folder and age, the request
// server (switch, port, backlog, bind address, allowed clients, time-out), the folders that
// file-append requests may write in and the statement kinds besides the four a request needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::db {

struct KivDBSettings {
  std::u16string logPath;          // [LOG] PATH, joined to the program folder
  std::int32_t backupDays = 7;     // [LOG] BACKUPDAYS
  std::int32_t realTime = 1;       // [SERVER] REALTIME
  std::int32_t port = 12345;       // [REALTIME] PORT
  std::int32_t count = 3;          // [REALTIME] COUNT (listen backlog)
  std::u16string bindAddress;      // [REALTIME] BIND: dotted IPv4, empty for every address
  std::u16string allow;            // [REALTIME] ALLOW: "a.b.c.d[/bits],..."; empty: the host's subnets
  std::int32_t allowLoopback = 1;  // [REALTIME] ALLOWLOOPBACK
  std::int32_t timeoutMs = 10000;  // [REALTIME] TIMEOUT: bound of reading a request and of each write
  std::int32_t replyBytes = 8192;  // [REALTIME] REPLYBYTES: what a terminal reads of a reply at most
  std::u16string pcOut;            // [PATH] PCOUT
  std::int32_t openCheck = 1;      // [OUTPUT] OPENCHECK
  std::vector<std::u16string> appendRoots;  // [FILE_APPEND] ROOT01, ROOT02, ... joined to the program folder
  std::u16string sqlAllow;         // [SQL] ALLOW: further statement kinds, e.g. "CREATE,DROP"
};

// Everything read at dialog start.
KivDBSettings ReadKivDBSettings(const std::u16string& iniPath, const std::u16string& programFolder);

// What every Start reads again: REALTIME (default 1) and PORT (default the port in use), and the
// request-server keys of this build beside them; COUNT keeps its start-up value.
void ReadRealtimeSettings(const std::u16string& iniPath, KivDBSettings& settings);

// What every Start reads again besides: the append folders and the statement kinds ([DBMAP] is
// read by LoadSourceMap).
void ReadRequestSettings(const std::u16string& iniPath, const std::u16string& programFolder, KivDBSettings& settings);

// [LOG] BACKUPDAYS, read again by the daily purge.
std::int32_t ReadBackupDays(const std::u16string& iniPath);

}  // namespace kiv::db
