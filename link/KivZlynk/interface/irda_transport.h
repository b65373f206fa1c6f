// The IrDA socket transports: the PC finds a terminal in range (enumeration), asks its IAS for
// the IrCOMM service's LSAP selector, switches on IrCOMM 9-wire mode and connects; the link's
// frames then travel as a stream. The single-device variant takes the first device in range;
// the several-device variant gives each terminal its own port and holds a terminal that left a
// session for the multiple-wait time plus 1 s, so that one still in its box is not taken again.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kivzlynk/change_signal.h"
#include "kivzlynk/link_answers.h"
#include "kivzlynk/stream_transport.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

inline constexpr int kIrdaFailed = -1;
inline constexpr int kIrdaSenderNotStarted = -5;
inline constexpr int kIrdaNoDevice = -8;
inline constexpr int kIrdaQueryFailed = -9;
inline constexpr int kIrdaSocketFailed = -27;
// How long a Windows 98 send of one chunk may block before the socket is given up.
inline constexpr std::uint32_t kWin98SendCutOffMs = 120000;
// One attempt's endpoint: the connection address, then the stream once connected.
struct IrdaEndpoint {
  std::array<std::uint8_t, 4> id{};
  std::string service = "IrDA:IrCOMM";
  std::string deviceName;
  int port = 0;  // several-device: the port the discovery chose
  bool nineWire = false;
  bool slow = false;
  UniqueFd stream;
};

// Enumeration: 0 with the devices, -8 in progress or none, -9 network down, -1 other failures.
int EnumerateIrda(std::vector<IrdaDevice>* devices);
// The IrCOMM LSAP selector: 0, -9 query failed, -8 not an integer.
int QueryIrcommLsap(const std::array<std::uint8_t, 4>& id, std::int32_t* lsap);
// Connects the endpoint: 0, or the WinSock error number.
int ConnectIrda(IrdaEndpoint& endpoint);

class SingleDeviceIrda {
 public:
  explicit SingleDeviceIrda(int osClass) : osClass_(osClass) {}
  // The first device in range: 1, -8, -9 or -1.
  int Discover(IrdaEndpoint& endpoint);

 private:
  int osClass_;
  std::string service_ = "IrDA:IrCOMM";  // an LSAP-SEL name, once made, is kept
};

class SeveralDeviceIrda {
 public:
  // choosePort: the port for a device name, if any.
  SeveralDeviceIrda(std::uint32_t multipleWaitMs, std::function<std::optional<int>(const std::string&)> choosePort)
      : holdMs_(multipleWaitMs + 1000), choosePort_(std::move(choosePort)) {}
  // Chooses a device not connected or held and its port: 1, -8, -9 or -1.
  int Discover(IrdaEndpoint& endpoint);
  // Connects and enters the device in the connection table: 0, -1 table full, or the error.
  int Connect(IrdaEndpoint& endpoint);
  // The connection ended: the device is held (not while the library stops).
  void Release(const IrdaEndpoint& endpoint, bool stopping);

 private:
  struct Entry {
    std::array<std::uint8_t, 4> id{};
    bool connected = false;
    std::uint64_t heldUntil = 0;
    int port = 0;
  };
  bool InTable(const std::array<std::uint8_t, 4>& id);

  std::uint64_t holdMs_;
  std::function<std::optional<int>(const std::string&)> choosePort_;
  std::mutex mutex_;
  std::vector<IrdaDevice> list_;  // the last enumeration's devices not tried yet
  std::array<Entry, 128> table_{};
};

// The session's view of a connected IrDA stream: the socket transport's limits, and a 50 ms
// pause after each 2044-byte chunk for a slow device. On Windows 98 (single-device variant) a
// send could block for good: each chunk goes out on a sender thread that the caller waits for,
// at most 120000 ms or until the stop; then the sender is woken and joined, the socket closed,
// and the send and the next one fail (-27). There every piece received is followed by 50 ms.
class IrdaTransport : public StreamTransport {
 public:
  struct Rules {
    bool slow = false;
    bool windows98 = false;
    const Watched<bool>* stop = nullptr;  // the library's stop (Windows 98 sends)
  };
  IrdaTransport(UniqueFd fd, Rules rules) : StreamTransport(std::move(fd)), rules_(rules) {}
  int Send(std::span<const std::uint8_t> bytes) override;

 protected:
  void AfterReceivedPiece() override;

 private:
  int SendOnSender(std::span<const std::uint8_t> chunk);

  Rules rules_;
  bool socketUsable_ = true;
};

}  // namespace kiv::zly
