// The terminal simulator on one end of a stream (a socket pair, a TCP connection): a thread
// that feeds it what the PC sends and writes back what it answers, on the platform clock so a
// session on a virtual clock runs its time-outs without waiting.
#pragma once

#include <atomic>
#include <span>
#include <thread>

#include "platform/base/unique_fd.h"
#include "terminal_simulator.h"

namespace termpeer {

class TerminalLink {
 public:
  // Raw: link frames as a byte stream. Packets: TCP old mode, the terminal's side of its
  // packets (greeting answers, data only when polled, answers to the PC's data, close).
  enum class Framing { Raw, Packets };

  // Begins the simulator's plan, then serves until the other end closes or Stop().
  TerminalLink(TerminalSimulator& simulator, kiv::UniqueFd fd, Framing framing = Framing::Raw);
  ~TerminalLink();
  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;

  void Stop();
  // Waits for the thread; the simulator may be read afterwards. A thread that takes part in a
  // virtual clock waits on the clock for Finished() first: blocked in Join it would hold time.
  void Join();
  bool Finished() const { return finished_.load(); }
  // The PC has sent its end frame (readable from any thread while the link serves).
  bool PcEnded() const { return pcEnded_.load(); }

 private:
  void Serve();
  void ServePackets();
  bool Flush();
  bool SendPacket(std::uint8_t type, std::span<const std::uint8_t> data = {});
  bool ReadAll(std::uint8_t* dst, std::size_t n);
  bool WriteAll(const Bytes& bytes);

  TerminalSimulator& simulator_;
  kiv::UniqueFd fd_;
  Framing framing_;
  kiv::UniqueFd wakeRead_;
  kiv::UniqueFd wakeWrite_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> pcEnded_{false};
  std::thread thread_;
};

}  // namespace termpeer
