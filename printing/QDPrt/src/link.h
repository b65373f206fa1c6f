// The transport as the print sequences use it: results become the library's codes.
#pragma once

#include <string>
#include <string_view>

#include "printer.h"

namespace qdprt {

// Each gives 0 or the code.
win::DWORD Connect(QdPrtPrinter& printer);
win::DWORD Send(std::string_view bytes);
// Exactly `count` bytes.
win::DWORD Receive(std::string& out, int count);
// Skips bytes up to `lead` (at most kFramedSkipLimit of them, then kErrShortReceive: a printer
// that talks without end cannot hold the terminal), then `count` bytes from the lead on.
win::DWORD ReceiveFramed(std::string& out, int count, char lead);
inline constexpr int kFramedSkipLimit = 4096;

// Closes the connection and connects again: up to OPEN_RETRY_CNT attempts, OPEN_RETRY_SLEEP
// before each. The last attempt's code.
win::DWORD Reconnect(QdPrtPrinter& printer);
// Codes after which a sequence reconnects: no connection, connection lost, send failed, receive
// failed.
bool IsConnectionFault(win::DWORD code);

}  // namespace qdprt
