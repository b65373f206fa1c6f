#include "link.h"

#include "platform/clock/clock.h"
#include "prnlib/prnlib.h"

namespace qdprt {

win::DWORD Connect(QdPrtPrinter& printer) {
  switch (PRNOpen()) {
    case 0: printer.connected = true; return 0;
    case -3: return kErrNotInitialised;
    case -1: return kErrConnectFailed;
    default: return kErrUnexpected;
  }
}

win::DWORD Send(std::string_view bytes) {
  if (bytes.empty()) return 0;
  int sent = 0;
  switch (PRNSend(reinterpret_cast<const win::BYTE*>(bytes.data()), static_cast<int>(bytes.size()), &sent)) {
    case 0: return sent == static_cast<int>(bytes.size()) ? 0 : kErrShortSend;
    case -5: return kErrConnectionLost;
    case -4: return kErrNoConnection;
    case -1: return kErrSendFailed;
    default: return kErrUnexpected;
  }
}

win::DWORD Receive(std::string& out, int count) {
  out.assign(static_cast<std::size_t>(count), '\0');
  int received = 0;
  const int result = PRNReceive(reinterpret_cast<win::BYTE*>(out.data()), count, &received);
  out.resize(static_cast<std::size_t>(std::max(0, received)));
  switch (result) {
    case 0: return received == count ? 0 : kErrShortReceive;
    case -6: return kErrReceiveTimeout;
    case -5: return kErrConnectionLost;
    case -4: return kErrNoConnection;
    case -1: return kErrReceiveFailed;
    default: return kErrUnexpected;
  }
}

win::DWORD ReceiveFramed(std::string& out, int count, char lead) {
  std::string byte;
  for (int skipped = 0;; ++skipped) {
    if (skipped > kFramedSkipLimit) return kErrShortReceive;
    if (const win::DWORD code = Receive(byte, 1)) return code;
    if (byte[0] == lead) break;
  }
  std::string rest;
  const win::DWORD code = Receive(rest, count - 1);
  out = byte + rest;
  return code;
}

win::DWORD Reconnect(QdPrtPrinter& printer) {
  PRNClose();
  printer.connected = false;
  const std::uint32_t attempts = Tuning(Tune::OpenRetryCount);
  win::DWORD code = kErrConnectFailed;
  for (std::uint32_t i = 0; i < attempts; ++i) {
    win::Sleep(Tuning(Tune::OpenRetrySleep));
    code = Connect(printer);
    if (code == 0) return 0;
  }
  return code;
}

bool IsConnectionFault(win::DWORD code) {
  return (code >= kErrNoConnection && code <= kErrSendFailed) || code == kErrReceiveFailed;
}

}  // namespace qdprt
