#include "kivzlynk/frame_parsers.h"

#include <algorithm>
#include <string_view>

#include "kivzlynk/link_errors.h"

namespace kiv::zly {
namespace {

using Data = std::span<const std::uint8_t>;
using Parser = int (*)(Data data, ParsedFrame& out);

bool LengthIn(std::size_t n, std::size_t low, std::size_t high) { return n >= low && n <= high; }

int ParseSendAnnounce(Data d, ParsedFrame& out) {
  if (d.size() != 7) return kDataLengthError;
  out.count = ReadLe16(d.data());
  out.size = ReadLe32(d.data() + 2);
  out.overwrite = d[6];
  if (out.size > kMaxAnnouncedSize) return kDataError;
  if (out.overwrite > 1) return kOverwriteOptionError;
  return kNormalEnding;
}

int ParseFileHeaderFields(Data d, ParsedFrame& out) {
  if (!LengthIn(d.size(), kFileHeaderFixedSize + 1, kFileHeaderFixedSize + 1024)) return kDataLengthError;
  out.size = ReadLe32(d.data());
  out.date = ReadDateField(d.data() + 4);
  std::copy_n(d.data() + 8, kTimeFieldSize, out.time.begin());
  out.attributes = d[11];
  out.text = CopyField(d.subspan(kFileHeaderFixedSize));
  if (out.size > kMaxAnnouncedSize) return kFileSizeError;
  return kNormalEnding;
}

int ParseDataBlock(Data d, ParsedFrame& out) {
  if (!LengthIn(d.size(), 2, kMaxFrameData)) return kDataLengthError;
  out.blockNumber = d[0];
  out.payload = d.subspan(1, d.size() - 2);
  out.endFlag = d.back();
  if (out.endFlag != kBlockMore && out.endFlag != kBlockLast) return kEofFlagError;
  return kNormalEnding;
}

int ParseDelete(Data d, ParsedFrame& out) {
  if (!LengthIn(d.size(), 3, 1026)) return kDataLengthError;
  out.count = ReadLe16(d.data());
  out.text = CopyField(d.subspan(2));
  return kNormalEnding;
}

int ParseEnd(Data d, ParsedFrame& out) {
  if (d.size() != 2) return kDataLengthError;
  out.detail = d[0];
  out.category = d[1];
  return kNormalEnding;
}

// The terminal's idle frame carries nothing; the terminal's own code for any data is 58.
int ParseIdle(Data d, ParsedFrame&) { return d.empty() ? kNormalEnding : kDataError; }

int ParseScriptRequest(Data d, ParsedFrame& out) {
  if (d.size() > 12) return kDataLengthError;
  out.text = CopyField(d);
  return kNormalEnding;
}

int ParseTimeRequest(Data d, ParsedFrame&) { return d.empty() ? kNormalEnding : kDataLengthError; }

int ParseNameText(Data d, ParsedFrame& out) {
  if (d.size() > 1024) return kDataLengthError;
  out.text = CopyField(d);
  return kNormalEnding;
}

int ParseIdentification(Data d, ParsedFrame& out) {
  if (!LengthIn(d.size(), 7, 1031)) return kDataLengthError;
  out.count = ReadLe16(d.data());
  std::copy_n(d.data() + 2, kIdentitySize, out.identity.begin());
  out.text = CopyField(d.subspan(7));
  if (out.identity[0] != kProtocolVersion) return kProtocolVersionDifferenceError;
  return kNormalEnding;
}

int ParseDataFrame(Data d, ParsedFrame& out) {
  if (!LengthIn(d.size(), kZHeaderSize, kZHeaderSize + kZMaxPayload)) return kDataLengthError;
  out.z.eot = d[0];
  out.z.pCode = d[1];
  out.z.sCmd = d[2];
  out.z.tLen = ReadLe32(d.data() + 3);
  out.z.pType = d[7];
  out.z.cParam = CopyField(d.subspan(8, kZParamSize));
  out.payload = d.subspan(kZHeaderSize);
  return kNormalEnding;
}

int ParseShortReply(Data d, ParsedFrame& out) {
  if (d.size() != 2) return kDataLengthError;
  out.replyBytes = {d[0], d[1]};
  return kNormalEnding;
}

int ParseDiskInfoReply(Data d, ParsedFrame& out) {
  if (d.size() != 9) return kDataLengthError;
  out.size = ReadLe32(d.data());
  out.freeSpace = ReadLe32(d.data() + 4);
  out.condition = d[8];
  return kNormalEnding;
}

int ParseDateTimeReply(Data d, ParsedFrame& out) {
  if (d.size() != kDateFieldSize + kTimeFieldSize) return kDataLengthError;
  out.date = ReadDateField(d.data());
  std::copy_n(d.data() + kDateFieldSize, kTimeFieldSize, out.time.begin());
  if (!IsValidDate(out.date)) return kDateError;
  if (!IsValidTime(out.time)) return kTimeError;
  return kNormalEnding;
}

constexpr std::string_view kSubNone{"\0", 1};
constexpr std::string_view kSubDelete{"\0\1\2\3", 4};
constexpr std::string_view kSubAny{};  // every sub-letter

struct KindRule {
  std::uint8_t side;
  char letter;
  std::string_view subLetters;
  Parser parse;
};

constexpr std::array kKindRules{
    // The terminal's commands and data.
    KindRule{kSideCommand, 'S', "t", ParseSendAnnounce},
    KindRule{kSideCommand, 'S', "i", ParseFileHeaderFields},
    KindRule{kSideCommand, 'S', "d", ParseDataBlock},
    KindRule{kSideCommand, 'A', "i", ParseFileHeaderFields},
    KindRule{kSideCommand, 'A', "d", ParseDataBlock},
    KindRule{kSideCommand, 'D', kSubDelete, ParseDelete},
    KindRule{kSideCommand, 'E', kSubNone, ParseEnd},
    KindRule{kSideCommand, 'I', kSubNone, ParseIdle},
    KindRule{kSideCommand, 'I', "s", ParseScriptRequest},
    KindRule{kSideCommand, 'J', kSubNone, ParseTimeRequest},
    KindRule{kSideCommand, 'M', kSubNone, ParseNameText},
    KindRule{kSideCommand, 'R', "rw", ParseNameText},
    KindRule{kSideCommand, 'V', "fn", ParseNameText},
    KindRule{kSideCommand, 'X', kSubAny, ParseIdentification},
    KindRule{kSideCommand, 'Z', kSubNone, ParseDataFrame},
    // The terminal's short replies to the PC's commands.
    KindRule{kSideReply, 'A', kSubAny, ParseShortReply},
    KindRule{kSideReply, 'R', kSubAny, ParseShortReply},
    KindRule{kSideReply, 'S', kSubAny, ParseShortReply},
    KindRule{kSideReply, 'D', kSubDelete, ParseShortReply},
    KindRule{kSideReply, 'E', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'G', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'I', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'K', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'M', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'P', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'Q', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'T', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'U', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'Z', kSubNone, ParseShortReply},
    KindRule{kSideReply, 'C', kSubNone, ParseDiskInfoReply},
    KindRule{kSideReply, 'J', kSubNone, ParseDateTimeReply},
    KindRule{kSideReply, 'V', "fn", ParseFileHeaderFields},
};
static_assert(kKindRules.size() == 32);

bool AllowsSubLetter(const KindRule& rule, std::uint8_t sub) {
  return rule.subLetters.empty() || rule.subLetters.find(static_cast<char>(sub)) != std::string_view::npos;
}

}  // namespace

int CheckFrame(std::span<const std::uint8_t> frame, ParsedFrame& out) {
  out = ParsedFrame{};
  if (frame.size() < kFrameHeaderSize + kFrameCheckSize || frame.size() < FrameLength(frame)) return kDataLengthError;
  out.side = frame[kOffsetSide];
  out.letter = frame[kOffsetLetter];
  out.subLetter = frame[kOffsetSubLetter];
  out.length = FrameDataLength(frame);
  if (out.side != kSideCommand && out.side != kSideReply) return kOtherProtocolError;
  if (out.letter < 'A' || out.letter > 'Z') return kUndefineFunctionCode;

  const KindRule* letterRule = nullptr;
  const KindRule* rule = nullptr;
  for (const KindRule& r : kKindRules) {
    if (r.side != out.side || r.letter != static_cast<char>(out.letter)) continue;
    letterRule = &r;
    if (AllowsSubLetter(r, out.subLetter)) {
      rule = &r;
      break;
    }
  }
  if (letterRule == nullptr) return kUndefineFunctionCode;
  if (rule == nullptr) return kUndefineSubFunctionCode;

  if (int r = rule->parse(frame.subspan(kFrameHeaderSize, out.length), out); r != kNormalEnding) return r;
  out.check = ReadLe16(frame.data() + kFrameHeaderSize + out.length);
  return VerifyCheck(frame) ? kNormalEnding : kCheckSumError;
}

void StoreDataFrame(const ParsedFrame& frame, ZlyDataRecord& record) {
  record = ZlyDataRecord{};
  const auto n = std::min(frame.payload.size(), record.data.size());
  record.length = static_cast<std::uint32_t>(n);
  std::copy_n(frame.payload.begin(), n, record.data.begin());
  const auto p = std::min(frame.z.cParam.size(), kZParamSize);
  std::copy_n(frame.z.cParam.begin(), p, record.cParam.begin());
  record.eot = frame.z.eot;
  record.pCode = frame.z.pCode;
  record.sCmd = frame.z.sCmd;
  record.tLen = frame.z.tLen;
  record.pType = frame.z.pType;
}

}  // namespace kiv::zly
