// The control codes as callers send them: results, refusals, and the decode of given widths.
#include <gtest/gtest.h>

#include <string>

#include "driver_fixture.h"
#include "lzrhw/scene.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "readers.h"

namespace kiv::lzr::testing {
namespace {

std::uint32_t C(Code code) { return static_cast<std::uint32_t>(code); }

class ControlCodes : public LaserDriver {
 protected:
  void SetUp() override {
    LaserDriver::SetUp();
    ASSERT_TRUE(Open());
  }
};

TEST_F(ControlCodes, OneOpenOneSessionAndScansOnlyInASession) {
  EXPECT_EQ(win::CreateFile(kDriverDevice, 0, 0, nullptr, win::OPEN_EXISTING, 0, 0), win::INVALID_HANDLE_VALUE)
      << "one open at a time";
  EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kNoSession);
  Notifications notes;
  ASSERT_EQ(OpenSession(notes.window()), kOk);
  EXPECT_EQ(OpenSession(notes.window()), kBusy);
  EXPECT_EQ(Result(C(Code::StartProgramScan), Words({301})), kOutOfRange);
  EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kOk);
  ASSERT_TRUE(WaitUntil([] { return kiv::lzrhw::Current().beamOn; }));
  EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kScanRunning);
  EXPECT_EQ(Result(C(Code::StopScan)), kOk);
  EXPECT_TRUE(WaitUntil([] { return !kiv::lzrhw::Current().beamOn; })) << "the stop ends the scan";
  EXPECT_EQ(Result(C(Code::CloseSession)), kOk);
  EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kNoSession);
}

TEST_F(ControlCodes, ReadModeTwoScansFromTheSessionOn) {
  LzrOptions o = DefaultLzrOptions();
  o.readMode = 2;
  SetOptions(o);
  Notifications notes;
  EXPECT_EQ(OpenSession(notes.window()), kOk);
  ASSERT_TRUE(WaitUntil([] { return kiv::lzrhw::Current().beamOn; }));
  EXPECT_EQ(OpenSession(notes.window()), kScanRunning) << "a second open answers with the program scan's result";
  Result(C(Code::StopScan));
}

TEST_F(ControlCodes, EmptyRingAndFixedAnswers) {
  const Bytes taken = Request(C(Code::TakeRecord), {}, sizeof(TakenRecord));
  EXPECT_EQ(static_cast<std::int32_t>(WordAt(taken, 100)), -1);
  EXPECT_EQ(WordAt(taken, 104), 0u);
  EXPECT_EQ(WordAt(taken, 108), 0u);
  const Bytes byte = Request(C(Code::TakeByte), {}, 8);
  EXPECT_EQ(WordAt(byte, 0), 0u);
  EXPECT_EQ(static_cast<std::int32_t>(WordAt(byte, 4)), -1);

  const Bytes version = Request(C(Code::Version), {}, kVersionBlock);
  std::u16string text;
  for (std::size_t i = 0; version[i] != 0 || version[i + 1] != 0; i += 2) text.push_back(version[i] | version[i + 1] << 8);
  EXPECT_EQ(text, u"Laser Scanner Driver 1.04.006");
  EXPECT_EQ(std::count(version.begin() + 58, version.end(), 0), kVersionBlock - 58) << "the rest is zero";

  for (std::uint32_t unused : {12u, 30u, 40u, 50u, 59u, 62u, 65u, 1000u})
    EXPECT_EQ(Request(unused, Words({1, 2, 3}), 16), Bytes(16, 0xEE)) << unused;

  EXPECT_EQ(Result(C(Code::FeatureSupported), Words({108})), kOk);
  EXPECT_EQ(Result(C(Code::FeatureSupported), Words({150})), kNotSupported);
  EXPECT_EQ(Result(C(Code::FeatureSupported), Words({2})), kNotSupported);
}

TEST_F(ControlCodes, OptionsAreTakenUncheckedAndCustomiseCopiesAreBounded) {
  LzrOptions o = DefaultLzrOptions();
  o.outBuff = 1;  // validation would refuse it; code 4 does not validate
  o.readCnt = 40;
  SetOptions(o);
  EXPECT_EQ(Options().outBuff, 1);
  EXPECT_EQ(Options().readCnt, 40u);

  Bytes table(2000, 0x11);
  EXPECT_EQ(Result(C(Code::SetCustomise), table), kOk);
  const Bytes back = Request(C(Code::GetCustomise), {}, 1200);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 1152), Bytes(1152, 0x11));
  EXPECT_EQ(Bytes(back.begin() + 1152, back.end()), Bytes(48, 0xEE)) << "at most 1152 bytes go out";
  EXPECT_EQ(Request(C(Code::GetCustomise), {}, 3), Bytes(3, 0x11));
}

struct ShortCase {
  Code code;
  std::uint32_t in;
  std::uint32_t out;
};

TEST_F(ControlCodes, ShortBlocksAreRefusedWithoutTouchingAnything) {
  const ShortCase cases[] = {
      {Code::OpenSession, 8, 4},       {Code::OpenSession, 12, 3},     {Code::StartProgramScan, 3, 4},
      {Code::SetOptions, 251, 4},      {Code::GetOptions, 0, 255},     {Code::TakeRecord, 0, 111},
      {Code::CountRecords, 0, 11},     {Code::LastStatus, 0, 7},       {Code::CalibrateSwing, 0, 67},
      {Code::CopyRing, 0, 987},        {Code::ScanTestCapture, 4, 100}, {Code::TakeByte, 0, 7},
      {Code::SetSwing, 19, 4},         {Code::GetSwing, 0, 23},        {Code::SetMarginCheck, 0, 4},
      {Code::DecodeWidths, 4, 107},    {Code::ValidateOptions, 2807, 4}, {Code::SaveSettings, 1403, 4},
      {Code::LoadSettings, 1403, 4},   {Code::Version, 0, 767},        {Code::Defaults, 0, 1403},
      {Code::OptionRanges, 0, 251},    {Code::SelectableValues, 0, 2911}, {Code::SaveSettingsAs, 3451, 4},
      {Code::LoadSettingsFrom, 2048, 4},
  };
  const LzrOptions before = Options();
  for (const ShortCase& c : cases) {
    Bytes in(c.in, 0x01);
    if (c.code == Code::ScanTestCapture) in = Words({1});  // one scan needs far more than 100 bytes
    EXPECT_EQ(Request(C(c.code), in, c.out), Bytes(c.out, 0xEE)) << static_cast<int>(c.code);
  }
  const LzrOptions after = Options();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FALSE(kiv::lzrhw::Current().beamOn);
  EXPECT_TRUE(kiv::lzrhw::Actions().empty()) << "no refused request reached the hardware";
}

TEST_F(ControlCodes, DecodeWidthsReadsCorpusSymbolsAsZbarDoes) {
  for (const char* file : {"ean13_gnu_clean_0.txt", "ean8_zint_clean_0.txt", "upca_gnu_clean_0.txt",
                           "upce_zint_clean_0.txt", "addon2_zint_clean_0.txt", "addon5_gnu_clean_0.txt"}) {
    corpus::CorpusFile corpus;
    ASSERT_TRUE(corpus::Read(std::filesystem::path(KIV_DECODER_CORPUS) / file, &corpus)) << file;
    differential::ZbarReader zbar(corpus.symbology);
    std::size_t agreed = 0;
    for (const corpus::Stream& s : corpus.streams) {
      Bytes in = Words({static_cast<std::uint32_t>(s.widths.size())});
      for (std::uint32_t w : s.widths) {
        const Bytes word = Words({w});
        in.insert(in.end(), word.begin(), word.end());
      }
      const Bytes out = Request(C(Code::DecodeWidths), in, 8 + kDataCapacity);
      const std::string text(out.begin() + 8, out.begin() + 8 + WordAt(out, 4));
      EXPECT_EQ(static_cast<std::int32_t>(WordAt(out, 0)), s.code) << file << " " << s.text;
      const std::string expected = s.code == 3 && text.size() == 12 ? s.text.substr(1) : s.text;
      EXPECT_EQ(text, expected) << file;
      const differential::Reading peer = zbar.Read(s.widths);
      if (peer.text == s.text) ++agreed;
      // zbar reads add-ons only after the symbol: reversed, it gives the symbol alone.
      else EXPECT_TRUE(peer.text.empty() || (s.reversed && s.text.starts_with(peer.text))) << file << " " << peer.text;
    }
    EXPECT_GE(agreed, corpus.streams.size() / 2) << file;
  }
}

TEST_F(ControlCodes, DecodeWidthsTakesOnlyWhatTheBlockHolds) {
  Bytes in = Words({5000});  // claims 5000 widths, carries none
  EXPECT_EQ(Request(C(Code::DecodeWidths), in, 108), Bytes(108, 0xEE));
  in = Words({2000});
  in.resize(4 + 4 * 2000, 0x10);
  const Bytes out = Request(C(Code::DecodeWidths), in, 108);
  EXPECT_EQ(WordAt(out, 0), 0u) << "more than 1024 elements read nothing";
}

}  // namespace
}  // namespace kiv::lzr::testing
