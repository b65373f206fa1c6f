// Records that cross the link library's boundary: the transfer status and error status of a
// port, file and disk information, a date and time, and the link notifications posted to the
// caller's window. Field widths are those the clients read.
#pragma once

#include <cstdint>

namespace kiv::zly {

// Return codes of every export.
inline constexpr std::int32_t ZLY_RET_OK = 0;
inline constexpr std::int32_t ZLY_RET_NG = -1;
inline constexpr std::int32_t ZLY_RET_DUP = -2;
inline constexpr std::int32_t ZLY_RET_PRM = -3;
inline constexpr std::int32_t ZLY_RET_TOUT = -4;

// Link notifications: wParam of the caller's message; lParam is the port (0: library-wide).
enum LinkEvent : std::uint32_t {
  ZLY_COMMAND_END = 0,
  ZLY_COMMAND_ERROR = 1,
  ZLY_STATUS_CHANGE1 = 2,
  ZLY_STATUS_CHANGE2 = 3,
  ZLY_INDICATION_END = 4,
  ZLY_OPEN_END = 5,
  ZLY_CLOSE_END = 6,
  ZLY_OPEN_ERROR = 7,
};

inline constexpr std::uint32_t kStatusNameSize = 260;

struct ZlyStatusRecord {
  std::uint32_t status = 0;  // 0 never set, ZLY_STS_RUNNING .. ZLY_STS_INDICATION_END
  std::uint32_t function = 0;
  char filename[kStatusNameSize] = {};
  std::uint32_t total_count = 0;
  std::uint32_t total_done = 0;
  std::uint32_t data_total = 0;
  std::uint32_t data_done = 0;
};

struct ZlyErrStatRecord {
  std::uint8_t side = 0;
  std::uint8_t command = 0;
  std::uint8_t category = 0;
  std::uint8_t detail = 0;
  char fName[32] = {};  // the failing system call, at most 31 characters
  std::uint32_t lastErr = 0;
};

// Attribute bits of ZlyFileInfo (not those of the frames).
inline constexpr std::uint8_t kInfoPlain = 0x01;
inline constexpr std::uint8_t kInfoHidden = 0x02;
inline constexpr std::uint8_t kInfoReadOnly = 0x04;
inline constexpr std::uint8_t kInfoSystem = 0x08;
inline constexpr std::uint8_t kInfoArchive = 0x10;

inline constexpr std::size_t kFileInfoEntries = 256;

struct ZlyFileInfo {
  char name[257] = {};
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint32_t year = 0;
  std::uint8_t second = 0;
  std::uint8_t minute = 0;
  std::uint8_t hour = 0;
  std::uint32_t size = 0;
  std::uint8_t attributes = 0;
};

struct ZlyDateTime {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint32_t year = 0;
  std::uint8_t second = 0;
  std::uint8_t minute = 0;
  std::uint8_t hour = 0;
};

struct ZlyDiskInfo {
  std::uint32_t capacity = 0;
  std::uint32_t free_space = 0;
  std::uint8_t condition = 0;  // 0 formatted, 1 not formatted, 2 no disk
};

}  // namespace kiv::zly
