// Settings: decoder lists, the customise table, registry values and the plug-in decoder.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "ean/ean_upc_reader.h"
#include "linear/code128_reader.h"
#include "linear/code39_reader.h"
#include "linear/code93_reader.h"
#include "linear/iata_reader.h"
#include "linear/msi_reader.h"
#include "linear/nw7_reader.h"
#include "linear/two_of_five_reader.h"
#include "platform/process/module.h"

namespace kiv::lzr::testing {
namespace {

class OptionsTest : public DecoderTest {};

TEST_F(OptionsTest, CodeMaskBuildsBothListsInTableOrder) {
  using Pair = std::pair<SymbolDecoder, SymbolDecoder>;
  const Pair ean{ean::EanUpcDecode, ean::EanUpcDecode2};
  const Pair code39{linear::DecodeCode39, linear::DecodeCode39Second};
  const Pair twoOfFive{linear::DecodeTwoOfFive, linear::DecodeTwoOfFiveSecond};
  const std::vector<Pair> all = {{linear::DecodeNw7, linear::DecodeNw7Second},
                                 code39,
                                 twoOfFive,
                                 {linear::DecodeCode93, linear::DecodeCode93Second},
                                 {linear::DecodeCode128, linear::DecodeCode128Second},
                                 {linear::DecodeMsi, linear::DecodeMsiSecond},
                                 ean,
                                 {linear::DecodeIata, linear::DecodeIataSecond}};
  struct Case {
    std::uint32_t mask;
    std::vector<Pair> lists;
  };
  const Case cases[] = {
      {0x3C, {ean}}, {0x4, {ean}},       {0x20, {ean}}, {0x3D, {code39, ean}}, {0x40, {twoOfFive}},
      {0xC0, {twoOfFive}}, {0x1FFFF, all}, {0x1000, {}},  {0, {}},
  };
  for (const Case& c : cases) {
    options_.readCode = c.mask;
    d().SetOption(&options_);
    ASSERT_EQ(d().listCount, c.lists.size()) << std::hex << c.mask;
    for (std::size_t i = 0; i < c.lists.size(); ++i) {
      EXPECT_EQ(d().mainList[i], c.lists[i].first) << std::hex << c.mask << " entry " << i;
      EXPECT_EQ(d().secondList[i], c.lists[i].second) << std::hex << c.mask << " entry " << i;
    }
  }
}

TEST_F(OptionsTest, OptionsAreReadThroughTheKeptPointer) {
  const std::string digits = std::string("450123456789") + CheckDigit("450123456789");
  const Widths w = Scan(Ean13Modules(digits));
  EXPECT_EQ(Decode(w).code, 2);
  options_.level = 3;  // a later change of the record takes effect at the next request
  EXPECT_EQ(Decode(w).code, 0);
}

TEST_F(OptionsTest, CustomisedFlagFollowsTheTableAgainstTheDefault) {
  LzrCustomise table{};
  d().SetCustomise(&table, sizeof table);
  EXPECT_FALSE(d().customised);
  table.rest[115] = 1;
  d().SetCustomise(&table, sizeof table);
  EXPECT_TRUE(d().customised);
  d().SetDefaultCustomise();
  EXPECT_TRUE(d().customised) << "the default table leaves the flag as it was";
  LzrCustomise out{};
  out.barWidth = 9;
  d().GetCustomise(&out, sizeof out);
  EXPECT_EQ(out.barWidth, 0u);

  // Copies stop at the table's 1152 bytes whatever count is given.
  std::vector<std::uint8_t> big(4000, 0xAB);
  d().SetCustomise(big.data(), static_cast<std::uint32_t>(big.size()));
  std::vector<std::uint8_t> back(4000, 0);
  d().GetCustomise(back.data(), static_cast<std::uint32_t>(back.size()));
  EXPECT_EQ(std::count(back.begin(), back.end(), 0xAB), 1152);
}

TEST_F(OptionsTest, RegistryValuesAreReadAtTheEntry) {
  EXPECT_EQ(d().requiredRank, 'A');
  EXPECT_EQ(d().decTblLog, 0u);
  EXPECT_EQ(d().stackCmp, 1u);
  struct Case {
    std::uint32_t rnkChk;
    char rank;
  };
  for (const Case& c : {Case{1, 'A'}, Case{2, 'B'}, Case{3, 'C'}, Case{4, 'D'}, Case{5, 'F'}, Case{6, 'Z'}, Case{0, 'Z'}}) {
    SetLaserValue(u"RnkChk", c.rnkChk);
    Fresh();
    EXPECT_EQ(d().requiredRank, c.rank) << c.rnkChk;
  }
  SetLaserValue(u"DecTblLog", 3);
  SetLaserValue(u"StackCmp", 4);
  Fresh();
  EXPECT_EQ(d().decTblLog, 3u);
  EXPECT_EQ(d().stackCmp, 4u);
}

// A scan that no symbology reads, with the plug-in's trigger as its first element.
Widths PluginScan(std::uint32_t first) {
  Widths w(20, 10);
  w[0] = first;
  return w;
}

TEST_F(OptionsTest, PluginBindsAllFiveEntriesAndReadsAfterTheSweeps) {
  EXPECT_EQ(d().LoadDecoder(), kPluginNotBound) << "no value";
  SetLaserString(u"Decoder", u"FakeDecoder.dll");
  ASSERT_EQ(d().LoadDecoder(), 0);

  Read r = Decode(PluginScan(7777));
  EXPECT_EQ(r.code, 51);
  EXPECT_EQ(r.text, "PLUGIN");
  EXPECT_EQ(r.start, 2);
  EXPECT_EQ(r.end, 4);

  // Its positions are kept within the caller's array.
  r = Decode(PluginScan(7778));
  EXPECT_EQ(r.code, 51);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.end, 20);

  // The second entry, after the second sweep; its 16-bit result is sign-extended.
  r = Decode(PluginScan(9999));
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.text, "TWO");
  // With no margins to try the second entry still runs.
  r = Decode(PluginScan(9999), 0, 0, 80);
  EXPECT_EQ(r.code, -1);

  d().SetOtherOption(3, 4);
  std::uintptr_t other[3] = {};
  const auto lastOther = reinterpret_cast<void (*)(std::uintptr_t*)>(
      win::GetProcAddress(win::GetModuleHandle(u"FakeDecoder.dll"), "FakeDecoder_LastOther"));
  ASSERT_NE(lastOther, nullptr);
  lastOther(other);
  EXPECT_EQ((std::array{other[0], other[1], other[2]}), (std::array<std::uintptr_t, 3>{1, 3, 4}));
  d().GetOtherOption(5, 6);
  lastOther(other);
  EXPECT_EQ((std::array{other[0], other[1], other[2]}), (std::array<std::uintptr_t, 3>{2, 5, 6}));
}

TEST_F(OptionsTest, PluginMissingAnEntryOrNamedByAPathIsNotBound) {
  for (const char16_t* name : {u"FakeDecoderPartial.dll", u"NoSuchDecoder.dll", u"..\\bin\\FakeDecoder.dll",
                               u"\\Windows\\FakeDecoder.dll", u"C:FakeDecoder.dll", u"/tmp/FakeDecoder.dll"}) {
    SetLaserString(u"Decoder", name);
    EXPECT_EQ(d().LoadDecoder(), kPluginNotBound);
    EXPECT_EQ(d().plugin.decode, nullptr);
    EXPECT_EQ(Decode(PluginScan(7777)).code, 0);
  }
  // Without a plug-in the pass-through calls do nothing.
  d().SetOtherOption(1, 2);
  d().GetOtherOption(1, 2);
}

}  // namespace
}  // namespace kiv::lzr::testing
