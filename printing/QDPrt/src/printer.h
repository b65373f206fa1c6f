// The library's one printer object, its tuning table and the codes of the transport's results.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "qdprt/qdprt.h"

// Error codes of the library; printer statuses are built from their bases.
namespace qdprt {
inline constexpr win::DWORD kErrSettingsRejected = 0x80840004, kErrSettingsRefused = 0x80840005,
                            kErrInitFailed = 0x80840006, kErrNotInitialised = 0x80840007,
                            kErrConnectFailed = 0x80840008, kErrNoConnection = 0x80840009,
                            kErrConnectionLost = 0x8084000A, kErrSendFailed = 0x8084000B,
                            kErrShortSend = 0x8084000C, kErrReceiveTimeout = 0x8084000D,
                            kErrReceiveFailed = 0x8084000E, kErrShortReceive = 0x8084000F,
                            kErrDataFile = 0x80840010, kErrUnexpected = 0x80840011,
                            kErrFieldFileMissing = 0x80840012, kErrFieldFileOpen = 0x80840013,
                            kErrFieldFileRead = 0x80840014, kErrFieldFileSize = 0x80840015,
                            kErrLineTooLong = 0x80840016, kErrFamily1Unknown = 0x80841F00,
                            kErrFamily1Length = 0x80841F01, kErrFamily1Mode = 0x80841F02,
                            kErrFamily2Unknown = 0x80842F00, kErrPeelWait = 0x80842F02;

// Every code of the library but the printer statuses (status.h), for the message files.
inline constexpr std::array<win::DWORD, 27> kErrorCodes{
    kQdPrtErrNullPrinter, kQdPrtErrArgument,   kQdPrtErrAlreadyOpen, kErrSettingsRejected, kErrSettingsRefused,
    kErrInitFailed,       kErrNotInitialised,  kErrConnectFailed,    kErrNoConnection,     kErrConnectionLost,
    kErrSendFailed,       kErrShortSend,       kErrReceiveTimeout,   kErrReceiveFailed,    kErrShortReceive,
    kErrDataFile,         kErrUnexpected,      kErrFieldFileMissing, kErrFieldFileOpen,    kErrFieldFileRead,
    kErrFieldFileSize,    kErrLineTooLong,     kErrFamily1Unknown,   kErrFamily1Length,    kErrFamily1Mode,
    kErrFamily2Unknown,   kErrPeelWait};
}  // namespace qdprt

enum class Tune : std::size_t {
  OpenRetryCount, OpenRetrySleep, StartStatusRetryCount, StartStatusRetrySleep, AckSleep,
  EndStatusRetryCount, EndStatusRetrySleep, StartStatusRetryCount2, StartStatusRetrySleep2,
  EndStatusRetryCount2, EndStatusRetrySleep2, Count
};

struct QdPrtPrinter {
  std::int32_t port = 0;
  std::int32_t family = 0;
  std::int32_t deinitArgument = 0;
  std::FILE* dataFile = nullptr;
  bool inUse = false;
  bool connected = false;
  win::BYTE mode = 0;  // family 1 emulation mode index (0 or 4)
  bool failed = false;
  std::string dataPath;  // system code page
  win::WORD peelWaitTimeout = 10;
};

namespace qdprt {

struct TuningEntry {
  const char16_t* key;
  std::uint32_t defaultValue;
};
inline constexpr std::array<TuningEntry, static_cast<std::size_t>(Tune::Count)> kTuning{{
    {u"OPEN_RETRY_CNT", 5},
    {u"OPEN_RETRY_SLEEP", 2000},
    {u"START_STATUS_RETRY_CNT", 10},
    {u"START_STATUS_RETRY_SLEEP", 1000},
    {u"ACK_SLEEP", 100},
    {u"END_STATUS_RETRY_CNT", 999},
    {u"END_STATUS_RETRY_SLEEP", 500},
    {u"START_STATUS_RETRY_CNT_2", 6},
    {u"START_STATUS_RETRY_SLEEP_2", 300},
    {u"END_STATUS_RETRY_CNT_2", 999},
    {u"END_STATUS_RETRY_SLEEP_2", 500},
}};

QdPrtPrinter& Object();
std::uint32_t Tuning(Tune which);
void SetTuning(Tune which, std::uint32_t value);
char FormatSeparator();
void SetFormatSeparator(char separator);

// Records the code and gives the failure result.
win::BOOL Fail(win::DWORD code);

}  // namespace qdprt
