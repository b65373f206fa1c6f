#include "kivzlynk/frame_builders.h"

#include <algorithm>
#include <cstring>

#include "kivzlynk/frame_text_args.h"
#include "kivzlynk/link_errors.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

// Data area of a frame of n data bytes, or null when such a frame cannot be built there.
std::uint8_t* DataArea(FrameBuffer buffer, std::size_t n) {
  if (n > kMaxFrameData || buffer.size() < n + kFrameHeaderSize + kFrameCheckSize) return nullptr;
  return buffer.data() + kFrameHeaderSize;
}

int Seal(FrameBuffer buffer, std::uint8_t side, char letter, std::uint8_t sub, std::size_t n) {
  SealFrame(buffer, side, static_cast<std::uint8_t>(letter), sub, static_cast<std::uint16_t>(n));
  return kNormalEnding;
}

// A frame whose data is one text and its NUL.
int BuildTextFrame(FrameBuffer buffer, char letter, std::uint8_t sub, std::string_view text) {
  std::uint8_t* d = DataArea(buffer, text.size() + 1);
  if (d == nullptr) return kDataLengthError;
  std::memcpy(d, text.data(), text.size());
  d[text.size()] = 0;
  return Seal(buffer, kSideCommand, letter, sub, text.size() + 1);
}

int WriteFileHeader(FrameBuffer buffer, std::uint8_t side, char letter, std::uint8_t sub, const FileHeader& h) {
  const std::size_t n = kFileHeaderFixedSize + h.name.size() + 1;
  std::uint8_t* d = DataArea(buffer, n);
  if (d == nullptr) return kDataLengthError;
  WriteLe32(d, h.size);
  WriteDateField(d + 4, h.date);
  std::copy(h.time.begin(), h.time.end(), d + 8);
  d[11] = h.attributes;
  std::memcpy(d + kFileHeaderFixedSize, h.name.data(), h.name.size());
  d[n - 1] = 0;
  return Seal(buffer, side, letter, sub, n);
}

// The arguments of a step: what follows its step code and one blank.
std::string_view StepArguments(std::string_view step) {
  const std::size_t blank = step.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : step.substr(blank + 1);
}

std::string_view StepFlags(std::string_view step) {
  const std::size_t blank = std::min(step.find(' '), step.size());
  return blank == 0 ? std::string_view{} : step.substr(1, blank - 1);
}

std::uint16_t CountNames(std::string_view names) {
  std::size_t count = 1;
  for (std::size_t p = names.find("::"); p != std::string_view::npos; p = names.find("::", p + 2)) ++count;
  return static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
}

std::string_view SkipBlanks(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string_view{} : s.substr(p);
}

// Next blank-delimited token of s; s moves past it and the blanks behind it.
std::string_view TakeToken(std::string_view& s, std::string_view ends = " ") {
  s = SkipBlanks(s);
  const std::size_t end = std::min(s.find_first_of(ends), s.size());
  const std::string_view token = s.substr(0, end);
  s = s.substr(end);
  return token;
}

std::uint32_t ParseDecimalSize(std::string_view digits) {
  const std::u16string wide(digits.begin(), digits.end());
  return kiv::text::ParseULong(wide);
}

std::uint8_t AttributesFromLetters(std::string_view letters) {
  std::uint8_t attributes = 0;
  for (char c : letters) {
    switch (c) {
      case 'R': attributes |= kAttrReadOnly; break;
      case 'H': attributes |= kAttrHidden; break;
      case 'S': attributes |= kAttrSystem; break;
      case 'A': attributes |= kAttrArchive; break;
      default: break;  // "Z" stands for no attribute
    }
  }
  return attributes;
}

}  // namespace

int ReadTransferStep(std::string_view step, TransferStep& out) {
  out = TransferStep{};
  out.flags = std::string(StepFlags(step));
  const std::string_view names = StepArguments(step);
  const std::size_t marker = names.find("##");
  if (marker == std::string_view::npos) return kParameterError;
  out.sources = std::string(names.substr(0, marker));
  out.destination = std::string(names.substr(marker + 2));
  return kNormalEnding;
}

int BuildSendAnnounce(FrameBuffer buffer, std::uint16_t fileCount, std::uint32_t totalBytes, bool overwrite) {
  if (totalBytes > kMaxAnnouncedSize) return kFileSizeError;
  std::uint8_t* d = DataArea(buffer, 7);
  if (d == nullptr) return kDataLengthError;
  WriteLe16(d, fileCount);
  WriteLe32(d + 2, totalBytes);
  d[6] = overwrite ? 1 : 0;
  return Seal(buffer, kSideCommand, 'S', 't', 7);
}

int BuildFileHeader(FrameBuffer buffer, char letter, const FileHeader& header) {
  if (header.size > kMaxAnnouncedSize) return kFileSizeError;
  return WriteFileHeader(buffer, kSideCommand, letter, 'i', header);
}

int BuildDataBlock(FrameBuffer buffer, char letter, std::uint8_t blockNumber, std::span<const std::uint8_t> bytes,
                   bool last) {
  const std::size_t n = bytes.size() + 2;
  std::uint8_t* d = DataArea(buffer, n);
  if (d == nullptr) return kDataLengthError;
  d[0] = blockNumber;
  if (!bytes.empty()) std::memmove(d + 1, bytes.data(), bytes.size());
  d[n - 1] = last ? kBlockLast : kBlockMore;
  return Seal(buffer, kSideCommand, letter, 'd', n);
}

int BuildDiskInfoRequest(FrameBuffer buffer, std::string_view step) {
  std::uint8_t* d = DataArea(buffer, 1);
  if (d == nullptr) return kDataLengthError;
  const std::string_view drive = StepArguments(step);
  char letter = drive.empty() ? '\0' : drive.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  d[0] = static_cast<std::uint8_t>(letter);
  return Seal(buffer, kSideCommand, 'C', 0, 1);
}

int BuildDelete(FrameBuffer buffer, std::string_view step) {
  const std::string_view flags = StepFlags(step);
  std::uint8_t sub = 0;
  if (flags.find('O') != std::string_view::npos) sub |= 0x01;  // also read-only files
  if (flags.find('R') != std::string_view::npos) sub |= 0x02;  // include subdirectories
  const std::string_view names = StepArguments(step);
  const std::size_t n = names.size() + 3;
  std::uint8_t* d = DataArea(buffer, n);
  if (d == nullptr) return kDataLengthError;
  WriteLe16(d, CountNames(names));
  std::memcpy(d + 2, names.data(), names.size());
  d[n - 1] = 0;
  return Seal(buffer, kSideCommand, 'D', sub, n);
}

int BuildEnd(FrameBuffer buffer, std::string_view step) {
  std::uint8_t* d = DataArea(buffer, 2);
  if (d == nullptr) return kDataLengthError;
  const std::string_view flags = StepFlags(step);
  const std::string_view arg = step.size() > flags.size() + 2 ? step.substr(flags.size() + 2) : std::string_view{};
  std::uint8_t category = 0;
  if (flags == "F") {
    // A format request names its drive by category; only the drives A to Z have one.
    const char drive = arg.empty() ? '\0' : arg.front();
    if (drive < 'A' || drive > 'Z') return kParameterError;
    category = static_cast<std::uint8_t>(0xDC + (drive - 'A'));
  } else if (flags == "P") {
    if (arg.empty()) return kParameterError;
    category = static_cast<std::uint8_t>(arg.front());
  }
  d[0] = 0;
  d[1] = category;
  return Seal(buffer, kSideCommand, 'E', 0, 2);
}

int BuildBuzzer(FrameBuffer buffer) {
  if (DataArea(buffer, 0) == nullptr) return kDataLengthError;
  return Seal(buffer, kSideCommand, 'G', 0, 0);
}

int BuildMakeDir(FrameBuffer buffer, std::string_view directory, std::uint32_t date, const TimeBytes& time) {
  FileHeader h;
  h.date = date;
  h.time = time;
  h.name = std::string(directory);
  return WriteFileHeader(buffer, kSideCommand, 'K', 0, h);
}

int BuildMove(FrameBuffer buffer, std::string_view step) { return BuildTextFrame(buffer, 'M', 0, StepArguments(step)); }

int BuildDisplay(FrameBuffer buffer, std::string_view step) {
  return BuildTextFrame(buffer, 'P', 0, StepArguments(step));
}

int BuildTerminalFunction(FrameBuffer buffer, std::string_view step) {
  return BuildTextFrame(buffer, 'Q', 0, StepArguments(step));
}

int BuildRequest(FrameBuffer buffer, std::string_view step, std::optional<std::string_view> listedNames) {
  const std::string_view flags = StepFlags(step);
  const std::uint8_t sub = flags.find('W') != std::string_view::npos ? 'w' : 'r';
  if (listedNames) return BuildTextFrame(buffer, 'R', sub, *listedNames);
  // A receive names its sources before "##"; an append receive ("RA src::dest") has one source.
  const std::string_view names = StepArguments(step);
  std::size_t end = names.find("##");
  if (end == std::string_view::npos) end = names.find("::");
  return BuildTextFrame(buffer, 'R', sub, names.substr(0, end));
}

int BuildSetDateTime(FrameBuffer buffer, std::string_view step) {
  const std::string_view text = StepArguments(step);
  const std::uint32_t date = ParseDateText(text);
  TimeBytes time{};
  if (date == 0 || ParseTimeText(text, time) != 0) return kParameterError;
  std::uint8_t* d = DataArea(buffer, kDateFieldSize + kTimeFieldSize);
  if (d == nullptr) return kDataLengthError;
  WriteDateField(d, date);
  std::copy(time.begin(), time.end(), d + kDateFieldSize);
  return Seal(buffer, kSideCommand, 'T', 0, kDateFieldSize + kTimeFieldSize);
}

int BuildSetFileInfo(FrameBuffer buffer, std::string_view step) {
  // "U size date $ time attributes name": the parts are read by position; blanks may repeat.
  std::string_view rest = StepArguments(step);
  FileHeader h;
  h.size = ParseDecimalSize(TakeToken(rest));
  const std::uint32_t date = ParseDateText(TakeToken(rest, " $"));
  h.date = date == 0 ? kNoDateField : date;
  rest = SkipBlanks(rest);
  if (!rest.empty() && rest.front() == '$') rest.remove_prefix(1);
  const int time = ParseTimeText(TakeToken(rest), h.time);
  if (time == kBadTimeText) return kParameterError;
  if (time == kNoTimeText) h.time = kNoTimeField;
  if (h.size > kMaxAnnouncedSize) return kFileSizeError;
  h.attributes = AttributesFromLetters(TakeToken(rest));
  if (!rest.empty()) rest.remove_prefix(1);  // the one blank before the name
  h.name = std::string(rest);
  return WriteFileHeader(buffer, kSideCommand, 'U', 0, h);
}

int BuildFileInfoRequest(FrameBuffer buffer, bool next, std::string_view name) {
  if (next) {
    if (DataArea(buffer, 0) == nullptr) return kDataLengthError;
    return Seal(buffer, kSideCommand, 'V', 'n', 0);
  }
  return BuildTextFrame(buffer, 'V', 'f', name);
}

int BuildDataFrame(FrameBuffer buffer, const DataFrameFields& fields, std::span<const std::uint8_t> data) {
  if (data.size() > kZMaxPayload) return kDataLengthError;
  const std::size_t n = kZHeaderSize + data.size();
  std::uint8_t* d = DataArea(buffer, n);
  if (d == nullptr) return kDataLengthError;
  d[0] = fields.eot;
  d[1] = fields.pCode;
  d[2] = fields.sCmd;
  WriteLe32(d + 3, fields.tLen);
  d[7] = fields.pType;
  std::fill_n(d + 8, kZParamSize, std::uint8_t{0});
  std::memcpy(d + 8, fields.cParam.data(), std::min(fields.cParam.size(), kZParamSize));
  if (!data.empty()) std::memcpy(d + kZHeaderSize, data.data(), data.size());
  return Seal(buffer, kSideCommand, 'Z', 0, n);
}

int BuildErrorFrame(FrameBuffer buffer, int code, std::int32_t retcode) {
  std::uint8_t* d = DataArea(buffer, 2);
  if (d == nullptr) return kDataLengthError;
  const ErrorBytes bytes = ErrorFrameBytes(code, retcode);
  d[0] = bytes.detail;
  d[1] = bytes.category;
  return Seal(buffer, kSideCommand, 'E', 0, 2);
}

int BuildReply(FrameBuffer buffer, int kind, std::uint8_t letter, std::uint8_t subLetter, const ReplySource& source) {
  const char l = static_cast<char>(letter);
  switch (kind) {
    case kReplySendAnnounce:
    case kReplyFileHeader:
    case kReplyLastBlock:
    case kReplyDelete:
    case kReplyMove:
    case kReplyData: {
      std::uint8_t* d = DataArea(buffer, 2);
      if (d == nullptr) return kDataLengthError;
      d[0] = 0;
      d[1] = 0;
      return Seal(buffer, kSideReply, l, subLetter, 2);
    }
    case kReplyDateTime: {
      std::uint8_t* d = DataArea(buffer, kDateFieldSize + kTimeFieldSize);
      if (d == nullptr) return kDataLengthError;
      WriteDateField(d, source.date);
      std::copy(source.time.begin(), source.time.end(), d + kDateFieldSize);
      return Seal(buffer, kSideReply, l, subLetter, kDateFieldSize + kTimeFieldSize);
    }
    case kReplyFileInfo:
      return WriteFileHeader(buffer, kSideReply, l, subLetter, source.file);
    case kReplyIdentification: {
      const std::string& name = source.identity.name;
      const std::size_t n = 2 + kIdentitySize + (name.empty() ? 0 : name.size() + 1);
      std::uint8_t* d = DataArea(buffer, n);
      if (d == nullptr) return kDataLengthError;
      WriteLe16(d, source.identity.sessionNumber);
      std::copy(source.identity.bytes.begin(), source.identity.bytes.end(), d + 2);
      if (!name.empty()) {
        std::memcpy(d + 7, name.data(), name.size());
        d[n - 1] = 0;
      }
      return Seal(buffer, kSideReply, l, subLetter, n);
    }
    default:
      std::fill_n(buffer.begin(), std::min(buffer.size(), kFrameHeaderSize + kFrameCheckSize), std::uint8_t{0});
      return kParameterError;
  }
}

}  // namespace kiv::zly
