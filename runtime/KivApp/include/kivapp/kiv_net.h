// CKivNetMan: the time query of the menu program. The PC data server answers the request
// "TIME_GET" with its local time as a 16-byte SYSTEMTIME record, so that the terminal can set
// its clock. Settings: HOST (default "localhost"), PORT (default 0) and PCOUTDIR (kept, not used).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kivapp/kiv_ini.h"
#include "kivapp/realtime_socket.h"
#include "platform/clock/systemtime.h"

namespace kiv::app {

class CKivNetMan {
 public:
  CKivNetMan() = default;
  CKivNetMan(const CKivNetMan&) = default;
  CKivNetMan& operator=(const CKivNetMan&) = default;
  virtual ~CKivNetMan();

  // Reads the section when it exists. 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  // The server as a host program names it from its own settings (the menu's system variables).
  void SetServer(std::u16string host, std::int32_t port) {
    host_ = std::move(host);
    port_ = port;
  }
  // 1 with the PC's local time, 0 when no whole time reply came (time unchanged).
  int GetLocalTime(win::SYSTEMTIME* time) const;

  const std::u16string& Host() const { return host_; }
  std::int32_t Port() const { return port_; }
  const std::u16string& PcOutputFolder() const { return pcOutputFolder_; }
  void SetRealtimeTimeouts(const RealtimeTimeouts& timeouts) { timeouts_ = timeouts; }

 private:
  std::u16string host_;
  std::int32_t port_ = 0;
  std::u16string pcOutputFolder_;
  RealtimeTimeouts timeouts_;
};

}  // namespace kiv::app
