// prnlib, the terminal's mobile printer transport: one byte-stream connection to one printer
// over IrDA, Bluetooth (a serial port bound to the printer) or WLAN (TCP), with per-transport
// settings, registry tuning, CRC-16/ARC and a trace ring that can be saved to a file.
//
// Results: 0 success; -1 failure; -2 invalid argument; -3 not initialised (open); -4 not
// initialised or not open; -5 transfer broken by a resume from suspend; -6 receive time-out.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

inline constexpr int kPrnOk = 0, kPrnFailed = -1, kPrnInvalid = -2, kPrnNotInitialised = -3,
                     kPrnNotOpen = -4, kPrnResumed = -5, kPrnTimeout = -6;
inline constexpr int kPrnIrDA = 1, kPrnBluetooth = 2, kPrnWLAN = 3;

struct PrnIrdaSettings {
  std::int32_t openTimeout;     // s, at most 60
  std::int32_t receiveTimeout;  // s, at most 30
};

// The layout of the printer library's Bluetooth parameters up to the encryption flag.
struct PrnBluetoothSettings {
  std::int32_t inquiryTimeout;  // s, at most 60
  std::int32_t receiveTimeout;  // s, at most 30
  char16_t address[18];         // XX:XX:XX:XX:XX:XX, stored in capitals
  std::int32_t usePassKey;
  char16_t passKey[18];  // at most 16 used
  std::int32_t authentication;
  std::int32_t encryption;
};

struct PrnWlanSettings {
  std::int32_t receiveTimeout;  // s, at most 30
  char16_t address[16];         // dotted quad, stored without leading zeros
  std::int32_t port;            // at most 65535
};
static_assert(sizeof(PrnWlanSettings) == 40);
static_assert(sizeof(PrnIrdaSettings) == 8);

extern "C" {

int PRNInit(int transport, int family);
int PRNDeinit(int endTransport);
int PRNOpen();
int PRNClose();
int PRNSend(const win::BYTE* bytes, int count, int* sent);
int PRNReceive(win::BYTE* buffer, int count, int* received);
win::WORD PRNCalcCRC16(win::WORD crc, const win::BYTE* bytes, int count);

int PRNSetIrDA(const PrnIrdaSettings* settings);
int PRNGetIrDA(PrnIrdaSettings* settings);
int PRNSetBluetooth(const PrnBluetoothSettings* settings);
int PRNGetBluetooth(PrnBluetoothSettings* settings);
int PRNSetWLAN(const PrnWlanSettings* settings);
int PRNGetWLAN(PrnWlanSettings* settings);

int PRNSaveLogData(const char16_t* path);

}  // extern "C"
