/*
 * Drives ReceiveFrame and ReceiveCommandFrame from a scripted transport instead of a real line.
 * Each test loads a source with bytes and a final result, lets the receiver pull from it into a
 * buffer, and then looks at the returned code, the buffer and how many bytes were taken. Together
 * they fix how a header is found among noise, when a length is refused, and how transport results
 * turn into link errors.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kivzlynk/frame_format.h"
#include "kivzlynk/frame_receive.h"
#include "kivzlynk/link_errors.h"

namespace kiv::zly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A transport that hands out scripted bytes, at most `piece` at a time, and then a scripted
// result once its bytes are gone. It records how much was asked of it.
class ScriptedSource : public FrameSource {
 public:
  // A drained source answers at once with atEnd and never waits, so a receiver that reads too far
  // gets an error code instead of hanging the test.
  explicit ScriptedSource(Bytes bytes, int atEnd = -27, std::size_t piece = 65535)
      : bytes_(bytes.begin(), bytes.end()), atEnd_(atEnd), piece_(piece) {}
  int Recv(std::span<std::uint8_t> dst) override { return Deliver(dst, false); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Deliver(dst, true); }

  std::size_t consumed = 0;
  int shortCalls = 0;

 private:
  int Deliver(std::span<std::uint8_t> dst, bool shortWait) {
    if (shortWait) ++shortCalls;
    if (bytes_.empty()) return atEnd_;
    // Fewer bytes than asked for is a normal result: with a piece of 3, a request for 5 gets 3,
    // and the receiver has to ask again for the other 2.
    const std::size_t n = std::min({dst.size(), bytes_.size(), piece_});
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = bytes_.front();
      bytes_.pop_front();
    }
    consumed += n;
    return static_cast<int>(n);
  }
  std::deque<std::uint8_t> bytes_;
  int atEnd_;
  std::size_t piece_;
};

// Makes room for the check and lets SealFrame fill it in. The size after the resize includes 5
// header and 2 check bytes, so 12 bytes passed in become 14 and the length is 14 - 7 = 7. That
// value replaces the length typed in the header.
Bytes Sealed(Bytes headerAndData) {
  headerAndData.resize(headerAndData.size() + 2);
  SealFrame(headerAndData, headerAndData[0], headerAndData[1], headerAndData[2],
            static_cast<std::uint16_t>(headerAndData.size() - 7));
  return headerAndData;
}

class FrameReceive : public testing::Test {
 protected:
  Bytes buffer = Bytes(kFrameBufferSize, 0);
};

TEST_F(FrameReceive, ReadsHeaderThenDataAndCheck) {
  const Bytes frame = Sealed({0x01, 0x53, 0x74, 0x07, 0x00, 3, 0, 15, 0, 0, 0, 1});
  ScriptedSource source(frame, -27, 3);  // delivered in small pieces
  ASSERT_EQ(ReceiveFrame(source, buffer), kNormalEnding);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 14), frame);
  EXPECT_EQ(source.consumed, frame.size());
}

TEST_F(FrameReceive, RealignsAHeaderAfterNoise) {
  Bytes stream{0x7F, 0x7F};
  const Bytes frame = Sealed({0x01, 0x53, 0x74, 0x07, 0x00, 1, 0, 5, 0, 0, 0, 0});
  stream.insert(stream.end(), frame.begin(), frame.end());
  // The first five bytes read are 7F 7F 01 53 74. The header starts at the third, so three bytes
  // move to the front and only two more, 07 00, are needed before the data.
  ScriptedSource source(stream);
  ASSERT_EQ(ReceiveFrame(source, buffer), kNormalEnding);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), (Bytes{0x01, 0x53, 0x74, 0x07, 0x00}));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 14), frame);
}

TEST_F(FrameReceive, FiveNoiseBytesAreDroppedWithoutReadingMore) {
  // None of the first five bytes is 0x01, so no header can start there. The complete header behind
  // them stays in the source for a later call; 0x53 in fifth place does not count as a start.
  ScriptedSource source({0x7F, 0x80, 0x02, 0xFF, 0x53, 0x01, 0x47, 0x00, 0x00, 0x00});
  EXPECT_EQ(ReceiveFrame(source, buffer), kNoiseError);
  EXPECT_EQ(source.consumed, 5u);
}

TEST_F(FrameReceive, LengthBeyondTheBufferIsRefusedBeforeAnyDataIsRead) {
  // 65001 data bytes announced; the header alone is consumed.
  Bytes stream{0x01, 0x53, 0x64, 0xE9, 0xFD};
  // More bytes are on offer than the header announces, so stopping after five can only come from
  // the length test.
  stream.resize(stream.size() + 70000, 0xAA);
  ScriptedSource source(stream);
  EXPECT_EQ(ReceiveFrame(source, buffer), kDataLengthError);
  EXPECT_EQ(source.consumed, 5u);

  // The largest frame fills the buffer exactly.
  Bytes largest{0x01, 0x53, 0x64, 0xE8, 0xFD};
  // 0xFDE8 is 65000 data bytes, 65007 with header and check. The zero check does not match this
  // header, yet the result is kNormalEnding: ReceiveFrame only collects the frame, and verifying
  // the check is left to VerifyCheck.
  largest.resize(kFrameBufferSize, 0x00);
  ScriptedSource fits(largest);
  EXPECT_EQ(ReceiveFrame(fits, buffer), kNormalEnding);

  // A smaller buffer than the frame is refused the same way.
  Bytes small(64, 0);
  Bytes hundred{0x01, 0x50, 0x00, 0x64, 0x00};
  hundred.resize(hundred.size() + 100 + 2, 0);
  ScriptedSource tooBig(hundred);
  EXPECT_EQ(ReceiveFrame(tooBig, small), kDataLengthError);
}

struct FailureCase {
  const char* name;
  Bytes bytes;     // delivered before the failure
  int transport;   // result once they are gone
  bool commandFrame;
  int expected;
};

class FrameReceiveFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(FrameReceiveFailures, MapTransportResults) {
  const FailureCase& c = GetParam();
  Bytes buffer(kFrameBufferSize, 0);
  ScriptedSource source(c.bytes, c.transport);
  const int r = c.commandFrame ? ReceiveCommandFrame(source, buffer) : ReceiveFrame(source, buffer);
  EXPECT_EQ(r, c.expected);
}

// Result -5 is a timeout wherever it occurs. Result -4 counts as one only during the short wait
// for a command frame's header; in an ordinary header or in the data it is a communication error.
// A read that delivers 0 bytes is an error too, as it brings the frame no nearer to its end.
INSTANTIATE_TEST_SUITE_P(
    Results, FrameReceiveFailures,
    testing::Values(FailureCase{"SerialTimeoutInHeader", {}, -5, false, kTimeoutError},
                    FailureCase{"SocketTimeoutInHeaderIsAFailure", {}, -4, false, kCommunicationError},
                    FailureCase{"SocketTimeoutInShortHeaderIsATimeout", {}, -4, true, kTimeoutError},
                    FailureCase{"SerialTimeoutInShortHeader", {}, -5, true, kTimeoutError},
                    FailureCase{"PeerGone", {}, -27, false, kCommunicationError},
                    FailureCase{"DsrDropped", {}, -18, true, kCommunicationError},
                    FailureCase{"TimeoutInData", {0x01, 0x50, 0x00, 0x04, 0x00, 'a'}, -5, false, kTimeoutError},
                    FailureCase{"SocketTimeoutInDataOfCommandFrame", {0x01, 0x50, 0x00, 0x04, 0x00}, -4, true,
                                kCommunicationError},
                    FailureCase{"ZeroBytesDelivered", {0x01, 0x50, 0x00, 0x04, 0x00}, 0, false, kCommunicationError}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(FrameReceive, CommandFrameUsesTheShortWaitForItsHeadOnly) {
  const Bytes frame = Sealed({0x01, 0x49, 0x00, 0x00, 0x00});
  ScriptedSource source(frame);
  ASSERT_EQ(ReceiveCommandFrame(source, buffer), kNormalEnding);
  // The header arrives whole in one call, so exactly one short wait is expected; the two check
  // bytes must come through Recv.
  EXPECT_EQ(source.shortCalls, 1);
}

TEST_F(FrameReceive, RealignedHeaderWhoseCompletionFailsLeavesZerosNotNoise) {
  // Noise, then the start of a header, then the line goes quiet: the missing header bytes are
  // zero, so the length read that follows sees 0 and asks for the check only.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xEE});
  ScriptedSource source({0x7F, 0x7F, 0x7F, 0x01, 0x53}, -5);
  EXPECT_EQ(ReceiveFrame(source, buffer), kTimeoutError);
  // Had the moved bytes been left behind, positions 3 and 4 would still hold 0x01 and 0x53, and
  // the receiver would wait for 21249 data bytes.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), (Bytes{0x01, 0x53, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace kiv::zly
