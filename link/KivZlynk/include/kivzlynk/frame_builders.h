// The frames the PC sends: commands and data (side 1) built from script step texts or from
// their fields, the PC's short replies (side 0) and the E frame of a link error code. Every
// builder writes a complete frame, check included, at the start of the buffer and returns 0
// or a link error code; a frame whose data would not fit the buffer is refused with 39, and a
// size or total the terminal would refuse (above kMaxAnnouncedSize) with 42; nothing is sent
// for either.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kivzlynk/frame_format.h"
#include "kivzlynk/frame_parsers.h"

namespace kiv::zly {

using FrameBuffer = std::span<std::uint8_t>;

// The shared file-header layout of Si, Ai, K, U and the V reply.
struct FileHeader {
  std::uint32_t size = 0;
  std::uint32_t date = 0;  // packed
  TimeBytes time{};        // second, minute, hour
  std::uint8_t attributes = 0;
  std::string name;
};

// Attribute bits of the file-header layout (the low byte of the Windows attributes).
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

inline constexpr std::array<std::uint8_t, kIdentitySize> kPcIdentity{'1', 'A', 'T', 0x00, 'W'};

struct Identity {
  std::uint16_t sessionNumber = 0;
  std::array<std::uint8_t, kIdentitySize> bytes = kPcIdentity;
  std::string name;  // the PC sends none
};

// A send ("S...") or receive ("R...") step: flag letters, the source names ("::"-joined) and
// the destination after "##".
struct TransferStep {
  std::string flags;
  std::string sources;
  std::string destination;
  bool HasFlag(char f) const { return flags.find(f) != std::string::npos; }
};
// 37 when the step has no "##" destination marker.
int ReadTransferStep(std::string_view step, TransferStep& out);

int BuildSendAnnounce(FrameBuffer buffer, std::uint16_t fileCount, std::uint32_t totalBytes, bool overwrite);
int BuildFileHeader(FrameBuffer buffer, char letter, const FileHeader& header);  // Si or Ai
int BuildDataBlock(FrameBuffer buffer, char letter, std::uint8_t blockNumber, std::span<const std::uint8_t> bytes,
                   bool last);  // Sd or Ad
int BuildDiskInfoRequest(FrameBuffer buffer, std::string_view step);  // "C a:"
int BuildDelete(FrameBuffer buffer, std::string_view step);           // "D[R][O] names"
int BuildEnd(FrameBuffer buffer, std::string_view step);              // "E ", "EF X", "EP <byte>"
int BuildBuzzer(FrameBuffer buffer);
int BuildMakeDir(FrameBuffer buffer, std::string_view directory, std::uint32_t date, const TimeBytes& time);
int BuildMove(FrameBuffer buffer, std::string_view step);     // "M old::new"
int BuildDisplay(FrameBuffer buffer, std::string_view step);  // "P text"
int BuildTerminalFunction(FrameBuffer buffer, std::string_view step);  // "Q name[::argument]"
// "R[W][U][O] names##destination": Rw with W, else Rr. The request carries every source name
// ("::"-joined), or listedNames when the update flag took them from the name list; an append
// receive "RA source::destination" asks for its source.
int BuildRequest(FrameBuffer buffer, std::string_view step, std::optional<std::string_view> listedNames = std::nullopt);
int BuildSetDateTime(FrameBuffer buffer, std::string_view step);  // "T date$time": 37 without either
int BuildSetFileInfo(FrameBuffer buffer, std::string_view step);  // "U size date $ time attrs name"
int BuildFileInfoRequest(FrameBuffer buffer, bool next, std::string_view name);  // Vf name, or Vn
int BuildDataFrame(FrameBuffer buffer, const DataFrameFields& fields, std::span<const std::uint8_t> data);
int BuildErrorFrame(FrameBuffer buffer, int code, std::int32_t retcode);

// The PC's short replies; letter and sub-letter are those of the frame answered.
enum ReplyKind : int {
  kReplySendAnnounce = 0,
  kReplyFileHeader = 1,
  kReplyLastBlock = 2,
  kReplyDelete = 4,
  kReplyMove = 5,
  kReplyDateTime = 8,
  kReplyFileInfo = 12,
  kReplyIdentification = 16,
  kReplyData = 17,
};
struct ReplySource {
  std::uint32_t date = 0;  // kReplyDateTime
  TimeBytes time{};
  FileHeader file;    // kReplyFileInfo; an empty name when nothing (more) was found
  Identity identity;  // kReplyIdentification
};
// A kind not listed clears the header and builds nothing (37).
int BuildReply(FrameBuffer buffer, int kind, std::uint8_t letter, std::uint8_t subLetter, const ReplySource& source);

}  // namespace kiv::zly
