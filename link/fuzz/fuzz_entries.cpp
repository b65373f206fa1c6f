#include "fuzz_entries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/frame_parsers.h"
#include "kivzlynk/frame_receive.h"
#include "kivzlynk/link_answers.h"
#include "kivzlynk/link_errors.h"
#include "kivzlynk/script_compiler.h"

namespace kiv::zly::fuzz {
namespace {

// A failed invariant is a finding: abort so that libFuzzer keeps the input.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Hands the input over in the pieces asked for; at its end the peer has gone.
class InputSource : public FrameSource {
 public:
  InputSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Recv(std::span<std::uint8_t> dst) override { return Deliver(dst); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Deliver(dst); }
  bool Exhausted() const { return pos_ >= size_; }

 private:
  int Deliver(std::span<std::uint8_t> dst) {
    const std::size_t n = std::min(dst.size(), size_ - pos_);
    if (n == 0) return -27;
    std::memcpy(dst.data(), data_ + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void CheckAccepted(std::span<const std::uint8_t> frame, const ParsedFrame& parsed) {
  Require(VerifyCheck(frame));
  Require(parsed.length <= kMaxFrameData);
  Require(parsed.text.size() <= kMaxFrameText);
  if (!parsed.payload.empty()) {
    Require(parsed.payload.data() >= frame.data() + kFrameHeaderSize);
    Require(parsed.payload.data() + parsed.payload.size() <= frame.data() + kFrameHeaderSize + parsed.length);
  }
  // Frames the PC also builds must come out of its builder byte for byte.
  std::vector<std::uint8_t> rebuilt(kFrameBufferSize);
  const std::size_t n = FrameLength(frame);
  if (parsed.side == kSideCommand && parsed.letter == 'S' && parsed.subLetter == 't') {
    Require(BuildSendAnnounce(rebuilt, parsed.count, parsed.size, parsed.overwrite == 1) == kNormalEnding);
    Require(std::memcmp(rebuilt.data(), frame.data(), n) == 0);
  }
  if (parsed.side == kSideCommand && parsed.subLetter == 'd') {
    Require(BuildDataBlock(rebuilt, static_cast<char>(parsed.letter), parsed.blockNumber, parsed.payload,
                           parsed.endFlag == kBlockLast) == kNormalEnding);
    Require(std::memcmp(rebuilt.data(), frame.data(), n) == 0);
  }
  if (parsed.letter == 'Z') {
    ZlyDataRecord record;
    StoreDataFrame(parsed, record);
    Require(record.length == parsed.payload.size());
    Require(record.cParam.back() == '\0');
  }
}

}  // namespace

int FrameParser(const std::uint8_t* data, std::size_t size) {
  InputSource source(data, size);
  std::vector<std::uint8_t> buffer(kFrameBufferSize);
  bool shortWait = false;
  while (!source.Exhausted()) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const int r = shortWait ? ReceiveCommandFrame(source, buffer) : ReceiveFrame(source, buffer);
    shortWait = !shortWait;
    Require(r == kNormalEnding || r == kTimeoutError || r == kCommunicationError || r == kNoiseError ||
            r == kDataLengthError);
    if (r == kDataLengthError) break;  // refused header: the rest of the stream is not a frame
    if (r != kNormalEnding) continue;
    ParsedFrame parsed;
    if (CheckFrame(buffer, parsed) == kNormalEnding) CheckAccepted(std::span(buffer).first(FrameLength(buffer)), parsed);
  }
  return 0;
}

int ScriptCompiler(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ScriptContext context;
  context.workDirectory = "C:\\work";
  context.now = [] { return win::SYSTEMTIME{2024, 5, 5, 31, 13, 5, 0, 0}; };
  std::vector<std::uint8_t> buffer(kFrameBufferSize);

  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;

    StepList steps;
    ScriptStatus status;
    const int r = ParseScript(line, context, steps, &status);
    Require(r == kNormalEnding || r == kParameterError || r == kOptionError);
    Require(steps.Text().size() < kStepListCapacity);
    for (std::size_t pos = 0; pos < steps.Text().size(); pos = steps.SkipStep(pos)) {
      const auto step = steps.TakeStep(pos);
      Require(step.has_value() && !step->empty());
      int built = -1;
      switch ((*step)[0]) {
        case 'C': built = BuildDiskInfoRequest(buffer, *step); break;
        case 'D': built = BuildDelete(buffer, *step); break;
        case 'E': built = BuildEnd(buffer, *step); break;
        case 'G': built = BuildBuzzer(buffer); break;
        case 'M': built = BuildMove(buffer, *step); break;
        case 'P': built = BuildDisplay(buffer, *step); break;
        case 'R': built = BuildRequest(buffer, *step); break;
        case 'T': built = BuildSetDateTime(buffer, *step); break;
        case 'U': built = BuildSetFileInfo(buffer, *step); break;
        default: break;
      }
      if (built == kNormalEnding) {
        Require(FrameLength(buffer) <= buffer.size());
        Require(VerifyCheck(buffer));
      }
    }
    if (end == input.size()) break;
  }
  return 0;
}

int UsbAnswers(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = data[0] | (data[1] << 8);
  std::size_t i = 2;
  while (i < size) {
    UsbChunkAnswer answer(chunk);
    bool askedForGo = false;
    for (; i < size; ++i) {
      const UsbChunkAnswer::Step step = answer.Feed(data[i]);
      if (step == UsbChunkAnswer::Step::SendGo) {
        Require(!askedForGo);
        askedForGo = true;
      }
      if (step == UsbChunkAnswer::Step::Taken) {
        Require(answer.Taken() <= chunk);
        Require(askedForGo || answer.Taken() == chunk);
        ++i;
        break;
      }
      if (step == UsbChunkAnswer::Step::ProtocolError) {
        Require(askedForGo);
        ++i;
        break;
      }
    }
  }
  return 0;
}

int IrdaDeviceList(const std::uint8_t* data, std::size_t size) {
  const auto devices = ParseDeviceList(std::span(data, size));
  Require(devices.size() <= kMaxIrdaDevices);
  Require(devices.size() * 29 + 4 <= std::max<std::size_t>(size, 4));
  for (const IrdaDevice& d : devices) {
    Require(d.name.size() <= kIrdaNameSize);
    Require(d.name.find('\0') == std::string::npos);
  }
  return 0;
}

int IasAnswer(const std::uint8_t* data, std::size_t size) {
  const auto value = ParseIasAnswer(std::span(data, size));
  // Only an answer whose type field (after the id, class and attribute names) is 1 has a value.
  Require(!value || (size >= 332 && data[324] == 1 && data[325] == 0 && data[326] == 0 && data[327] == 0));
  return 0;
}

}  // namespace kiv::zly::fuzz
