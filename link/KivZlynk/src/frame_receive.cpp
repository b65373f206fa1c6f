#include "kivzlynk/frame_receive.h"

#include <algorithm>
#include <cstring>

#include "kivzlynk/frame_format.h"
#include "kivzlynk/link_errors.h"

namespace kiv::zly {
namespace {

enum class Wait { Long, Short };

// Reads exactly dst.size() bytes; a transport that hands over fewer is asked again.
int ReadExactly(FrameSource& source, std::span<std::uint8_t> dst, Wait wait) {
  std::size_t got = 0;
  while (got < dst.size()) {
    const auto rest = dst.subspan(got);
    const int r = wait == Wait::Short ? source.RecvShort(rest) : source.Recv(rest);
    if (r < 0) {
      if (r == kTransportTimeout || (wait == Wait::Short && r == kSocketTimeout)) return kTimeoutError;
      return kCommunicationError;
    }
    if (r == 0 || static_cast<std::size_t>(r) > rest.size()) return kCommunicationError;
    got += static_cast<std::size_t>(r);
  }
  return kNormalEnding;
}

bool CanStartFrame(std::uint8_t b) { return b == kSideReply || b == kSideCommand; }

int Receive(FrameSource& source, std::span<std::uint8_t> buffer, Wait headWait) {
  if (buffer.size() < kFrameHeaderSize + kFrameCheckSize) return kDataLengthError;
  const auto header = buffer.first(kFrameHeaderSize);
  if (int r = ReadExactly(source, header, headWait); r != kNormalEnding) return r;
  if (int r = AlignHeader(source, header); r != kNormalEnding) return r;
  const std::size_t n = FrameDataLength(buffer);
  // A length beyond the buffer is refused before anything is copied.
  if (n > kMaxFrameData || n + kFrameHeaderSize + kFrameCheckSize > buffer.size()) return kDataLengthError;
  return ReadExactly(source, buffer.subspan(kFrameHeaderSize, n + kFrameCheckSize), Wait::Long);
}

}  // namespace

int AlignHeader(FrameSource& source, std::span<std::uint8_t> header) {
  const auto first = std::find_if(header.begin(), header.end(), CanStartFrame);
  if (first == header.end()) return kNoiseError;
  const auto dropped = static_cast<std::size_t>(first - header.begin());
  if (dropped == 0) return kNormalEnding;
  std::memmove(header.data(), header.data() + dropped, header.size() - dropped);
  const auto tail = header.last(dropped);
  // The completing read is not judged here: the length read and the check decide. Bytes it
  // did not deliver stay zero rather than keep stale noise.
  std::fill(tail.begin(), tail.end(), std::uint8_t{0});
  ReadExactly(source, tail, Wait::Long);
  return kNormalEnding;
}

int ReceiveFrame(FrameSource& source, std::span<std::uint8_t> buffer) { return Receive(source, buffer, Wait::Long); }

int ReceiveCommandFrame(FrameSource& source, std::span<std::uint8_t> buffer) {
  return Receive(source, buffer, Wait::Short);
}

}  // namespace kiv::zly
