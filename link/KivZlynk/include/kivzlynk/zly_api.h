// The link library's application interface: 28 functions with ANSI texts in the machine's code
// page. They check their arguments and the port's state, start the library's threads, and queue
// one-line transfer scripts for the port's session; outcomes arrive as notifications (the
// caller's message, wParam = event, lParam = port) and in the port's status and error records.
#pragma once

#include <cstdint>

#include "kivzlynk/zly_records.h"
#include "platform/base/types.h"

// Interface types.
inline constexpr std::uint8_t ZLY_IF_RS232C = 0;
inline constexpr std::uint8_t ZLY_IF_TCPIP = 2;
inline constexpr std::uint8_t ZLY_IF_TCPIP_NEW = 3;
inline constexpr std::uint8_t ZLY_IF_BSBB_IOBOX = 4;
inline constexpr std::uint8_t ZLY_IF_USB = 5;
inline constexpr std::uint8_t ZLY_IF_ALL = 6;

struct ZlyInitParams {
  std::uint8_t inter_face = 0;
  win::HWND hwnd = 0;          // 0: no notifications
  std::uint32_t message = 0;
  std::int32_t retcode = 0;
  std::uint32_t cmd_run_wait_tout = 0;  // seconds, 0..32767
  std::uint32_t cmd_req_wait_tout = 0;
  std::uint32_t retry_count = 0;
  std::uint32_t child_through = 0;      // 0 or 1
  std::uint32_t max_send_size = 2032;   // 1..2032
  char path[1024] = {};                 // the work folder
};

struct ZlyRs232cParams {
  std::uint32_t port = 1;  // COM1..127
  std::uint32_t baud = 9;  // codes 0..9
  std::uint32_t parity = 0;
  std::uint32_t stop = 0;
  std::uint32_t data = 3;
};

struct ZlyDeviceInfo {
  std::uint8_t if_status = 0;  // 0 RS-232C, 2 TCP, 3 IrDA, 4 USB
  char ipaddr[19] = {};
  std::uint32_t port_no = 0;
  char device_name[24] = {};
};

using ZlyIpEntry = char[16];
using ZlyDeviceEntry = char[22];

extern "C" {

std::int32_t ZLYInit(const ZlyInitParams* params, const ZlyRs232cParams* rs232c, std::uint32_t TcpipMaxIo,
                     std::uint32_t TcpipPortNo, const ZlyIpEntry* UseIpTable, std::uint32_t MaxDevice,
                     std::uint32_t SessionWaitTime, std::uint32_t MultipleWaitTime, std::uint32_t ChainReset,
                     const ZlyDeviceEntry* UseDeviceTable, std::uint32_t ConnectTimeout);
std::int32_t ZLYDeInit();
// The folders a terminal may name in its requests (';'-separated ANSI Windows paths): those it
// may write to and read from (empty: the work folder), those it may only read from (its
// requests for PC files and their descriptions), and those it never reaches below either (the
// client's own folder); taken by the next ZLYInit, which also sweeps the transfer spools a
// killed program left in the writable ones. The registry value ZLYTerminalRoot, when set,
// replaces the writable roots.
std::int32_t ZLYSetTerminalFolders(const char* roots, const char* readRoots, const char* keepOut);
std::int32_t ZLYOpen(std::uint32_t port);
std::int32_t ZLYClose(std::uint32_t port);
std::int32_t ZLYReadErrStat(std::uint32_t port, kiv::zly::ZlyErrStatRecord* out);
std::int32_t ZLYReadStatus(std::uint32_t port, kiv::zly::ZlyStatusRecord* out);
std::int32_t ZLYServerMode(std::uint32_t port);
std::int32_t ZLYDataSend(std::uint32_t port, const char* cParam, const std::uint8_t* data, std::uint32_t len,
                         std::uint8_t eot, std::uint8_t pCode, std::uint8_t sCmd, std::uint32_t tLen,
                         std::uint8_t pType, std::uint32_t timeout);
std::int32_t ZLYDataRecvEnd(std::uint32_t port, char* cParam, std::uint8_t* data, std::uint32_t* len,
                            std::uint8_t* eot, std::uint8_t* pCode, std::uint8_t* sCmd, std::uint32_t* tLen,
                            std::uint8_t* pType);
std::int32_t ZLYGetDeviceInfo(std::uint32_t port, ZlyDeviceInfo* out);
std::int32_t ZLYGetOperationMode(std::uint32_t port, std::uint8_t* mode);
std::int32_t ZLYSetRetryTimeout(std::uint32_t port, std::uint32_t retry_count, std::uint32_t cmd_run_wait_tout,
                                std::uint32_t cmd_req_wait_tout);

// Command setters: each queues one line for the port's session (a line not yet taken is
// replaced by the next).
std::int32_t ZLYSetScript(std::uint32_t port, const char* file);
std::int32_t ZLYFileSend(std::uint32_t port, std::uint32_t flags, const char* pcPath, const char* termPath);
std::int32_t ZLYFileAppendSend(std::uint32_t port, const char* pcPath, const char* termPath);
std::int32_t ZLYFileRecv(std::uint32_t port, std::uint32_t flags, const char* termPath, const char* pcPath);
std::int32_t ZLYFileAppendRecv(std::uint32_t port, const char* termPath, const char* pcPath);
std::int32_t ZLYFileDelete(std::uint32_t port, std::uint32_t flags, const char* termPath);
std::int32_t ZLYFileMove(std::uint32_t port, const char* from, const char* to);
std::int32_t ZLYGetFileInfo(std::uint32_t port, const char* pattern, kiv::zly::ZlyFileInfo* list);
std::int32_t ZLYSetFileInfo(std::uint32_t port, const kiv::zly::ZlyFileInfo* info);
std::int32_t ZLYBuzzer(std::uint32_t port);
std::int32_t ZLYDispStr(std::uint32_t port, const char* text);
std::int32_t ZLYSetDateTime(std::uint32_t port, const kiv::zly::ZlyDateTime* dt);
std::int32_t ZLYGetDiskInfo(std::uint32_t port, std::uint8_t drive, kiv::zly::ZlyDiskInfo* info);
std::int32_t ZLYEndSession(std::uint32_t port, const char* text);
std::int32_t ZLYExec(std::uint32_t port, const char* command, const char* args);
std::int32_t ZLYFormat(std::uint32_t port, std::uint8_t drive);

}  // extern "C"
