// The library's frames against the terminal simulator: every exchange of the catalogue, with
// the simulator's answers received and checked by the library's own receive path.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/frame_parsers.h"
#include "kivzlynk/frame_receive.h"
#include "kivzlynk/link_errors.h"
#include "terminal_simulator.h"

namespace kiv::zly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes the simulator wrote, as a transport hands them to the library.
class BytesSource : public FrameSource {
 public:
  void Add(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  bool Empty() const { return bytes_.empty(); }
  int Recv(std::span<std::uint8_t> dst) override { return Deliver(dst); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Deliver(dst); }

 private:
  int Deliver(std::span<std::uint8_t> dst) {
    if (bytes_.empty()) return kTransportTimeout;
    const std::size_t n = std::min(dst.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, dst.begin());
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
    return static_cast<int>(n);
  }
  std::deque<std::uint8_t> bytes_;
};

class TerminalExchange : public testing::Test {
 protected:
  // Sends the frame the last builder left in the buffer.
  void Send() { sim.Feed(std::span(out).first(FrameLength(out))); }

  // Receives and checks the simulator's next frame with the library; the frame stays in `in`.
  ParsedFrame Answer(int expectedCheck = kNormalEnding) {
    source.Add(sim.TakeOutput());
    ParsedFrame p;
    EXPECT_EQ(ReceiveFrame(source, in), kNormalEnding);
    EXPECT_EQ(CheckFrame(in, p), expectedCheck);
    return p;
  }

  void ExpectShortReply(char letter, std::uint8_t sub) {
    const ParsedFrame p = Answer();
    EXPECT_EQ(p.side, kSideReply);
    EXPECT_EQ(p.letter, letter);
    EXPECT_EQ(p.subLetter, sub);
  }

  termpeer::TerminalSimulator sim;
  BytesSource source;
  Bytes out = Bytes(kFrameBufferSize);
  Bytes in = Bytes(kFrameBufferSize);
};

termpeer::TerminalSimulator::OutgoingFile Upload(std::string name, Bytes content) {
  termpeer::TerminalSimulator::OutgoingFile f;
  f.name = std::move(name);
  f.content = std::move(content);
  return f;
}

Bytes Content(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return b;
}

TEST_F(TerminalExchange, PcSendsFilesInBlocks) {
  const Bytes first = Content(5000), second = Content(0);
  ASSERT_EQ(BuildSendAnnounce(out, 2, 5000, false), kNormalEnding);
  Send();
  ExpectShortReply('S', 't');
  for (const auto& [name, content] : {std::pair{"\\Flash\\a.bin", &first}, std::pair{"\\Flash\\empty", &second}}) {
    ASSERT_EQ(BuildFileHeader(out, 'S', {static_cast<std::uint32_t>(content->size()), PackDate(2, 3, 2024), {6, 5, 4}, 0x20, name}),
              kNormalEnding);
    Send();
    ExpectShortReply('S', 'i');
    std::size_t pos = 0;
    std::uint8_t number = 0;
    do {
      const std::size_t k = std::min<std::size_t>(2032, content->size() - pos);
      const bool last = pos + k == content->size();
      ASSERT_EQ(BuildDataBlock(out, 'S', number++, std::span(*content).subspan(pos, k), last), kNormalEnding);
      Send();
      pos += k;
      if (!last) {
        EXPECT_TRUE(sim.TakeOutput().empty());  // no reply between blocks
      }
    } while (pos < content->size());
    ExpectShortReply('S', 'd');
  }
  ASSERT_NE(sim.files.Find("\\FLASH\\A.BIN"), nullptr);
  EXPECT_EQ(sim.files.Find("\\Flash\\a.bin")->content, first);
  EXPECT_EQ(sim.files.Find("\\Flash\\a.bin")->date, (termpeer::Date{2, 3, 2024}));
  EXPECT_EQ(sim.files.Find("\\Flash\\a.bin")->time, (termpeer::Clock{4, 5, 6}));
  ASSERT_NE(sim.files.Find("\\Flash\\empty"), nullptr);
  EXPECT_FALSE(sim.Busy());
}

TEST_F(TerminalExchange, PcAppendsToATerminalFile) {
  sim.files.Put("\\log.txt", {'a', 'b'});
  ASSERT_EQ(BuildFileHeader(out, 'A', {2, PackDate(1, 1, 2024), {}, 0, "\\log.txt"}), kNormalEnding);
  Send();
  ExpectShortReply('A', 'i');
  ASSERT_EQ(BuildDataBlock(out, 'A', 0, Bytes{'c', 'd'}, true), kNormalEnding);
  Send();
  ExpectShortReply('A', 'd');
  EXPECT_EQ(sim.files.Find("\\log.txt")->content, (Bytes{'a', 'b', 'c', 'd'}));
}

TEST_F(TerminalExchange, PcReceivesRequestedFiles) {
  const Bytes big = Content(4100);
  sim.files.Put("\\Flash\\a.dat", big, {9, 3, 2024}, {10, 20, 30});
  sim.files.Put("\\Flash\\b.dat", {'b'});
  sim.files.Put("\\Flash\\c.txt", {'c'});
  ASSERT_EQ(BuildRequest(out, "R \\Flash\\*.dat##C:\\in"), kNormalEnding);
  Send();

  const ParsedFrame st = Answer();
  ASSERT_EQ(st.side, kSideCommand);
  EXPECT_EQ(st.letter, 'S');
  EXPECT_EQ(st.subLetter, 't');
  EXPECT_EQ(st.count, 2);
  EXPECT_EQ(st.size, 4101u);
  ASSERT_EQ(BuildReply(out, kReplySendAnnounce, 'S', 't', {}), kNormalEnding);
  Send();

  std::vector<std::pair<std::string, Bytes>> received;
  for (int file = 0; file < st.count; ++file) {
    const ParsedFrame si = Answer();
    ASSERT_EQ(si.subLetter, 'i');
    received.push_back({si.text, {}});
    if (file == 0) {
      EXPECT_EQ(si.date, PackDate(9, 3, 2024));
      EXPECT_EQ(si.time, (TimeBytes{30, 20, 10}));
    }
    ASSERT_EQ(BuildReply(out, kReplyFileHeader, 'S', 'i', {}), kNormalEnding);
    Send();
    std::uint8_t expectedBlock = 0;
    while (true) {
      const ParsedFrame sd = Answer();
      ASSERT_EQ(sd.subLetter, 'd');
      EXPECT_EQ(sd.blockNumber, expectedBlock++);
      received.back().second.insert(received.back().second.end(), sd.payload.begin(), sd.payload.end());
      if (sd.endFlag == kBlockLast) break;
    }
    EXPECT_EQ(received.back().second.size(), si.size);
    ASSERT_EQ(BuildReply(out, kReplyLastBlock, 'S', 'd', {}), kNormalEnding);
    Send();
  }
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (std::pair<std::string, Bytes>{"\\Flash\\a.dat", big}));
  EXPECT_EQ(received[1], (std::pair<std::string, Bytes>{"\\Flash\\b.dat", Bytes{'b'}}));
  EXPECT_TRUE(source.Empty());
  EXPECT_FALSE(sim.Busy());
}

TEST_F(TerminalExchange, StepCommandsGetTheirReplies) {
  sim.files.Put("\\a.txt", {'1'});
  sim.files.Put("\\d\\x.txt", {'2'});
  sim.files.Put("\\d\\y.txt", {'3', '4'});

  ASSERT_EQ(BuildDiskInfoRequest(out, "C a:"), kNormalEnding);
  Send();
  const ParsedFrame c = Answer();
  EXPECT_EQ(c.letter, 'C');
  EXPECT_EQ(c.size, 64u * 1024 * 1024);
  EXPECT_EQ(c.freeSpace, 32u * 1024 * 1024);

  ASSERT_EQ(BuildBuzzer(out), kNormalEnding);
  Send();
  ExpectShortReply('G', 0);
  EXPECT_EQ(sim.buzzes, 1);

  ASSERT_EQ(BuildDisplay(out, "P hello"), kNormalEnding);
  Send();
  ExpectShortReply('P', 0);
  EXPECT_EQ(sim.displayed, std::vector<std::string>{"hello"});

  ASSERT_EQ(BuildSetDateTime(out, "T 2024-01-02$03:04:05"), kNormalEnding);
  Send();
  ExpectShortReply('T', 0);
  ASSERT_EQ(sim.clockSets.size(), 1u);
  EXPECT_EQ(sim.clockSets[0].date, (termpeer::Date{2, 1, 2024}));

  ASSERT_EQ(BuildSetFileInfo(out, "U 0 2023-12-24 $ FFFFFF HR \\a.txt"), kNormalEnding);
  Send();
  ExpectShortReply('U', 0);
  EXPECT_EQ(sim.files.Find("\\a.txt")->date, (termpeer::Date{24, 12, 2023}));
  EXPECT_EQ(sim.files.Find("\\a.txt")->attributes, kAttrHidden | kAttrReadOnly);

  ASSERT_EQ(BuildMove(out, "M \\d\\y.txt::\\d\\z.txt"), kNormalEnding);
  Send();
  ExpectShortReply('M', 0);
  EXPECT_NE(sim.files.Find("\\d\\z.txt"), nullptr);

  ASSERT_EQ(BuildMakeDir(out, "\\new", PackDate(1, 1, 2024), {}), kNormalEnding);
  Send();
  ExpectShortReply('K', 0);
  EXPECT_TRUE(sim.files.HasDirectory("\\new"));

  std::vector<std::string> names;
  for (bool next = false;; next = true) {
    ASSERT_EQ(BuildFileInfoRequest(out, next, "\\d\\*.txt"), kNormalEnding);
    Send();
    const ParsedFrame v = Answer();
    EXPECT_EQ(v.subLetter, next ? 'n' : 'f');
    if (v.text.empty()) break;
    names.push_back(v.text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"\\d\\x.txt", "\\d\\z.txt"}));

  // The read-only file needs the override bit.
  ASSERT_EQ(BuildDelete(out, "D \\a.txt::\\d\\*.txt"), kNormalEnding);
  Send();
  const ParsedFrame refused = Answer();
  EXPECT_EQ(refused.letter, 'E');
  EXPECT_EQ(MapPeerError(refused.category, refused.detail).code, kReadOnlyFileAccessError);
  ASSERT_EQ(BuildDelete(out, "DO \\a.txt::\\d\\*.txt"), kNormalEnding);
  Send();
  ExpectShortReply('D', 1);
  EXPECT_EQ(sim.files.Count(), 0u);

  const Bytes payload{1, 2, 3};
  ASSERT_EQ(BuildDataFrame(out, {1, 2, 3, 4, 5, "param"}, payload), kNormalEnding);
  Send();
  ExpectShortReply('Z', 0);
  ASSERT_EQ(sim.dataFrames.size(), 1u);
  EXPECT_EQ(sim.dataFrames[0].cParam, "param");
  EXPECT_EQ(sim.dataFrames[0].payload, payload);

  ASSERT_EQ(BuildEnd(out, "EF R"), kNormalEnding);
  Send();
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0xED);
  EXPECT_TRUE(sim.TakeOutput().empty());
}

TEST_F(TerminalExchange, TerminalErrorsMapToLinkCodes) {
  ASSERT_EQ(BuildBuzzer(out), kNormalEnding);
  Bytes damaged(out.begin(), out.begin() + static_cast<long>(FrameLength(out)));
  damaged.back() ^= 0x01;
  sim.Feed(damaged);
  const ParsedFrame e = Answer();
  EXPECT_EQ(sim.badFrames, 1);
  EXPECT_EQ(MapPeerError(e.category, e.detail).code, kCheckSumError);

  sim.FailNextCommand(0x15, 0x03);  // drive not ready
  ASSERT_EQ(BuildDiskInfoRequest(out, "C B:"), kNormalEnding);
  Send();
  const ParsedFrame notReady = Answer();
  EXPECT_EQ(MapPeerError(notReady.category, notReady.detail).code, 57);

  ASSERT_EQ(BuildMove(out, "M \\none::\\other"), kNormalEnding);
  Send();
  const ParsedFrame missing = Answer();
  EXPECT_EQ(MapPeerError(missing.category, missing.detail).code, kFileNotFound);

  // The PC's own error frame ends the terminal's session with the table's bytes.
  ASSERT_EQ(BuildErrorFrame(out, kSequenceNumberError, 62721), kNormalEnding);
  Send();
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0x01);
  EXPECT_EQ(sim.endedByPc->detail, 0x05);
}

TEST_F(TerminalExchange, TerminalSendsFilesOnItsOwn) {
  sim.SendFiles({Upload("C:\\up\\a.txt", Content(3000)), Upload("C:\\up\\b.txt", {'x'})}, true);
  const ParsedFrame st = Answer();
  EXPECT_EQ(st.count, 2);
  EXPECT_EQ(st.size, 3001u);
  EXPECT_EQ(st.overwrite, 1);
  ASSERT_EQ(BuildReply(out, kReplySendAnnounce, 'S', 't', {}), kNormalEnding);
  Send();
  for (std::size_t expected : {3000u, 1u}) {
    const ParsedFrame si = Answer();
    EXPECT_EQ(si.size, expected);
    ASSERT_EQ(BuildReply(out, kReplyFileHeader, 'S', 'i', {}), kNormalEnding);
    Send();
    std::size_t got = 0;
    for (ParsedFrame sd = Answer();; sd = Answer()) {
      got += sd.payload.size();
      if (sd.endFlag == kBlockLast) break;
    }
    EXPECT_EQ(got, expected);
    ASSERT_EQ(BuildReply(out, kReplyLastBlock, 'S', 'd', {}), kNormalEnding);
    Send();
  }
  EXPECT_FALSE(sim.Busy());
  EXPECT_EQ(sim.replies.size(), 5u);

  sim.AppendFile(Upload("C:\\up\\log.txt", {'l'}));
  const ParsedFrame ai = Answer();
  EXPECT_EQ(ai.letter, 'A');
  EXPECT_EQ(ai.text, "C:\\up\\log.txt");
  ASSERT_EQ(BuildReply(out, kReplyFileHeader, 'A', 'i', {}), kNormalEnding);
  Send();
  const ParsedFrame ad = Answer();
  EXPECT_EQ(ad.letter, 'A');
  EXPECT_EQ(ad.endFlag, kBlockLast);
  ASSERT_EQ(BuildReply(out, kReplyLastBlock, 'A', 'd', {}), kNormalEnding);
  Send();
  EXPECT_FALSE(sim.Busy());
}

TEST_F(TerminalExchange, SimulatorCutsFramesOutOfAnyPieces) {
  // A transport may hand bytes over one at a time.
  ASSERT_EQ(BuildDisplay(out, "P one"), kNormalEnding);
  Bytes both(out.begin(), out.begin() + static_cast<long>(FrameLength(out)));
  ASSERT_EQ(BuildDisplay(out, "P two"), kNormalEnding);
  both.insert(both.end(), out.begin(), out.begin() + static_cast<long>(FrameLength(out)));
  for (std::uint8_t b : both) sim.Feed(std::span(&b, 1));
  EXPECT_EQ(sim.displayed, (std::vector<std::string>{"one", "two"}));
  ExpectShortReply('P', 0);
  ExpectShortReply('P', 0);
}

}  // namespace
}  // namespace kiv::zly
