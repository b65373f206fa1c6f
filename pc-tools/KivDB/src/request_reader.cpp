#include "kivdb/request_reader.h"

#include <poll.h>

#include <cerrno>

#include "kivdb/ws_socket.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/text/utf16le.h"

namespace kiv::db {

bool HoldsTerminator(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  if (bytes[1] != '\0') return bytes.find('\0') != std::string_view::npos;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return true;
  }
  return false;
}

RequestBytes ReadRequest(std::int32_t socket, std::uint32_t timeoutMs) {
  RequestBytes read;
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeoutMs);
  char buffer[kRequestBufferBytes];
  for (;;) {
    pollfd entry{socket, POLLIN, 0};
    const int ready = kiv::clock::Poll(&entry, 1, deadline);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      read.result = RequestRead::Failed;
      return read;
    }
    if (ready == 0) {
      read.result = RequestRead::TimedOut;
      return read;
    }
    const std::size_t room = kRequestBufferBytes - read.bytes.size();
    read.lastRead = ws_readA(socket, buffer, static_cast<std::int32_t>(room));
    if (read.lastRead < 0) {
      read.result = RequestRead::Failed;
      return read;
    }
    if (read.lastRead == 0) {
      read.result = RequestRead::Complete;
      return read;
    }
    read.bytes.append(buffer, static_cast<std::size_t>(read.lastRead));
    if (HoldsTerminator(read.bytes)) {
      read.result = RequestRead::Complete;
      return read;
    }
    if (read.bytes.size() >= kRequestBufferBytes) {
      read.result = RequestRead::TooLong;
      return read;
    }
  }
}

std::u16string RequestText(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[1] != '\0') {
    return kiv::codepage::AnsiToUtf16(bytes.substr(0, bytes.find('\0')));
  }
  std::string even(bytes);
  if (even.size() % 2 != 0) even += '\0';  // the buffer was zero-filled
  std::u16string text = kiv::utf16le::FromBytes(even);
  return text.substr(0, text.find(u'\0'));
}

std::u16string_view RequestField(std::u16string_view text, std::size_t k) {
  std::size_t start = 0;
  for (std::size_t n = 0; n < k; ++n) {
    const std::size_t tab = text.find(u'\t', start);
    if (tab == std::u16string_view::npos) return {};
    start = tab + 1;
  }
  const std::size_t end = text.find(u'\t', start);
  return text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

}  // namespace kiv::db
