// QDPrt, the terminal's printer library: one printer at a time, two printer families (family 1:
// ESC commands with an emulation mode; family 2: ENQ status requests and STX/ETX jobs), over the
// mobile printer transport prnlib. Failing exports record their code with QDError_SetError
// (QDCmn); results are 1 for success and 0 for failure unless stated.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

struct QdPrtIrdaParams {
  std::int32_t openTimeout, receiveTimeout;  // s
};
struct QdPrtBtParams {
  std::int32_t inquiryTimeout, receiveTimeout;  // s
  char16_t address[18];                         // XX:XX:XX:XX:XX:XX
  std::int32_t usePassKey;
  char16_t passKey[18];  // at most 16 used
  std::int32_t authentication, encryption;
  std::int32_t reserved[2];  // copied to the transport, not used
};
struct QdPrtWlanParams {
  std::int32_t receiveTimeout;  // s
  char16_t address[16];         // dotted quad
  std::int32_t port;
};
static_assert(sizeof(QdPrtBtParams) == 100 && sizeof(QdPrtWlanParams) == 40 && sizeof(QdPrtIrdaParams) == 8);

struct QdPrtField {
  const char16_t* name;
  const char16_t* value;
};

struct QdPrtPrinter;  // the library's one printer object

inline constexpr win::DWORD kQdPrtErrNullPrinter = 0x80840001, kQdPrtErrArgument = 0x80840002,
                            kQdPrtErrAlreadyOpen = 0x80840003;

extern "C" {

// port 1 IrDA, 2 Bluetooth, 3 WLAN; family 1 or 2; params: the record of the port, or null to
// keep the transport's settings. While a printer is open, another open fails with
// kQdPrtErrAlreadyOpen and leaves it open.
QdPrtPrinter* QDPrt_Open(int port, int family, const void* params);
win::BOOL QDPrt_Close(QdPrtPrinter* printer);
win::BOOL QDPrt_SetProperty(QdPrtPrinter* printer, const char16_t* key, const char16_t* value);
// mode 0: "TPCL-LE", 1: "TPCL-LE1".
win::BOOL QDPrt_SetMode(QdPrtPrinter* printer, int mode);
int QDPrt_SaveLog();
// Sends the print data file with its field references substituted (separator: one or two
// characters, null or empty for none).
win::BOOL QDPrt_Print(QdPrtPrinter* printer, const char16_t* path, const QdPrtField* fields, const char16_t* separator);
// Family 2: count copies of the pair path1, path2, each file once the printer is ready again
// (waiting for the printed label to be taken at most PEELWAIT_TIMEOUT seconds). Family 1, or a
// single path: that file once.
win::BOOL QDPrt_Print2(QdPrtPrinter* printer, const char16_t* path1, const char16_t* path2, int count,
                       const QdPrtField* fields, const char16_t* separator);
// 0 or an error code (returned, not recorded); text holds at least 10 characters. An 'r' in
// options reads the family 1 printer's answer without sending the request.
win::DWORD QDPrt_GetStatusString(QdPrtPrinter* printer, char16_t* text, const char16_t* options);

}  // extern "C"
