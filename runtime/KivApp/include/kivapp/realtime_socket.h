// The terminal's side of one real-time exchange with the PC data server: connect, send one
// request, read one reply, close. Every wait is bounded by the process clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::app {

enum class RealtimeResult {
  Ok,
  ConnectFailed,  // unknown host, refused, or no connection within the connect time-out
  SendFailed,
  NoReply,        // nothing within the receive time-out, closed before the terminator, or too long
};

struct RealtimeTimeouts {
  std::uint32_t connectMs = 10000;
  std::uint32_t receiveMs = 30000;
};

// Sends request as UTF-16LE with its two-byte terminator to host (a dotted IPv4 address or a
// name, in the ANSI code page) and port, and reads the reply up to its two-byte terminator: the
// reply arrives in as many chunks as the network makes, but must end with the terminator within
// replyCapacityBytes.
RealtimeResult RealtimeExchange(const std::string& host, std::int32_t port, std::u16string_view request,
                                std::u16string& reply, std::size_t replyCapacityBytes = 4096,
                                const RealtimeTimeouts& timeouts = {});

// The same request, and a reply of exactly replyBytes bytes (a binary record): NoReply when the
// peer closes or the time runs out before all of them came.
RealtimeResult RealtimeExchangeFixed(const std::string& host, std::int32_t port, std::u16string_view request,
                                     std::size_t replyBytes, std::string& reply, const RealtimeTimeouts& timeouts = {});

}  // namespace kiv::app
