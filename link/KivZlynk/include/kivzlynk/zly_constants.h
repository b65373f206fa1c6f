// Codes that cross the library boundary in the status and error records of a port: transfer
// status, error side, function codes and command codes. Clients compare against these numbers.
#pragma once

#include <cstdint>

namespace kiv::zly {

// ZlyStatusRecord::status
inline constexpr std::uint32_t ZLY_STS_RUNNING = 1;
inline constexpr std::uint32_t ZLY_STS_END = 2;
inline constexpr std::uint32_t ZLY_STS_ERROR = 3;
inline constexpr std::uint32_t ZLY_STS_INDICATION_END = 4;

// ZlyErrStatRecord::side
inline constexpr std::uint8_t ZLY_SIDE_PC = 1;
inline constexpr std::uint8_t ZLY_SIDE_HT = 2;

// ZlyStatusRecord::function
inline constexpr std::uint32_t ZLY_NON_EXEC = 0;
inline constexpr std::uint32_t ZLY_FILESEND_EXEC = 1;
inline constexpr std::uint32_t ZLY_FILERECV_EXEC = 2;
inline constexpr std::uint32_t ZLY_FILEADDSEND_EXEC = 3;
inline constexpr std::uint32_t ZLY_FILEADDRECV_EXEC = 4;
inline constexpr std::uint32_t ZLY_DATASEND_EXEC = 5;
inline constexpr std::uint32_t ZLY_DATARECV_EXEC = 6;
inline constexpr std::uint32_t ZLY_DELETE_EXEC = 7;
inline constexpr std::uint32_t ZLY_DELETE_RECV = 8;
inline constexpr std::uint32_t ZLY_MOVE_EXEC = 9;
inline constexpr std::uint32_t ZLY_MOVE_RECV = 10;
inline constexpr std::uint32_t ZLY_GETFILEINFO_EXEC = 11;
inline constexpr std::uint32_t ZLY_GETFILEINFO_RECV = 12;
inline constexpr std::uint32_t ZLY_SETFILEINFO_EXEC = 13;
inline constexpr std::uint32_t ZLY_BUZZER_EXEC = 14;
inline constexpr std::uint32_t ZLY_DISPSTR_EXEC = 15;
inline constexpr std::uint32_t ZLY_DATETIME_EXEC = 16;
inline constexpr std::uint32_t ZLY_TIME_SEND_RECV = 17;  // unnamed in the interface: the terminal asked for the PC's clock
inline constexpr std::uint32_t ZLY_GETDISKINFO_EXEC = 18;
inline constexpr std::uint32_t ZLY_CHILD_EXEC = 19;
// Steps of our own script commands /K and /Q. Neither may read as ZLY_NON_EXEC: a client takes
// a command end with that code for the end of its script.
inline constexpr std::uint32_t ZLY_MAKEDIR_EXEC = 20;
inline constexpr std::uint32_t ZLY_TERMFUNC_EXEC = 21;

// ZlyErrStatRecord::command
inline constexpr std::uint8_t ZLY_CMD_NON = 1;
inline constexpr std::uint8_t ZLY_CMD_FILE_TINFO = 2;
inline constexpr std::uint8_t ZLY_CMD_FILE_TREQ = 3;
inline constexpr std::uint8_t ZLY_CMD_FILE_SDATA = 4;
inline constexpr std::uint8_t ZLY_CMD_FILE_RDATA = 5;
inline constexpr std::uint8_t ZLY_CMD_DATA_SDATA = 6;
inline constexpr std::uint8_t ZLY_CMD_DATA_RDATA = 7;
inline constexpr std::uint8_t ZLY_CMD_FILE_ADD = 8;
inline constexpr std::uint8_t ZLY_CMD_FILE_DEL = 9;
inline constexpr std::uint8_t ZLY_CMD_FILE_MOV = 10;
inline constexpr std::uint8_t ZLY_CMD_FILE_INFO_SET = 11;
inline constexpr std::uint8_t ZLY_CMD_FILE_INFO_GET = 12;
inline constexpr std::uint8_t ZLY_CMD_FILE_INFO_SEND = 13;
inline constexpr std::uint8_t ZLY_CMD_DISK_INFO_GET = 14;
inline constexpr std::uint8_t ZLY_CMD_MAKE_DIR = 15;
inline constexpr std::uint8_t ZLY_CMD_TIME_SET = 16;
inline constexpr std::uint8_t ZLY_CMD_TIME_SEND = 17;
inline constexpr std::uint8_t ZLY_CMD_DISP = 18;
inline constexpr std::uint8_t ZLY_CMD_BEEP = 19;
inline constexpr std::uint8_t ZLY_CMD_CHILD = 20;
inline constexpr std::uint8_t ZLY_CMD_END = 21;
inline constexpr std::uint8_t ZLY_CMD_TERM_FUNC = 22;  // a terminal function (/Q)

}  // namespace kiv::zly
