// Link error codes: every step of a session ends with 0 or the row number of ZlyErrorTable,
// whose category and detail bytes are what travels in E frames and lands in the port's error
// status record.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::zly {

// Rows named by the code that produces them. The table holds every row.
enum LinkError : int {
  kNormalEnding = 0,
  kBreakKeyInterrupt = 29,
  kUndefineFunctionCode = 30,
  kUndefineSubFunctionCode = 31,
  kNotExecuteCommand = 32,
  kCheckSumError = 33,
  kCommandSequenceError = 34,
  kSequenceNumberError = 35,
  kOtherProtocolError = 36,
  kParameterError = 37,
  kTimeoutError = 38,
  kDataLengthError = 39,
  kProtocolVersionDifferenceError = 40,
  kMemoryAllocationError = 41,
  kFileSizeError = 42,
  kDateError = 43,
  kTimeError = 44,
  kOverwriteOptionError = 46,
  kEofFlagError = 47,
  kFileNotFound = 48,
  kPathNotFound = 49,
  kNotSameDisk = 53,
  kFileNothing = 54,
  kDataError = 58,
  kSeekError = 59,
  kWriteError = 62,
  kReadError = 63,
  kUnknownError = 64,
  kReadOnlyFileAccessError = 70,
  kCommunicationError = 71,
  kEndIndicationFromHt = 72,
  kPcSendsEndIndication = 73,
  kSpawnError = 74,
  kCommandTimeoutError = 75,
  kOptionError = 77,
  kStartupError = 78,
  kOpenError = 79,
  kListenError = 80,
  kAcceptError = 81,
  kNoiseError = 86,
  kScriptFileTooBig = 97,
  kChildProcessError1 = 98,
  kChildProcessError10 = 107,
  kFileBeingAccessed = 108,
  kConnectError = 114,
};

struct ErrorRow {
  std::uint8_t category;
  std::uint8_t detail;
  std::string_view name;  // ANSI; the stored field is 40 bytes, NUL-padded
};

inline constexpr int kErrorTableRows = 115;

// Row of a code 0..114; codes outside the table give the "Unknown Error" row.
const ErrorRow& ErrorTableRow(int code);

// What a received E frame means (MapPeerError without its effects on the port): the link
// error code, and whether it was the terminal's normal end of the session (category 0,
// detail 0), on which the session reports the indication end instead of an error.
struct PeerError {
  int code = kUnknownError;
  bool normalEnd = false;
};
PeerError MapPeerError(std::uint8_t category, std::uint8_t detail);

// The two bytes the PC sends in its E frame for a code. Child-process codes 98..107 carry
// retcode + (code - 98) so that an application can choose their numbering.
struct ErrorBytes {
  std::uint8_t detail;
  std::uint8_t category;
};
ErrorBytes ErrorFrameBytes(int code, std::int32_t retcode);

}  // namespace kiv::zly
