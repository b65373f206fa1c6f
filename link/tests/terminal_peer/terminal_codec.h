// The terminal's side of the link protocol, for tests: frames as the terminal's link program
// writes and reads them. Written from the protocol description on its own, sharing no code
// with the library's codec, so that a misreading of the format shows up as a disagreement.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace termpeer {

using Bytes = std::vector<std::uint8_t>;

// One frame: side 1 for commands and data, 0 for short replies.
struct Frame {
  std::uint8_t side = 1;
  char cmd = 0;
  std::uint8_t sub = 0;
  Bytes data;
};

// Header, data and the 16-bit check that makes the byte sum of the whole frame 0.
Bytes Encode(const Frame& f);
// The same with a check that is off by delta (to provoke check errors).
Bytes EncodeWithCheckError(const Frame& f, int delta);

// Cuts frames out of a byte stream. Noise before a header byte 0x00/0x01 is skipped.
class Deframer {
 public:
  void Push(std::span<const std::uint8_t> bytes);
  // The next complete frame; badCheck reports a frame whose check did not add up.
  std::optional<Frame> Next(bool* badCheck = nullptr);
  std::size_t Pending() const { return buf_.size() - start_; }

 private:
  Bytes buf_;
  std::size_t start_ = 0;  // bytes before it are consumed
};

struct Date {
  int day = 0, month = 0, year = 0;
  bool operator==(const Date&) const = default;
};
struct Clock {
  int hour = 0, minute = 0, second = 0;
  bool operator==(const Clock&) const = default;
};

// The file-header layout: size, date, time, attributes, name.
struct FileHead {
  std::uint32_t size = 0;
  Date date;
  Clock time;
  std::uint8_t attributes = 0;
  std::string name;
  bool unsetDate = false;  // FF FF FF FF in the set-file-information frame
  bool unsetTime = false;  // FF FF FF
};

struct ZData {
  std::uint8_t eot = 0, pCode = 0, sCmd = 0;
  std::uint32_t tLen = 0;
  std::uint8_t pType = 0;
  std::string cParam;
  Bytes payload;
};

// ---- what the terminal sends (side 1)
Frame SendAnnounce(std::uint16_t files, std::uint32_t totalBytes, std::uint8_t overwrite);
Frame FileHeaderFrame(char cmd, const FileHead& h);  // Si or Ai
Frame DataBlock(char cmd, std::uint8_t number, std::span<const std::uint8_t> bytes, std::uint8_t endFlag);
Frame DeleteRequest(std::uint8_t mode, const std::string& names);
Frame EndFrame(std::uint8_t detail, std::uint8_t category);
Frame Idle();
Frame ScriptRequest(const std::string& name);
Frame TimeRequest();
Frame MoveRequest(const std::string& oldName, const std::string& newName);
Frame FileRequest(bool withSubdirectories, const std::string& names);
Frame InfoRequest(bool next, const std::string& name);
Frame Identification(std::uint16_t session, const std::array<std::uint8_t, 5>& id, const std::string& name);
Frame DataFrameZ(const ZData& z);

// ---- the terminal's short replies (side 0)
Frame ShortReply(char cmd, std::uint8_t sub);
Frame DiskInfoReply(std::uint32_t capacity, std::uint32_t freeSpace, std::uint8_t condition);
Frame DateTimeReply(const Date& d, const Clock& t);
Frame FileInfoReply(std::uint8_t sub, const FileHead& h);

// ---- reading what the PC sends; none when the frame's data do not have the kind's layout
struct Announce {
  std::uint16_t files = 0;
  std::uint32_t total = 0;
  std::uint8_t overwrite = 0;
};
std::optional<Announce> ReadAnnounce(const Frame& f);
std::optional<FileHead> ReadFileHead(const Frame& f);  // Si, Ai, K, U, V reply
struct Block {
  std::uint8_t number = 0;
  Bytes bytes;
  bool last = false;
};
std::optional<Block> ReadBlock(const Frame& f);
struct DeleteNames {
  std::uint8_t mode = 0;
  std::uint16_t count = 0;
  std::string names;
};
std::optional<DeleteNames> ReadDelete(const Frame& f);
std::optional<std::string> ReadText(const Frame& f);  // M, P, Rr/Rw, Vf: text and its NUL
std::optional<char> ReadDrive(const Frame& f);        // C
struct EndCodes {
  std::uint8_t detail = 0, category = 0;
};
std::optional<EndCodes> ReadEnd(const Frame& f);
struct DateTime {
  Date date;
  Clock time;
};
std::optional<DateTime> ReadDateTime(const Frame& f);  // T, J reply
struct IdentityInfo {
  std::uint16_t session = 0;
  std::array<std::uint8_t, 5> id{};
  std::string name;
};
std::optional<IdentityInfo> ReadIdentity(const Frame& f);  // X reply
std::optional<ZData> ReadZ(const Frame& f);
std::optional<std::array<std::uint8_t, 2>> ReadShortReply(const Frame& f);

}  // namespace termpeer
