#include "lzrreading/read_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kiv::lzr::AppendBuffer;
using kiv::lzr::Formatted;
using kiv::lzr::FormatRules;
using kiv::lzr::ReadText;
using kiv::lzr::Symbology;

ReadText Text(const std::string& s) {
  ReadText r;
  std::copy(s.begin(), s.end(), r.data.begin());
  r.length = static_cast<std::uint32_t>(s.size());
  return r;
}

std::string Str(const ReadText& r) { return std::string(r.data.begin(), r.data.begin() + r.length); }

struct FormatCase {
  const char* name;
  std::int32_t code;
  Symbology symbology;  // whose settings the case sets
  std::uint8_t outFormat;
  std::uint8_t chkch;
  FormatRules rules;
  std::string in;
  std::string out;
};

TEST(FormatRead, OutputFormsReshapeTheReadBySymbologySettings) {
  const FormatCase cases[] = {
      {"EAN-13 OF 8: 14 wide", 2, Symbology::Wpc, 8, 1, FormatRules::Laser, "4901234567894", "04901234567894"},
      {"EAN-8 OF 4: 14 wide", 5, Symbology::Wpc, 4, 1, FormatRules::Laser, "49012347", "00000049012347"},
      {"EAN-8 OF 8 only widens EAN-13", 5, Symbology::Wpc, 8, 1, FormatRules::Laser, "49012347", "49012347"},
      {"UPC-A OF 2: a leading zero", 3, Symbology::Wpc, 2, 1, FormatRules::Laser, "012345678905", "0012345678905"},
      {"UPC-A OF 1: number system dropped", 3, Symbology::Wpc, 1, 1, FormatRules::Laser, "012345678905",
       "12345678905"},
      {"UPC-E CHKCH 0: check digit dropped", 7, Symbology::UpcE, 0, 0, FormatRules::Laser, "01234565", "0123456"},
      {"UPC-E OF 1 CHKCH 0: six digits", 7, Symbology::UpcE, 1, 0, FormatRules::Laser, "01234565", "123456"},
      {"UPC-E OF 2: six zeros in front", 7, Symbology::UpcE, 2, 0, FormatRules::Laser, "01234565",
       "00000001234565"},
      {"Code 39 OF 1: start and stop removed", 8, Symbology::Code39, 1, 1, FormatRules::Laser, "*ABC*", "ABC"},
      {"NW-7 OF 1: start and stop removed", 9, Symbology::Nw7, 1, 0, FormatRules::Laser, "A123B", "123"},
      {"UPC-A with add-on OF 1", 0x4003, Symbology::WpcAddon, 1, 1, FormatRules::Laser, "01234567890512",
       "1234567890512"},
      {"UPC-E with add-on CHKCH 0", 0x2007, Symbology::UpcEAddon, 0, 0, FormatRules::Laser, "0123456512345",
       "012345612345"},
      {"imager UPC-A: always a leading zero", 3, Symbology::Wpc, 0, 1, FormatRules::Imager, "012345678905",
       "0012345678905"},
      {"imager UPC-A OF 2: two zeros", 3, Symbology::Wpc, 2, 1, FormatRules::Imager, "012345678905",
       "00012345678905"},
      {"imager UPC-E keeps its check digit", 7, Symbology::UpcE, 1, 0, FormatRules::Imager, "01234565",
       "01234565"},
  };
  for (const FormatCase& c : cases) {
    kiv::lzr::LzrOptions o = kiv::lzr::DefaultLzrOptions();
    o.Code(c.symbology).outFormat = c.outFormat;
    o.Code(c.symbology).chkch = c.chkch;
    AppendBuffer append;
    ReadText r = Text(c.in);
    EXPECT_EQ(kiv::lzr::FormatRead(r, c.code, o, append, c.rules), Formatted::Output) << c.name;
    EXPECT_EQ(Str(r), c.out) << c.name;
  }
}

TEST(FormatRead, Code128PartsJoinIntoOneMessageOnlyWithBit6) {
  kiv::lzr::LzrOptions o = kiv::lzr::DefaultLzrOptions();
  AppendBuffer append;
  ReadText first = Text("PART1-");
  ReadText last = Text("PART2");

  o.Code(Symbology::Code128).outFormat = 0x40;
  EXPECT_EQ(kiv::lzr::FormatRead(first, 23, o, append, FormatRules::Laser), Formatted::PartKept);
  EXPECT_EQ(kiv::lzr::FormatRead(last, 13, o, append, FormatRules::Laser), Formatted::Output);
  EXPECT_EQ(Str(last), "PART1-PART2");
  EXPECT_EQ(append.length, 0u);

  o.Code(Symbology::Code128).outFormat = 0;
  first = Text("PART1-");
  last = Text("PART2");
  EXPECT_EQ(kiv::lzr::FormatRead(first, 23, o, append, FormatRules::Laser), Formatted::PartKept);
  EXPECT_EQ(kiv::lzr::FormatRead(last, 13, o, append, FormatRules::Laser), Formatted::Output);
  EXPECT_EQ(Str(last), "PART2") << "without bit 6 the first part is dropped";
}

TEST(FormatRead, AMessageThatCannotBeKeptWholeIsDroppedNotCut) {
  kiv::lzr::LzrOptions o = kiv::lzr::DefaultLzrOptions();
  o.Code(Symbology::Code128).outFormat = 0x40;
  AppendBuffer append;
  ReadText part = Text(std::string(60, 'A'));
  ReadText tooMuch = Text(std::string(50, 'B'));  // 110 > 98: does not fit
  ReadText last = Text("C");
  EXPECT_EQ(kiv::lzr::FormatRead(part, 23, o, append, FormatRules::Laser), Formatted::PartKept);
  EXPECT_EQ(kiv::lzr::FormatRead(tooMuch, 23, o, append, FormatRules::Laser), Formatted::PartKept);
  EXPECT_EQ(kiv::lzr::FormatRead(last, 13, o, append, FormatRules::Laser), Formatted::TooLong);
  ReadText next = Text("FRESH");
  EXPECT_EQ(kiv::lzr::FormatRead(next, 13, o, append, FormatRules::Laser), Formatted::Output);
  EXPECT_EQ(Str(next), "FRESH") << "the broken message does not leak into the next one";
}

TEST(FormatRead, TerminatorsAndTheRecordLimit) {
  const std::pair<std::uint8_t, std::string> rows[] = {{0, "12\r"}, {1, "12\n"}, {2, "12\r\n"}, {3, "12\t"}, {4, "12"}};
  for (const auto& [endCode, expected] : rows) {
    ReadText r = Text("12");
    ASSERT_TRUE(kiv::lzr::AppendTerminator(r, endCode));
    EXPECT_EQ(Str(r), expected) << int(endCode);
  }
  ReadText full = Text(std::string(99, '9'));
  ASSERT_TRUE(kiv::lzr::AppendTerminator(full, 2));
  EXPECT_FALSE(full.FitsRecord()) << "99 characters and CR LF make 101 bytes";
}

TEST(CodeValue, SymbologyBitsWithAddOnsAndPluginReturns) {
  kiv::lzr::PluginReturns returns{0x01000000, 0x77, 0, 0, 0, 0, 0, 0x80000000};
  const std::pair<std::int32_t, std::uint32_t> rows[] = {
      {1, 0x8},      {3, 0x8},      {7, 0x20},    {0x2001, 0x4}, {0x4007, 0x10}, {13, 0x200},  {24, 0x1000},
      {25, 0x4000},  {16, 0x800},   {257, 0x01000000}, {258, 0x77}, {264, 0x80000000}, {23, 0}, {99, 0}};
  for (const auto& [code, value] : rows) EXPECT_EQ(kiv::lzr::CodeValue(code, returns), value) << code;
}

}  // namespace
