// Reading one request of the data server's TCP protocol: bytes up to the request's terminator
// (one NUL byte for ANSI text, a 16-bit NUL for UTF-16LE, told apart by the second byte) or the
// peer's half-close, within a time limit and the request buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::db {

inline constexpr std::size_t kRequestBufferBytes = 8192;

enum class RequestRead {
  Complete,  // terminator found, or the peer half-closed after sending
  Failed,    // a receive failed
  TimedOut,  // no terminator and no half-close within the time limit
  TooLong,   // the buffer filled without a terminator
};

struct RequestBytes {
  RequestRead result = RequestRead::Failed;
  std::string bytes;        // as received, terminator included when one came
  std::int32_t lastRead = 0;  // the last receive's result
};

// Reads with ws_readA from socket until one of the outcomes above; timeoutMs bounds the whole read.
RequestBytes ReadRequest(std::int32_t socket, std::uint32_t timeoutMs);

// Whether the bytes so far hold the request's terminator.
bool HoldsTerminator(std::string_view bytes);

// The request text: UTF-16LE when byte 1 is 0 (or missing), else ANSI in the ANSI code page;
// it ends at its first NUL.
std::u16string RequestText(std::string_view bytes);

// Field k of TAB-separated text; an empty text when the text holds fewer than k TABs.
std::u16string_view RequestField(std::u16string_view text, std::size_t k);

}  // namespace kiv::db
