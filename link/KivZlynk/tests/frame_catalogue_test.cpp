// Every frame kind of the protocol in both directions, against the terminal's own codec: what
// the terminal writes, the library must read (or refuse with the right code); what the
// library writes, the terminal must read back field for field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/frame_parsers.h"
#include "kivzlynk/link_errors.h"
#include "terminal_codec.h"

namespace kiv::zly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using termpeer::Frame;

// The default filler 'x' is a printable byte that is neither 0xF0 nor 0xF1, so a run of it used as
// a data block also has a wrong end flag.
Bytes Repeat(std::size_t n, std::uint8_t b = 'x') { return Bytes(n, b); }

class TerminalToPc : public testing::Test {
 protected:
  // Encodes with the terminal's codec, parses the result with CheckFrame and compares the header
  // fields, so callers test just the fields special to their frame. The checks are EXPECT because
  // a function that returns a value cannot use ASSERT; after a failure the caller still gets
  // whatever was parsed.
  ParsedFrame Accept(const Frame& f) {
    wire_ = termpeer::Encode(f);
    ParsedFrame p;
    EXPECT_EQ(CheckFrame(wire_, p), kNormalEnding) << f.cmd << int(f.sub);
    EXPECT_EQ(p.side, f.side);
    EXPECT_EQ(p.letter, static_cast<std::uint8_t>(f.cmd));
    EXPECT_EQ(p.subLetter, f.sub);
    EXPECT_EQ(p.length, f.data.size());
    return p;
  }
  // Held by the fixture rather than as a local of Accept, so the encoded bytes outlive the call
  // while a test looks at the returned frame. The next Accept replaces them, so finish with the
  // payload of one frame before accepting another.
  Bytes wire_;
};

TEST_F(TerminalToPc, FileTransferFrames) {
  ParsedFrame st = Accept(termpeer::SendAnnounce(3, 15, 1));
  EXPECT_EQ(st.count, 3);
  EXPECT_EQ(st.size, 15u);
  EXPECT_EQ(st.overwrite, 1);

  // The codec takes the clock as hour, minute, second, while TimeBytes runs second, minute, hour:
  // {13, 5, 9} here has to come back as {9, 5, 13} below.
  const termpeer::FileHead head{123456, {31, 5, 2024}, {13, 5, 9}, 0x21, "\\Flash\\a.txt"};
  for (char letter : {'S', 'A'}) {
    ParsedFrame si = Accept(termpeer::FileHeaderFrame(letter, head));
    EXPECT_EQ(si.size, 123456u);
    EXPECT_EQ(si.date, PackDate(31, 5, 2024));
    EXPECT_EQ(si.time, (TimeBytes{9, 5, 13}));
    EXPECT_EQ(si.attributes, 0x21);
    EXPECT_EQ(si.text, "\\Flash\\a.txt");

    // The zero in the middle shows that the payload is bounded by the frame's length and not by a
    // NUL. A parser that treated it as text would stop after "ab".
    const Bytes content{'a', 'b', 0, 'c'};
    ParsedFrame sd = Accept(termpeer::DataBlock(letter, 255, content, 0xF1));
    EXPECT_EQ(sd.blockNumber, 255);
    EXPECT_EQ(Bytes(sd.payload.begin(), sd.payload.end()), content);
    EXPECT_EQ(sd.endFlag, kBlockLast);
  }
  // The shortest valid block has two data bytes, the block number and the end flag, with no
  // content between them.
  ParsedFrame empty = Accept(termpeer::DataBlock('S', 0, {}, 0xF0));
  EXPECT_TRUE(empty.payload.empty());
  // 64998 content bytes plus the block number and the end flag make 65000 data bytes, the longest
  // block accepted.
  ParsedFrame largest = Accept(termpeer::DataBlock('S', 1, Repeat(64998), 0xF0));
  EXPECT_EQ(largest.payload.size(), 64998u);
}

TEST_F(TerminalToPc, CommandFrames) {
  for (std::uint8_t mode = 0; mode <= 3; ++mode) {
    // The request is given no count of its own: the 3 expected below is the number of names
    // between the "::" separators, and the text keeps those separators.
    ParsedFrame d = Accept(termpeer::DeleteRequest(mode, "C:\\a.txt::C:\\b\\*.*::C:\\c"));
    EXPECT_EQ(d.count, 3);
    EXPECT_EQ(d.text, "C:\\a.txt::C:\\b\\*.*::C:\\c");
  }
  // The codec takes the detail first and the category second. Different values are used so that a
  // swap of the two bytes would show.
  ParsedFrame e = Accept(termpeer::EndFrame(0x03, 0x01));
  EXPECT_EQ(e.detail, 0x03);
  EXPECT_EQ(e.category, 0x01);
  Accept(termpeer::Idle());
  // This name is exactly twelve characters, the longest script name accepted; the refusal table
  // has the case of thirteen.
  EXPECT_EQ(Accept(termpeer::ScriptRequest("ABCDEFGH.SCR")).text, "ABCDEFGH.SCR");
  Accept(termpeer::TimeRequest());
  EXPECT_EQ(Accept(termpeer::MoveRequest("C:\\a.txt", "C:\\b.txt")).text, "C:\\a.txt::C:\\b.txt");
  EXPECT_EQ(Accept(termpeer::FileRequest(false, "C:\\out\\*.txt")).text, "C:\\out\\*.txt");
  EXPECT_EQ(Accept(termpeer::FileRequest(true, "C:\\out\\*.txt")).subLetter, 'w');
  EXPECT_EQ(Accept(termpeer::InfoRequest(false, "C:\\d\\*.*")).text, "C:\\d\\*.*");
  EXPECT_EQ(Accept(termpeer::InfoRequest(true, "")).length, 0);

  // The length of 7 below is two bytes of session number plus the five identity bytes; an empty
  // name adds nothing. The fourth identity byte is zero, so the five have to be compared as an
  // array and not as a string.
  ParsedFrame x = Accept(termpeer::Identification(17, {'1', 'B', 'C', 0, 'D'}, ""));
  EXPECT_EQ(x.count, 17);
  EXPECT_EQ(x.identity, (std::array<std::uint8_t, 5>{'1', 'B', 'C', 0, 'D'}));
  EXPECT_EQ(x.length, 7);
  EXPECT_EQ(Accept(termpeer::Identification(255, {'1', 0, 0, 0, 0}, "HT-0001")).text, "HT-0001");

  // Every numeric field has a different value, so fields read from each other's offsets would
  // fail, and tLen has four different bytes to catch a wrong byte order. It is also unrelated to
  // the three payload bytes: it is carried as given and not checked against them.
  termpeer::ZData z{0x01, 0x22, 0x33, 0x12345678, 0x44, "PARAM", {1, 2, 3}};
  ParsedFrame zf = Accept(termpeer::DataFrameZ(z));
  EXPECT_EQ(zf.z.eot, 0x01);
  EXPECT_EQ(zf.z.pCode, 0x22);
  EXPECT_EQ(zf.z.sCmd, 0x33);
  EXPECT_EQ(zf.z.tLen, 0x12345678u);
  EXPECT_EQ(zf.z.pType, 0x44);
  EXPECT_EQ(zf.z.cParam, "PARAM");
  EXPECT_EQ(Bytes(zf.payload.begin(), zf.payload.end()), (Bytes{1, 2, 3}));
  // StoreDataFrame moves the parsed frame into the record form. The checks cover the length,
  // cParam as a NUL-terminated string, and a zero in the byte just after the three stored ones.
  ZlyDataRecord record;
  StoreDataFrame(zf, record);
  EXPECT_EQ(record.length, 3u);
  EXPECT_STREQ(record.cParam.data(), "PARAM");
  EXPECT_EQ(record.data[2], 3);
  EXPECT_EQ(record.data[3], 0);

  z.cParam = std::string(26, 'P');  // a full field has no NUL of its own
  z.payload = {};
  // With no NUL to find, the parser has to stop at the end of the 26-byte field. The length of 34
  // is eight bytes of fixed fields (1+1+1+4+1) plus those 26, which is also the shortest data
  // frame accepted.
  ParsedFrame full = Accept(termpeer::DataFrameZ(z));
  EXPECT_EQ(full.z.cParam, std::string(26, 'P'));
  EXPECT_EQ(full.length, 34);
}

TEST_F(TerminalToPc, ShortReplies) {
  // Each of these three letters is tried with all five sub letters, including zero, because a
  // reply repeats the sub letter of the frame it answers.
  for (char letter : {'A', 'R', 'S'}) {
    for (std::uint8_t sub : {std::uint8_t{0}, std::uint8_t{'t'}, std::uint8_t{'i'}, std::uint8_t{'d'}, std::uint8_t{'z'}}) {
      Accept(termpeer::ShortReply(letter, sub));
    }
  }
  // For 'D' the sub byte is a number from 0 to 3, the delete mode, and not a letter. The refusal
  // table has the case of 4.
  for (std::uint8_t sub = 0; sub <= 3; ++sub) Accept(termpeer::ShortReply('D', sub));
  for (char letter : {'E', 'G', 'I', 'K', 'M', 'P', 'T', 'U', 'Z'}) {
    EXPECT_EQ(Accept(termpeer::ShortReply(letter, 0)).replyBytes, (std::array<std::uint8_t, 2>{0, 0}));
  }

  ParsedFrame c = Accept(termpeer::DiskInfoReply(0x40000000, 0x1234, 2));
  EXPECT_EQ(c.size, 0x40000000u);
  EXPECT_EQ(c.freeSpace, 0x1234u);
  EXPECT_EQ(c.condition, 2);

  // 29 February 2024 is a real date because 2024 is a leap year, so the date check must let it
  // through. The time is again turned round, from 23:59:58 to {58, 59, 23}.
  ParsedFrame j = Accept(termpeer::DateTimeReply({29, 2, 2024}, {23, 59, 58}));
  EXPECT_EQ(j.date, PackDate(29, 2, 2024));
  EXPECT_EQ(j.time, (TimeBytes{58, 59, 23}));

  for (std::uint8_t sub : {std::uint8_t{'f'}, std::uint8_t{'n'}}) {
    ParsedFrame v = Accept(termpeer::FileInfoReply(sub, {10, {1, 2, 2003}, {4, 5, 6}, 0x01, "\\x\\y.dat"}));
    EXPECT_EQ(v.size, 10u);
    EXPECT_EQ(v.text, "\\x\\y.dat");
  }
  // A default file head stands for "no file": empty name, zero size and zero date. The zero date
  // has to pass here, although a date and time reply with year zero is refused with kDateError.
  ParsedFrame none = Accept(termpeer::FileInfoReply('n', {}));
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.size, 0u);
  EXPECT_EQ(none.date, 0u);
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// use just letters and digits; the wire bytes are a whole encoded frame, check included.
struct Refusal {
  const char* name;
  Bytes wire;
  int code;
};

// Puts a correct length and check around any data, valid or not, so that a refusal comes from the
// side, letter, sub letter or data under test and not from the framing.
Bytes Wire(std::uint8_t side, char cmd, std::uint8_t sub, Bytes data) { return termpeer::Encode(Frame{side, cmd, sub, std::move(data)}); }

// Borrows the data part of a proper announce frame, so rows can vary one value at a time.
// Overwrite is a plain byte here, which lets a row pass the invalid value 2.
Bytes StData(unsigned files, std::uint32_t total, std::uint8_t overwrite) { return termpeer::SendAnnounce(static_cast<std::uint16_t>(files), total, overwrite).data; }

// Date, time and attributes are valid, leaving the size and the name length as the two things a
// row can get wrong. A name of 1023 characters is accepted and one of 1024 is refused.
Bytes HeaderData(std::uint32_t size, std::size_t nameLength) {
  return termpeer::FileHeaderFrame('S', {size, {1, 1, 2024}, {}, 0, std::string(nameLength, 'n')}).data;
}

// Two session bytes, the version, four more identity bytes and then the given number of name
// bytes, so the data is 7 + extra bytes long. Up to 1024 extra bytes are accepted.
Bytes XData(std::uint8_t version, std::size_t extra = 0) {
  Bytes d{0, 0, version, 'A', 'T', 0, 'W'};
  d.resize(d.size() + extra, 'n');
  return d;
}

// Changes one byte after encoding and leaves the check as it was, so the two no longer agree. It
// works on its own copy; the index must lie inside the frame, as operator[] does not test it.
Bytes Bad(Bytes wire, std::size_t at, std::uint8_t value) {
  wire[at] = value;
  return wire;
}

class TerminalToPcRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(TerminalToPcRefusals, GiveTheirCode) {
  ParsedFrame p;
  EXPECT_EQ(CheckFrame(GetParam().wire, p), GetParam().code);
}

// Rows with one fault tie that fault to its code. Rows with two faults fix the order of the
// checks: a total that is too large wins over a bad overwrite byte, a bad date over a bad time,
// and a bad length or version over a bad check. Moving a check in the parser changes which code
// such a frame gets, even if each single fault is still found. The lambda at the end uses the
// row's name as the test name.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, TerminalToPcRefusals,
    testing::Values(
        Refusal{"SideTwoBeforeLetter", Wire(2, '?', 0, {}), kOtherProtocolError},
        Refusal{"LetterOutsideAZ", Wire(1, '[', 0, {}), kUndefineFunctionCode},
        Refusal{"LowerCaseLetter", Wire(1, 'i', 0, {}), kUndefineFunctionCode},
        Refusal{"BuzzerFromTerminal", Wire(1, 'G', 0, {}), kUndefineFunctionCode},
        Refusal{"ReplyWithLetterX", Wire(0, 'X', 0, XData('1')), kUndefineFunctionCode},
        Refusal{"ReplyWithUnlistedLetter", Wire(0, 'B', 0, {0, 0}), kUndefineFunctionCode},
        Refusal{"ReplyDeleteSubFour", Wire(0, 'D', 4, {0, 0}), kUndefineSubFunctionCode},
        Refusal{"DeleteSubFour", Wire(1, 'D', 4, termpeer::DeleteRequest(0, "a").data), kUndefineSubFunctionCode},
        Refusal{"SendSubX", Wire(1, 'S', 'x', {}), kUndefineSubFunctionCode},
        Refusal{"RequestSubX", Wire(1, 'R', 'x', {'a', 0}), kUndefineSubFunctionCode},
        Refusal{"EndWithSubLetter", Wire(1, 'E', 'e', {0, 0}), kUndefineSubFunctionCode},
        Refusal{"ReplyGWithSubLetter", Wire(0, 'G', 'g', {0, 0}), kUndefineSubFunctionCode},
        Refusal{"StShort", Wire(1, 'S', 't', Bytes(6, 0)), kDataLengthError},
        Refusal{"StTotalTooLarge", Wire(1, 'S', 't', StData(1, 0xFFFE0002, 0)), kDataError},
        Refusal{"StOverwriteTwo", Wire(1, 'S', 't', StData(1, 10, 2)), kOverwriteOptionError},
        Refusal{"StTotalBeforeOverwrite", Wire(1, 'S', 't', StData(1, 0xFFFFFFFF, 2)), kDataError},
        Refusal{"SiTooShort", Wire(1, 'S', 'i', Bytes(12, 0)), kDataLengthError},
        Refusal{"SiNameTooLong", Wire(1, 'S', 'i', HeaderData(1, 1024)), kDataLengthError},
        Refusal{"AiSizeTooLarge", Wire(1, 'A', 'i', HeaderData(0xFFFE0002, 3)), kFileSizeError},
        Refusal{"SdTooShort", Wire(1, 'S', 'd', {0}), kDataLengthError},
        Refusal{"AdEndFlag", Wire(1, 'A', 'd', {0, 'a', 0xF2}), kEofFlagError},
        Refusal{"DeleteTooShort", Wire(1, 'D', 0, {1, 0}), kDataLengthError},
        Refusal{"DeleteTooLong", Wire(1, 'D', 2, Repeat(1027)), kDataLengthError},
        Refusal{"EndLong", Wire(1, 'E', 0, {0, 0, 0}), kDataLengthError},
        Refusal{"IdleWithData", Wire(1, 'I', 0, {0}), kDataError},
        Refusal{"ScriptNameThirteen", Wire(1, 'I', 's', Repeat(13)), kDataLengthError},
        Refusal{"TimeRequestWithData", Wire(1, 'J', 0, {0}), kDataLengthError},
        Refusal{"MoveTooLong", Wire(1, 'M', 0, Repeat(1025)), kDataLengthError},
        Refusal{"RequestTooLong", Wire(1, 'R', 'r', Repeat(1025)), kDataLengthError},
        Refusal{"InfoRequestTooLong", Wire(1, 'V', 'n', Repeat(1025)), kDataLengthError},
        Refusal{"IdentificationShort", Wire(1, 'X', 0, Bytes(6, '1')), kDataLengthError},
        Refusal{"IdentificationLong", Wire(1, 'X', 0, XData('1', 1025)), kDataLengthError},
        Refusal{"IdentificationVersionTwo", Wire(1, 'X', 'q', XData('2')), kProtocolVersionDifferenceError},
        Refusal{"DataFrame33", Wire(1, 'Z', 0, Repeat(33)), kDataLengthError},
        Refusal{"DataFrame2035", Wire(1, 'Z', 0, Repeat(2035)), kDataLengthError},
        Refusal{"ShortReplyThreeBytes", Wire(0, 'S', 't', {0, 0, 0}), kDataLengthError},
        Refusal{"DiskReplyEight", Wire(0, 'C', 0, Bytes(8, 0)), kDataLengthError},
        Refusal{"TimeReplySix", Wire(0, 'J', 0, Bytes(6, 0)), kDataLengthError},
        Refusal{"TimeReplyBadDay", Wire(0, 'J', 0, {32, 1, 0xE8, 0x07, 0, 0, 0}), kDateError},
        Refusal{"TimeReplyYearZero", Wire(0, 'J', 0, {1, 1, 0, 0, 0, 0, 0}), kDateError},
        Refusal{"TimeReplyBadHour", Wire(0, 'J', 0, {1, 1, 0xE8, 0x07, 0, 0, 24}), kTimeError},
        Refusal{"TimeReplyBadDateAndTime", Wire(0, 'J', 0, {0, 1, 0xE8, 0x07, 60, 0, 0}), kDateError},
        Refusal{"InfoReplySizeTooLarge", Wire(0, 'V', 'f', HeaderData(0xFFFE0002, 1)), kFileSizeError},
        // The check is looked at last: a good length with a bad check gives 33, a bad length 39.
        Refusal{"CheckOffByOne", termpeer::EncodeWithCheckError(termpeer::SendAnnounce(1, 1, 0), 1), kCheckSumError},
        Refusal{"BadLengthAndCheck", termpeer::EncodeWithCheckError(Frame{1, 'E', 0, {0}}, 1), kDataLengthError},
        Refusal{"BadVersionAndCheck", termpeer::EncodeWithCheckError(Frame{1, 'X', 0, XData('2')}, 1),
                kProtocolVersionDifferenceError},
        Refusal{"BadDataBlockCheck", Bad(termpeer::Encode(termpeer::DataBlock('S', 0, Bytes{1, 2}, 0xF1)), 6, 9),
                kCheckSumError}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The counterpart of the length and size rows above: each accepted value here is the last good
// one, and one step further is refused there. Data frames, for example, pass at 34 and 2034 bytes
// and fail at 33 and 2035.
TEST(TerminalToPcLimits, LengthBoundsAreInclusive) {
  ParsedFrame p;
  EXPECT_EQ(CheckFrame(Wire(1, 'Z', 0, Repeat(34, 0)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'Z', 0, Repeat(2034, 0)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'S', 'i', HeaderData(0xFFFE0001, 1023)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'S', 't', StData(1, 0xFFFE0001, 0)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'D', 3, Repeat(1026)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'I', 's', Repeat(12)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'M', 0, Repeat(1024)), p), kNormalEnding);
  EXPECT_EQ(CheckFrame(Wire(1, 'X', 0, XData('1', 1024)), p), kNormalEnding);
  // Getting the end flag code and not kDataLengthError proves that 65000 bytes passed the length
  // check, which comes first.
  EXPECT_EQ(CheckFrame(Wire(1, 'S', 'd', Repeat(65000)), p), kEofFlagError);  // longest block: only its flag is wrong
}

// ---- PC to terminal

class PcToTerminal : public testing::Test {
 protected:
  // The frame the builder left in the buffer, as the terminal reads it.
  Frame Read() {
    termpeer::Deframer deframer;
    // The buffer is larger than the frame, so just the part FrameLength reports is handed over.
    // Together with the Pending check below this proves that the reported length covers exactly
    // one frame.
    deframer.Push(std::span(buffer).first(FrameLength(buffer)));
    // Starts as true so that the check below passes only if Next really cleared it.
    bool badCheck = true;
    auto f = deframer.Next(&badCheck);
    EXPECT_TRUE(f.has_value());
    EXPECT_FALSE(badCheck);
    EXPECT_EQ(deframer.Pending(), 0u);
    // On failure an empty Frame is returned, so the test goes on to fail on its fields instead of
    // reading an empty optional.
    return f.value_or(Frame{});
  }
  // Filled with 0xEE so that a byte a builder forgot to write does not pass for a zero. The frames
  // of one test share it, each build overwriting the last, so Read has to be called before the
  // next build.
  Bytes buffer = Bytes(kFrameBufferSize, 0xEE);
};

TEST_F(PcToTerminal, SendAnnounceFileHeaderAndBlocks) {
  ASSERT_EQ(BuildSendAnnounce(buffer, 3, 10 + 0 + 5, true), kNormalEnding);
  Frame st = Read();
  EXPECT_EQ(st.side, 1);
  auto a = termpeer::ReadAnnounce(st);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->files, 3);
  EXPECT_EQ(a->total, 15u);
  EXPECT_EQ(a->overwrite, 1);

  // TimeBytes order again, seconds first: {30, 20, 10} is 10:20:30 on the terminal's side.
  // Read-only and archive together give the 0x21 checked below.
  const FileHeader h{4096, PackDate(9, 3, 2024), {30, 20, 10}, kAttrReadOnly | kAttrArchive, "\\work\\a.txt"};
  for (char letter : {'S', 'A'}) {
    ASSERT_EQ(BuildFileHeader(buffer, letter, h), kNormalEnding);
    Frame si = Read();
    EXPECT_EQ(si.cmd, letter);
    EXPECT_EQ(si.sub, 'i');
    auto head = termpeer::ReadFileHead(si);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size, 4096u);
    EXPECT_EQ(head->date, (termpeer::Date{9, 3, 2024}));
    EXPECT_EQ(head->time, (termpeer::Clock{10, 20, 30}));
    EXPECT_EQ(head->attributes, 0x21);
    EXPECT_EQ(head->name, "\\work\\a.txt");
    // The 13 bytes are size 4, date 4, time 3, attributes 1 and the NUL after the name. For this
    // 11-character name the data is 24 bytes.
    EXPECT_EQ(si.data.size(), h.name.size() + 13);

    const Bytes bytes{'d', 'a', 't', 'a'};
    ASSERT_EQ(BuildDataBlock(buffer, letter, 7, bytes, false), kNormalEnding);
    auto block = termpeer::ReadBlock(Read());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->number, 7);
    EXPECT_EQ(block->bytes, bytes);
    EXPECT_FALSE(block->last);
  }
  ASSERT_EQ(BuildDataBlock(buffer, 'S', 0, {}, true), kNormalEnding);  // an empty file is one empty last block
  auto last = termpeer::ReadBlock(Read());
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->bytes.empty());
  EXPECT_TRUE(last->last);
}

TEST_F(PcToTerminal, StepFrames) {
  // The drive letter is given in lower case and must arrive in upper case, without the colon.
  ASSERT_EQ(BuildDiskInfoRequest(buffer, "C b:"), kNormalEnding);
  EXPECT_EQ(termpeer::ReadDrive(Read()), 'B');

  struct DeleteCase {
    const char* step;
    std::uint8_t mode;
  };
  // The sub byte is built from the flags: O adds 1 and R adds 2, so "DRO" gives 3 and a plain "D"
  // gives 0.
  for (const DeleteCase& c : {DeleteCase{"D \\a::\\b::\\c", 0}, DeleteCase{"DO \\a::\\b::\\c", 1},
                              DeleteCase{"DR \\a::\\b::\\c", 2}, DeleteCase{"DRO \\a::\\b::\\c", 3}}) {
    ASSERT_EQ(BuildDelete(buffer, c.step), kNormalEnding);
    auto d = termpeer::ReadDelete(Read());
    ASSERT_TRUE(d) << c.step;
    EXPECT_EQ(d->mode, c.mode);
    EXPECT_EQ(d->count, 3);
    EXPECT_EQ(d->names, "\\a::\\b::\\c");
  }

  ASSERT_EQ(BuildBuzzer(buffer), kNormalEnding);
  Frame g = Read();
  EXPECT_EQ(g.cmd, 'G');
  EXPECT_TRUE(g.data.empty());

  // A make-directory frame has the same data layout as a file header, with size and attributes
  // zero, which is why ReadFileHead can read it.
  ASSERT_EQ(BuildMakeDir(buffer, "\\Flash\\new", PackDate(1, 2, 2025), {3, 4, 5}), kNormalEnding);
  Frame k = Read();
  EXPECT_EQ(k.cmd, 'K');
  auto dir = termpeer::ReadFileHead(k);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->size, 0u);
  EXPECT_EQ(dir->attributes, 0);
  EXPECT_EQ(dir->date, (termpeer::Date{1, 2, 2025}));
  EXPECT_EQ(dir->time, (termpeer::Clock{5, 4, 3}));
  EXPECT_EQ(dir->name, "\\Flash\\new");

  ASSERT_EQ(BuildMove(buffer, "M \\a.txt::\\b.txt"), kNormalEnding);
  Frame m = Read();
  EXPECT_EQ(m.cmd, 'M');
  EXPECT_EQ(termpeer::ReadText(m), "\\a.txt::\\b.txt");

  ASSERT_EQ(BuildDisplay(buffer, "P hello world"), kNormalEnding);
  EXPECT_EQ(termpeer::ReadText(Read()), "hello world");

  // The part after "##" is the destination on the PC and must not reach the terminal; just the
  // sources are sent.
  ASSERT_EQ(BuildRequest(buffer, "R \\Flash\\*.dat::\\Flash\\b.dat##C:\\in"), kNormalEnding);
  Frame rr = Read();
  EXPECT_EQ(rr.sub, 'r');
  EXPECT_EQ(termpeer::ReadText(rr), "\\Flash\\*.dat::\\Flash\\b.dat");  // every source is requested
  // The names passed as third argument replace the sources written in the step, so the wildcard
  // "\\x\\*.*" does not appear in the frame. The W among the flags selects sub letter 'w'.
  ASSERT_EQ(BuildRequest(buffer, "RWUO \\x\\*.*##C:\\y", std::string_view("\\x\\a::\\x\\s\\b")), kNormalEnding);
  Frame rw = Read();
  EXPECT_EQ(rw.sub, 'w');
  EXPECT_EQ(termpeer::ReadText(rw), "\\x\\a::\\x\\s\\b");

  // An "RA" step separates its two names with "::" and not "##", so here the second name is the
  // destination and is left out of the request.
  ASSERT_EQ(BuildRequest(buffer, "RA \\t\\log.txt::C:\\log.txt"), kNormalEnding);
  EXPECT_EQ(termpeer::ReadText(Read()), "\\t\\log.txt");

  ASSERT_EQ(BuildSetDateTime(buffer, "T 2024-01-02$03:04:05"), kNormalEnding);
  Frame t = Read();
  EXPECT_EQ(t.cmd, 'T');
  auto dt = termpeer::ReadDateTime(t);
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->date, (termpeer::Date{2, 1, 2024}));
  EXPECT_EQ(dt->time, (termpeer::Clock{3, 4, 5}));

  ASSERT_EQ(BuildFileInfoRequest(buffer, false, "\\t\\*.txt"), kNormalEnding);
  Frame vf = Read();
  EXPECT_EQ(vf.sub, 'f');
  EXPECT_EQ(termpeer::ReadText(vf), "\\t\\*.txt");
  // With true the builder sends 'n' and no data, whatever name it is given.
  ASSERT_EQ(BuildFileInfoRequest(buffer, true, "ignored"), kNormalEnding);
  Frame vn = Read();
  EXPECT_EQ(vn.sub, 'n');
  EXPECT_TRUE(vn.data.empty());
}

TEST_F(PcToTerminal, EndFrames) {
  // The step is a std::string because one case ends in a zero byte, which a plain C string would
  // lose.
  struct EndCase {
    std::string step;
    std::uint8_t category;
  };
  // "EF" takes a letter and adds 0x9B to its code: 'A' is 0x41 and gives 0xDC, 'Z' is 0x5A and
  // gives 0xF5. "EP" sends the byte after the space unchanged, zero and 0xFF included.
  const EndCase cases[] = {{"E ", 0x00}, {"EF A", 0xDC}, {"EF R", 0xED}, {"EF W", 0xF2}, {"EF Z", 0xF5},
                           {std::string("EP ") + '\x05', 5}, {std::string("EP ") + '\x00', 0}, {"EP \xFF", 0xFF}};
  for (const auto& c : cases) {
    ASSERT_EQ(BuildEnd(buffer, c.step), kNormalEnding) << c.step;
    auto e = termpeer::ReadEnd(Read());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->category, c.category) << c.step;
    EXPECT_EQ(e->detail, 0);
  }
  // A digit after "EF" is refused, not mapped by the same sum.
  EXPECT_EQ(BuildEnd(buffer, "EF 1"), kParameterError);

  ASSERT_EQ(BuildErrorFrame(buffer, kFileNotFound, 62721), kNormalEnding);
  auto err = termpeer::ReadEnd(Read());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->category, 0x02);
  EXPECT_EQ(err->detail, 0x02);
}

// When unsetDate or unsetTime is true the matching date or time is not compared, so the rows leave
// it empty.
struct SetInfoCase {
  const char* step;
  std::uint32_t size;
  bool unsetDate;
  termpeer::Date date;
  bool unsetTime;
  termpeer::Clock time;
  std::uint8_t attributes;
  const char* name;
};

class PcSetFileInfo : public testing::TestWithParam<SetInfoCase> {};

TEST_P(PcSetFileInfo, ReadsThePartsByPosition) {
  const SetInfoCase& c = GetParam();
  Bytes buffer(kFrameBufferSize);
  ASSERT_EQ(BuildSetFileInfo(buffer, c.step), kNormalEnding);
  termpeer::Deframer deframer;
  deframer.Push(std::span(buffer).first(FrameLength(buffer)));
  auto f = deframer.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->cmd, 'U');
  auto h = termpeer::ReadFileHead(*f);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->size, c.size);
  EXPECT_EQ(h->unsetDate, c.unsetDate);
  if (!c.unsetDate) {
    EXPECT_EQ(h->date, c.date);
  }
  EXPECT_EQ(h->unsetTime, c.unsetTime);
  if (!c.unsetTime) {
    EXPECT_EQ(h->time, c.time);
  }
  EXPECT_EQ(h->attributes, c.attributes);
  EXPECT_EQ(h->name, c.name);
}

// FFFFFFFF and FFFFFF in place of date and time mean "not set". Attribute letters combine in any
// order: HR is 0x03, SA is 0x24, all four are 0x27, and Z is none. The last row shows how spaces
// count: repeated ones between the parts are skipped and none is needed before the $, but after
// the attributes a single space ends the part and any further one belongs to the name, hence "
// \\x".
INSTANTIATE_TEST_SUITE_P(
    Steps, PcSetFileInfo,
    testing::Values(SetInfoCase{"U 0 FFFFFFFF $ FFFFFF Z \\a.txt", 0, true, {}, true, {}, 0, "\\a.txt"},
                    SetInfoCase{"U 120 2024-05-31 $ 13:05:00 HR \\data\\a.txt", 120, false, {31, 5, 2024}, false,
                                {13, 5, 0}, 0x03, "\\data\\a.txt"},
                    SetInfoCase{"U 10 FFFFFFFF $ 03:04:05 SA \\my dir\\a b.txt", 10, true, {}, false, {3, 4, 5}, 0x24,
                                "\\my dir\\a b.txt"},
                    SetInfoCase{"U  7  2001-02-03$  FFFFFF   HRAS  \\x", 7, false, {3, 2, 2001}, true, {}, 0x27, " \\x"}));

TEST_F(PcToTerminal, DataFrame) {
  // The parameter is longer than its field and is cut to 26 characters without an error. tLen is
  // sent as given and is not worked out from the data.
  DataFrameFields fields{0x01, 0x02, 0x83, 0xCAFEBABE, 0x04, "a parameter longer than twenty-six"};
  const Bytes data(2000, 0x5A);
  ASSERT_EQ(BuildDataFrame(buffer, fields, data), kNormalEnding);
  Frame zf = Read();
  auto z = termpeer::ReadZ(zf);
  ASSERT_TRUE(z);
  EXPECT_EQ(zf.data.size(), 2034u);
  EXPECT_EQ(z->eot, 0x01);
  EXPECT_EQ(z->pCode, 0x02);
  EXPECT_EQ(z->sCmd, 0x83);
  EXPECT_EQ(z->tLen, 0xCAFEBABEu);
  EXPECT_EQ(z->pType, 0x04);
  EXPECT_EQ(z->cParam, "a parameter longer than tw");
  EXPECT_EQ(z->payload, data);

  // Data that is too long is refused where a long parameter is cut: 2001 bytes would make 2035
  // with the 34 fixed ones.
  EXPECT_EQ(BuildDataFrame(buffer, fields, Bytes(2001)), kDataLengthError);
}

TEST_F(PcToTerminal, Replies) {
  // One source serves all the replies. Each kind takes from it what it needs, so the short replies
  // below work with it untouched, and later steps fill it in as they go.
  ReplySource source;
  struct ShortCase {
    int kind;
    char letter;
    std::uint8_t sub;
  };
  for (const ShortCase& c : {ShortCase{kReplySendAnnounce, 'S', 't'}, ShortCase{kReplyFileHeader, 'A', 'i'},
                             ShortCase{kReplyLastBlock, 'S', 'd'}, ShortCase{kReplyDelete, 'D', 3},
                             ShortCase{kReplyMove, 'M', 0}, ShortCase{kReplyData, 'Z', 0}}) {
    ASSERT_EQ(BuildReply(buffer, c.kind, static_cast<std::uint8_t>(c.letter), c.sub, source), kNormalEnding);
    Frame r = Read();
    EXPECT_EQ(r.side, 0);
    EXPECT_EQ(r.cmd, c.letter);
    EXPECT_EQ(r.sub, c.sub);
    EXPECT_EQ(termpeer::ReadShortReply(r), (std::array<std::uint8_t, 2>{0, 0}));
  }

  source.date = PackDate(31, 12, 2023);
  source.time = {59, 58, 23};
  ASSERT_EQ(BuildReply(buffer, kReplyDateTime, 'J', 0, source), kNormalEnding);
  Frame j = Read();
  EXPECT_EQ(j.side, 0);
  auto dt = termpeer::ReadDateTime(j);
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->date, (termpeer::Date{31, 12, 2023}));
  EXPECT_EQ(dt->time, (termpeer::Clock{23, 58, 59}));

  source.file = FileHeader{77, PackDate(5, 6, 2007), {1, 2, 3}, kAttrHidden, "C:\\d\\x.txt"};
  ASSERT_EQ(BuildReply(buffer, kReplyFileInfo, 'V', 'n', source), kNormalEnding);
  Frame v = Read();
  EXPECT_EQ(v.sub, 'n');
  auto head = termpeer::ReadFileHead(v);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size, 77u);
  EXPECT_EQ(head->name, "C:\\d\\x.txt");
  source.file = FileHeader{};
  ASSERT_EQ(BuildReply(buffer, kReplyFileInfo, 'V', 'f', source), kNormalEnding);
  Frame none = Read();
  // With no file to report, the reply is the 13 fixed bytes of a file header, all zero, the last
  // being the NUL of the empty name.
  EXPECT_EQ(none.data, Bytes(13, 0));

  source.identity.sessionNumber = 255;
  ASSERT_EQ(BuildReply(buffer, kReplyIdentification, 'X', 0, source), kNormalEnding);
  Frame x = Read();
  EXPECT_EQ(x.data.size(), 7u);
  auto id = termpeer::ReadIdentity(x);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->session, 255);
  EXPECT_EQ(id->id, (std::array<std::uint8_t, 5>{'1', 'A', 'T', 0, 'W'}));
  source.identity.name = "PC";
  ASSERT_EQ(BuildReply(buffer, kReplyIdentification, 'X', 0, source), kNormalEnding);
  // The name adds its two characters and a NUL to the five identity bytes, 8 in all, after the two
  // session bytes. Without a name the NUL is left out too, which gives the 7 above.
  EXPECT_EQ(Read().data.size(), 2u + 8u);

  EXPECT_EQ(BuildReply(buffer, 3, 'S', 'd', source), kParameterError);
  // A refused reply must also wipe the start of the buffer, which still held the identification
  // frame built just before; otherwise that old frame could be sent as the answer.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 7), Bytes(7, 0));
}

TEST(PcBuilders, RefuseWhatTheBufferCannotHold) {
  Bytes small(16);
  // A display frame takes eight bytes more than its text, so eight characters fill the 16 bytes
  // exactly and nine do not fit.
  EXPECT_EQ(BuildDisplay(small, "P " + std::string(9, 'x')), kDataLengthError);
  EXPECT_EQ(BuildDisplay(small, "P " + std::string(8, 'x')), kNormalEnding);
  EXPECT_EQ(BuildDataBlock(small, 'S', 0, Bytes(8), true), kDataLengthError);
  // Ten bytes of spare room keep the buffer from being the reason for the refusal below: 64999
  // content bytes plus number and flag are 65001, one over the limit for a block.
  Bytes full(kFrameBufferSize + 10);
  EXPECT_EQ(BuildDataBlock(full, 'S', 0, Bytes(64998), true), kNormalEnding);
  EXPECT_EQ(BuildDataBlock(full, 'S', 0, Bytes(64999), true), kDataLengthError);
}

TEST(PcBuilders, TransferStepsSplitIntoFlagsSourcesAndDestination) {
  TransferStep t;
  // The flags are the letters between the S and the first space; later spaces belong to the paths.
  // An empty destination is allowed as long as the "##" is there.
  ASSERT_EQ(ReadTransferStep("SRUO C:\\my dir\\*.txt::b.txt##", t), kNormalEnding);
  EXPECT_EQ(t.flags, "RUO");
  EXPECT_TRUE(t.HasFlag('U'));
  EXPECT_EQ(t.sources, "C:\\my dir\\*.txt::b.txt");
  EXPECT_EQ(t.destination, "");
  // The same object is read into again, so flags and destination left from the first step must be
  // replaced, even by nothing.
  ASSERT_EQ(ReadTransferStep("R \\x\\*.*##C:\\y", t), kNormalEnding);
  EXPECT_EQ(t.flags, "");
  EXPECT_EQ(t.destination, "C:\\y");
  EXPECT_EQ(ReadTransferStep("S a.txt", t), kParameterError);  // no destination
}

TEST(PcBuilders, DateTimeStepWithoutDateOrTimeIsRefused) {
  Bytes buffer(64);
  EXPECT_EQ(BuildSetDateTime(buffer, "T 2024/01/02$03:04:05"), kParameterError);
  EXPECT_EQ(BuildSetDateTime(buffer, "T 2024-01-02$"), kParameterError);
  // A time group that is not a number is no time, not a time read around the stray letter.
  EXPECT_EQ(BuildSetDateTime(buffer, "T 2024-01-02$12:3O:00"), kParameterError);
  EXPECT_EQ(BuildSetFileInfo(buffer, "U 0 FFFFFFFF $ 12:3O:00 Z \\a"), kParameterError);
}

TEST(PcBuilders, SizesTheTerminalWouldRefuseAreNotBuilt) {
  Bytes buffer(kFrameBufferSize);
  EXPECT_EQ(BuildSendAnnounce(buffer, 1, kMaxAnnouncedSize, false), kNormalEnding);
  EXPECT_EQ(BuildSendAnnounce(buffer, 1, kMaxAnnouncedSize + 1, false), kFileSizeError);
  FileHeader header{kMaxAnnouncedSize, PackDate(1, 1, 2024), {}, 0, "\\a"};
  EXPECT_EQ(BuildFileHeader(buffer, 'S', header), kNormalEnding);
  header.size = kMaxAnnouncedSize + 1;
  EXPECT_EQ(BuildFileHeader(buffer, 'A', header), kFileSizeError);
  // The largest size written in decimal, since the step carries it as text: 4294836225 is
  // 0xFFFE0001, and one more is refused.
  EXPECT_EQ(BuildSetFileInfo(buffer, "U 4294836225 FFFFFFFF $ FFFFFF Z \\a"), kNormalEnding);
  EXPECT_EQ(BuildSetFileInfo(buffer, "U 4294836226 FFFFFFFF $ FFFFFF Z \\a"), kFileSizeError);
}

}  // namespace
}  // namespace kiv::zly
