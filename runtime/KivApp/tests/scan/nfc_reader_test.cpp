// NFC cards through the NFC libraries' stand-ins: which blocks are authenticated and read, the
// exact FeliCa frames, a card held in the field read once, the buffer's bound, and protected
// settings made by openssl's own encryptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hwjournal/journal.h"
#include "kivapp/kiv_nfc_reader.h"
#include "kivapp/kiv_setting_crypt.h"
#include "nfc/cards.h"
#include "nfc/nfc_api.h"
#include "platform/text/text.h"
#include "scan_terminal.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

using Lines = std::vector<std::string>;
using kiv::nfc::Block;

// Gives a block whose bytes all hold one value, so that a single byte of the data read tells which
// block it came from.
Block Filled(std::uint8_t value) {
  Block b;
  b.fill(value);
  return b;
}

// Lines of one library's journal that start with the function name.
Lines Calls(const char* library, const std::string& function) {
  // The prefix may include arguments: "NFCHFTagReadMulti 256" picks only the calls that start at
  // block 256. The result is a fresh copy each time, so a wait has to call this again to see new
  // lines.
  Lines out;
  for (const std::string& line : kiv::hwjournal::Lines(library))
    if (line.rfind(function, 0) == 0) out.push_back(line);
  return out;
}

class NfcReading : public testing::ScanTerminal {
 protected:
  // Polls with the settings until one read is notified; the bytes read.
  std::string ReadOnce(const KivNfcSettings& settings) {
    // Declared before the reader and therefore destroyed after it, so the window handle stays
    // valid as long as the reader can notify.
    testing::ScanWindow window;
    KivNfcReader reader;
    EXPECT_TRUE(reader.Available());
    reader.SetWindow(window.hwnd());
    EXPECT_EQ(reader.OpenLibrary(), 0);
    // The settings are passed by address. The caller's object outlives this function, and with it
    // the polling.
    EXPECT_EQ(reader.StartPolling(&settings), 0);
    const auto& notes = window.WaitFor(1);
    // The second value tells the kind of reader: 3 for a card, where the imager test expects 2.
    EXPECT_EQ(notes, (std::vector<std::pair<win::WPARAM, win::LPARAM>>{{0, 3}}));
    // Polling ends before the buffer is copied, so no later poll can change the data in between.
    reader.StopPolling();
    return std::string(reinterpret_cast<const char*>(reader.Data()), reader.Length());
  }
};

// The authentications are the complete list in order, and the byte count is 16 for each block
// read.
struct MifareCase {
  const char* name;
  std::u16string setting;
  Lines authentications;
  std::size_t bytes;
};

TEST_F(NfcReading, MifareSectorsAreAuthenticatedOnceEach) {
  kiv::nfc::MifareCard card;
  card.uid = {0x04, 0xA1, 0xB2, 0xC3};
  const kiv::nfc::Key a{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  const kiv::nfc::Key b{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  // Keys are stored under the sector's trailer block: 7 closes blocks 4 to 7, 127 closes 124 to
  // 127, and 143 closes 128 to 143.
  card.keys[7] = {a, b};
  card.keys[127] = {a, b};
  card.keys[143] = {a, b};
  // Each block is filled with its own number, which fits a byte because the numbers stay below
  // 200.
  for (std::uint16_t block = 0; block < 200; ++block) card.blocks[block] = Filled(static_cast<std::uint8_t>(block));
  const MifareCase cases[] = {
      {"one range, one sector", u"4-6;A0A1A2A3A4A5", {"NFCMifareAuthentication 1 ****** 7"}, 48},
      {"both keys, 0x prefix", u"5;0xa0a1a2a3a4a5;0XB0B1B2B3B4B5",
       {"NFCMifareAuthentication 1 ****** 7", "NFCMifareAuthentication 2 ****** 7"}, 16},
      {"across the 4- and 16-block sectors", u"126-129;A0A1A2A3A4A5",
       {"NFCMifareAuthentication 1 ****** 127", "NFCMifareAuthentication 1 ****** 143"}, 64},
      {"a sector without keys is not authenticated", u"1-2", {}, 32},
  };
  for (const MifareCase& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::nfc::PutInField(card);
    kiv::hwjournal::Clear();
    KivNfcSettings settings;
    settings.ParseMifare(c.setting);
    const std::string data = ReadOnce(settings);
    EXPECT_EQ(Calls("NfcMifareKit", "NFCMifareAuthentication"), c.authentications);
    ASSERT_EQ(data.size(), c.bytes);
    // As each block holds its own number, the first and last bytes must equal the ends of the
    // range.
    EXPECT_EQ(static_cast<std::uint8_t>(data[0]), settings.mifareBlocks[0].first) << "blocks in order";
    EXPECT_EQ(static_cast<std::uint8_t>(data.back()), settings.mifareBlocks[0].last);
    kiv::nfc::TakeAway();
  }
}

TEST_F(NfcReading, MifareTextsTakeKeysPerTrailer) {
  KivNfcSettings s;
  // Keys go to ranges by position. The second A key covers 126-129 and so is entered for both
  // trailers, 127 and 143. The third range has no A key, and the two empty places in the B list
  // leave its only key to block 9, whose trailer is 11.
  s.ParseMifare(u"4-6,126-129,9;A0A1A2A3A4A5,0x0102030405FF;,,B0B1B2B3B4B5");
  EXPECT_EQ(s.mifareBlocks, (std::vector<NfcBlockRange>{{4, 6}, {126, 129}, {9, 9}}));
  const auto trailers = [](const std::vector<NfcMifareKey>& keys) {
    std::vector<std::uint16_t> t;
    for (const NfcMifareKey& k : keys) t.push_back(k.trailer);
    return t;
  };
  EXPECT_EQ(trailers(s.keysA), (std::vector<std::uint16_t>{7, 127, 143}));
  EXPECT_EQ(trailers(s.keysB), (std::vector<std::uint16_t>{11}));
  EXPECT_EQ(s.keysA[1].key, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 0xFF}));
  EXPECT_EQ(s.cardTypes, 0x1u);
  // Sectors have four blocks below 128 and sixteen from there on, and the last block is the
  // trailer. So 127 is its own trailer, 128 leads to 143, and 4 leads to 7.
  EXPECT_EQ(MifareTrailerOf(127), 127);
  EXPECT_EQ(MifareTrailerOf(128), 143);
  EXPECT_EQ(MifareTrailerOf(4), 7);
}

TEST_F(NfcReading, FelicaFramesAreExactAndServicesFollowEachOther) {
  kiv::nfc::FelicaCard card;
  card.idm = {0x01, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x88};
  card.pmm = {0x10, 0x0B, 0x4B, 0x42, 0x84, 0x85, 0xD0, 0xFF};
  card.systems = {{0x12FC, {{0x090F, {Filled(1), Filled(2)}}, {0x100B, {Filled(3), Filled(4), Filled(5)}}}}};
  kiv::nfc::PutInField(card);
  KivNfcSettings settings;
  // Services, block ranges and system codes are matched by position. Only one system code is
  // given, so the second service is left without one.
  settings.ParseFelica(u"090F,100B;0-1,0-2;12FC");
  ASSERT_EQ(settings.felica.size(), 2u);
  EXPECT_EQ(settings.felica[1].system, 0xFFFF) << "a missing system code matches any";
  const std::string data = ReadOnce(settings);
  // Two blocks of the first service and three of the second make 5 * 16 = 80 bytes, which puts the
  // second service's data at offset 32.
  ASSERT_EQ(data.size(), 80u);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[16], 2);
  EXPECT_EQ(data[32], 3) << "the second service's blocks behind the first's";
  EXPECT_EQ(data[79], 5);
  const Lines frames = Calls("NfcKit", "NFCExchangeData");
  // Each service takes one Polling frame and then one read frame per block: 1 + 2 for the first
  // and 1 + 3 for the second. That makes frame 3 the second Polling.
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[0], "NFCExchangeData 0600FC120100 64") << "system code 12FC as FC 12";
  // The frame starts with its own length, 16, and the command 06, followed by the card's eight IDm
  // bytes. Then come one service, its code 090F with the low byte first, and one block element, 80
  // 00, for block 0.
  EXPECT_EQ(frames[1], "NFCExchangeData 1006012E3D4C5B6A7988010F09018000 64");
  EXPECT_EQ(frames[3], "NFCExchangeData 0600FFFF0100 64");
  EXPECT_EQ(frames[6], "NFCExchangeData 1006012E3D4C5B6A7988010B10018002 64");
}

TEST_F(NfcReading, FelicaRefusalsAreFailedReads) {
  kiv::nfc::FelicaCard card;
  card.idm = {1, 2, 3, 4, 5, 6, 7, 8};
  card.systems = {{0x0003, {{0x090F, {Filled(1)}}}}};
  // What the card answers: a Polling frame with a system it has, Read Without Encryption of
  // a block it has; everything else is refused or unanswered.
  const std::vector<std::uint8_t> polling{6, 0x00, 0x03, 0x00, 1, 0};
  // The reply has a length byte, a response code, eight bytes each of IDm and PMm, and the
  // two-byte system code that the request asked for: 20 in all.
  EXPECT_EQ(kiv::nfc::FelicaReply(card, polling.data(), polling.size()).size(), 20u);
  const std::vector<std::uint8_t> otherSystem{6, 0x00, 0xFC, 0x12, 1, 0};
  EXPECT_TRUE(kiv::nfc::FelicaReply(card, otherSystem.data(), otherSystem.size()).empty());
  // The length byte says 7 while the frame has six bytes, so the card stays silent.
  const std::vector<std::uint8_t> badLength{7, 0x00, 0x03, 0x00, 1, 0};
  EXPECT_TRUE(kiv::nfc::FelicaReply(card, badLength.data(), badLength.size()).empty());
  // Asks for block 5 of a service that has only block 0.
  std::vector<std::uint8_t> read{16, 0x06, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0x0F, 0x09, 1, 0x80, 5};
  const auto refused = kiv::nfc::FelicaReply(card, read.data(), read.size());
  // A refusal carries no block data: length, response code, eight IDm bytes and two status flags
  // make 12, and index 10 is the first flag.
  ASSERT_EQ(refused.size(), 12u);
  EXPECT_NE(refused[10], 0) << "a block the service lacks: status flag set";

  // Through the reader: a system code the card lacks, or a block it lacks, gives no read.
  kiv::nfc::PutInField(card);
  // The first setting fails at Polling. The second finds the card and its block 0 but fails at
  // block 1, and then nothing of block 0 may be kept either.
  for (const char16_t* setting : {u"090F;0;12FC", u"090F;0-1;0003"}) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(setting));
    KivNfcSettings settings;
    settings.ParseFelica(setting);
    testing::ScanWindow window;
    KivNfcReader reader;
    reader.SetWindow(window.hwnd());
    ASSERT_EQ(reader.StartPolling(&settings), 0);
    // The refused card is remembered; polls go on without a read until it leaves.
    ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return Calls("NfcKit", "NFCPollingCard").size() >= 3; }));
    reader.StopPolling();
    EXPECT_TRUE(window.Drain().empty());
    EXPECT_EQ(reader.Length(), 0u);
    // Emptied so that the wait for three polls counts afresh for the next setting.
    kiv::hwjournal::Clear();
    kiv::nfc::TakeAway();
    kiv::nfc::PutInField(card);
  }
}

TEST_F(NfcReading, ACardHeldInTheFieldIsReadOnce) {
  kiv::nfc::TagCard tag;
  tag.uid = {0xE0, 4, 1, 2, 3, 4, 5, 6};
  tag.blocks = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  kiv::nfc::PutInField(tag);
  KivNfcSettings settings;
  // Two ranges over four-byte blocks: 8 bytes from blocks 0 and 1, then 4 bytes from block 2.
  ASSERT_EQ(settings.TakeTag(u"0-1,2"), 0);
  testing::ScanWindow window;
  KivNfcReader reader;
  reader.SetWindow(window.hwnd());
  ASSERT_EQ(reader.StartPolling(&settings), 0);
  ASSERT_EQ(window.WaitFor(1).size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.Data()), reader.Length()),
            std::string("\1\2\3\4\5\6\7\x8\x9\xA\xB\xC", 12));
  EXPECT_EQ(kiv::termsys::Journal().back().function, "SysPlayBuzzer");
  // Polling again (as the screen does after the read) with the card still there: no read.
  kiv::hwjournal::Clear();
  ASSERT_EQ(reader.Restart(), 0);
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return Calls("NfcKit", "NFCPollingCard").size() >= 4; }));
  // The window keeps the notes it has already received, so a size of 1 means that nothing was
  // added to the first read.
  EXPECT_EQ(window.Drain().size(), 1u);
  // Away (until a poll that began after has ended: it found no card) and back: read again.
  kiv::nfc::TakeAway();
  // A poll is noted when it starts. The next one after this count began with the card already
  // gone, and the one after that shows that it has ended, hence the wait for two more.
  const std::size_t polled = Calls("NfcKit", "NFCPollingCard").size();
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([&] { return Calls("NfcKit", "NFCPollingCard").size() >= polled + 2; }));
  kiv::nfc::PutInField(tag);
  EXPECT_EQ(window.WaitFor(2).size(), 2u);
  reader.StopPolling();
  // The buffer has 1024 bytes. The first range used 8 of them, so the second is offered 1016.
  EXPECT_EQ(Calls("NfcHFTagKit", "NFCHFTagReadMulti").back(), "NFCHFTagReadMulti 2 1 & 1016 &")
      << "each range gets the room left in the buffer";
}

TEST_F(NfcReading, StoppingEndsAPollThatWaits) {
  KivNfcSettings settings;
  settings.TakeTag(u"0");
  settings.pollingTime = 600000;  // ten minutes on the clock
  KivNfcReader reader;
  ASSERT_EQ(reader.StartPolling(&settings), 0);
  // Makes sure that a poll is really waiting, so that the stop below has something to interrupt.
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return !Calls("NfcKit", "NFCPollingCard").empty(); }));
  EXPECT_EQ(reader.StopPolling(), 0);  // returns at once: the poll was interrupted
  // Without settings there is nothing to poll for, and the start is refused with 1.
  EXPECT_EQ(reader.StartPolling(nullptr), 1);
}

TEST_F(NfcReading, ACardThatWouldOverflowTheBufferIsAFailedRead) {
  kiv::nfc::MifareCard card;
  card.uid = {1, 2, 3, 4};
  kiv::nfc::PutInField(card);
  KivNfcSettings settings;
  // The first 64 blocks fill the 1024 bytes exactly, so it is the last block that no longer fits.
  settings.ParseMifare(u"0-64");  // 65 blocks: 1040 bytes
  testing::ScanWindow window;
  KivNfcReader reader;
  reader.SetWindow(window.hwnd());
  ASSERT_EQ(reader.StartPolling(&settings), 0);
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return Calls("NfcMifareKit", "NFCMifareRead").size() >= 64; }));
  // The second poll starts only after the reader has finished with the card, so the checks below
  // do not look at a read still in progress.
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return Calls("NfcKit", "NFCPollingCard").size() >= 2; }));
  reader.StopPolling();
  EXPECT_TRUE(window.Drain().empty());
  // The blocks that did fit are dropped as well: a failed read leaves no partial data behind.
  EXPECT_EQ(reader.Length(), 0u);

  kiv::nfc::TagCard tag;
  tag.blocks.resize(300);
  kiv::nfc::PutInField(tag);
  KivNfcSettings tags;
  // The first range brings 256 * 4 = 1024 bytes and fills the buffer. The second, 44 blocks from
  // 256, is still asked for but is offered 0 bytes.
  tags.TakeTag(u"0-255,256-299");  // 1200 bytes
  ASSERT_EQ(reader.StartPolling(&tags), 0);
  ASSERT_TRUE(kiv::lzr::testing::WaitUntil([] { return !Calls("NfcHFTagKit", "NFCHFTagReadMulti 256").empty(); }));
  reader.StopPolling();
  EXPECT_EQ(Calls("NfcHFTagKit", "NFCHFTagReadMulti 256").front(), "NFCHFTagReadMulti 256 44 & 0 &");
  EXPECT_TRUE(window.Drain().empty());
}

TEST_F(NfcReading, ProtectedSettingsMadeByOpensslDecrypt) {
  SetPassPhrase("Shop floor pass phrase");
  struct Case {
    const char* name;
    std::string clear;  // code page 932 bytes
    std::u16string expected;
  };
  // The clear text is given in code page 932 and expected in UTF-16, so Decrypt has to convert as
  // well. In the second case the first six bytes become three characters.
  const Case cases[] = {
      {"ASCII", "4-6;A0A1A2A3A4A5", u"4-6;A0A1A2A3A4A5"},
      {"code page 932", "\x83\x4A\x81\x5B\x83\x68;1", u"\u30AB\u30FC\u30C9;1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text = testing::OpensslProtected(c.clear, "Shop floor pass phrase");
    KivSettingCrypt crypt;
    ASSERT_TRUE(crypt.Acquire());
    std::u16string clear;
    EXPECT_EQ(crypt.Decrypt(text, clear), 1);
    EXPECT_EQ(clear, c.expected);
  }
  KivNfcSettings settings;
  // The same kind of text taken through the settings: it is decrypted first and then parsed like a
  // plain one, which gives the range 4 to 6.
  EXPECT_EQ(settings.TakeMifare(testing::OpensslProtected("4-6;A0A1A2A3A4A5", "Shop floor pass phrase")), 0);
  EXPECT_EQ(settings.cardTypes, 0x1u);
  EXPECT_EQ(settings.mifareBlocks, (std::vector<NfcBlockRange>{{4, 6}}));
}

TEST_F(NfcReading, KnownAnswersForBothEffectiveKeySizes) {
  // "A" with the time bytes 7B 01 under "Test pass phrase": the 128-bit answer of openssl, the
  // 40-bit one of the RFC 2268 reference (tests/scan/rc2_reference.py), which openssl enc cannot
  // make.
  struct Case {
    int bits;
    std::u16string text;
  };
  // The leading 1 is not part of the base64 text. It stands in front of it as a marker, and the
  // reference text further down gets it added by hand.
  for (const Case& c : {Case{128, u"1qra8NMZcZMg="}, Case{40, u"16s2AzD0POjQ="}}) {
    SCOPED_TRACE(c.bits);
    SetPassPhrase("Test pass phrase", c.bits);
    KivSettingCrypt crypt;
    ASSERT_TRUE(crypt.Acquire());
    std::u16string clear;
    EXPECT_EQ(crypt.Decrypt(c.text, clear), 1);
    EXPECT_EQ(clear, u"A");
  }
  // A code page 932 text at 40 bits from the reference encryptor.
  const char* source = std::getenv("KIV_SOURCE_DIR");
  // Stops the test here when the variable is not set, because building a string from a null
  // pointer is undefined.
  ASSERT_NE(source, nullptr);
  SetPassPhrase("Shop floor pass phrase", 40);
  std::string hexKey;
  {
    // The key is the MD5 digest of the pass phrase in UTF-16 with the low byte first. Hashing its
    // UTF-8 bytes would give another key.
    FILE* p = ::popen("python3 -c \"import hashlib;print(hashlib.md5('Shop floor pass phrase'.encode('utf-16-le')).hexdigest())\"", "r");
    char buffer[64] = {};
    ASSERT_NE(p, nullptr);
    ASSERT_NE(std::fgets(buffer, sizeof buffer, p), nullptr);
    ::pclose(p);
    // Takes the 32 hex digits of the 16-byte digest and leaves out the line end that fgets keeps.
    hexKey.assign(buffer, 32);
  }
  // The arguments are the key, the effective key bits and the clear bytes in hex. The last two
  // bytes, 2a01, take the place of the time bytes and must not show up in the decrypted text.
  const std::string command = "python3 " + std::string(source) + "/runtime/KivApp/tests/scan/rc2_reference.py " + hexKey +
                              " 40 834a815b83683b312a01";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[256] = {};
  ASSERT_NE(std::fgets(buffer, sizeof buffer, p), nullptr);
  ::pclose(p);
  // The script's output still ends in a line break here, which is stripped before the text goes to
  // Decrypt.
  std::string base64(buffer);
  while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
  KivSettingCrypt crypt;
  ASSERT_TRUE(crypt.Acquire());
  std::u16string clear;
  EXPECT_EQ(crypt.Decrypt(u"1" + kiv::text::Utf8ToUtf16(base64), clear), 1);
  EXPECT_EQ(clear, u"\u30AB\u30FC\u30C9;1");
}

TEST_F(NfcReading, DamagedOrForeignTextsLeaveTheCardKindOff) {
  SetPassPhrase("Shop floor pass phrase");
  const std::u16string good = testing::OpensslProtected("090F;0;FFFF", "Shop floor pass phrase");
  std::u16string damaged = good;
  // An asterisk does not occur in base64, so this text cannot be decoded as it stands.
  damaged[5] = u'*';
  const std::u16string foreign = testing::OpensslProtected("090F;0;FFFF", "Another pass phrase");
  // Four base64 characters carry at most three bytes, so what remains is no whole number of RC2's
  // 8-byte blocks.
  const std::u16string cut = good.substr(0, good.size() - 4);
  // The last text is the marker alone, with no encrypted data behind it. All four must give the
  // same result, whatever step they fail at.
  for (const std::u16string& text : {damaged, foreign, cut, std::u16string(u"1")}) {
    KivNfcSettings settings;
    EXPECT_EQ(settings.TakeFelica(text), nfc_result::kNotDecrypted);
    // A refused text must not leave a half-filled setting: neither the card kind's bit nor a
    // service entry may be present.
    EXPECT_EQ(settings.cardTypes, 0u);
    EXPECT_TRUE(settings.felica.empty());
  }
  // With protect.ini removed, even the undamaged text has to be refused.
  std::filesystem::remove(root_ / "protect.ini");
  KivNfcSettings withoutPhrase;
  EXPECT_EQ(withoutPhrase.TakeFelica(good), nfc_result::kNotDecrypted) << "no pass phrase is built in";
}

}  // namespace
}  // namespace kiv::app
