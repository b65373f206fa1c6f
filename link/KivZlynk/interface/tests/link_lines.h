// One terminal line per transport of the library, made ready for a session: the PC's transport
// (what the library's loops hand the session) and the stream end for the terminal simulator's
// TerminalLink. TCP is a loopback connection; RS-232C a line paced at 115200 8N1 by kivlinepace
// between COM1 of the machine's device map and the terminal's end; USB a socat pty pair under the
// sync manager driver's name with the terminal's USB end answering the PC's chunks; IrDA a
// terminal in range of the machine's infrared family, found and connected by either socket
// variant or by the IrLMP variant through irda32.dll.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../../../../platform/tests/pty_pair.h"
#include "irda_transport.h"
#include "irlmp_transport.h"
#include "kivzlynk/stream_transport.h"
#include "platform/devices/irda.h"
#include "platform/devices/serial_ports.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "serial_transport.h"
#include "terminal_irlmp.h"
#include "terminal_usb.h"
#include "usb_transport.h"

namespace kiv::zly {

enum class LineKind { Tcp, Serial, Usb, IrdaSingle, IrdaSeveral, Irlmp };

inline const char* LineName(LineKind kind) {
  switch (kind) {
    case LineKind::Tcp: return "Tcp";
    case LineKind::Serial: return "Serial";
    case LineKind::Usb: return "Usb";
    case LineKind::IrdaSingle: return "IrdaSingle";
    case LineKind::IrdaSeveral: return "IrdaSeveral";
    case LineKind::Irlmp: return "Irlmp";
  }
  return "?";
}

class LinkLine {
 public:
  virtual ~LinkLine() = default;
  // The terminal's stream, for its TerminalLink (once).
  virtual UniqueFd TakeTerminalEnd() = 0;
  // Waits for the terminal as the library's loop does (the terminal's link serves by now):
  // true when the PC's transport may run a session.
  virtual bool Attach() { return true; }
  virtual Transport& Pc() = 0;
  bool ok() const { return ok_; }

 protected:
  bool ok_ = false;
};

class TcpLine : public LinkLine {
 public:
  TcpLine() {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 1) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    terminal_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!terminal_ || ::connect(terminal_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    UniqueFd pc(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!pc) return;
    transport_ = std::make_unique<StreamTransport>(std::move(pc));
    ok_ = true;
  }
  UniqueFd TakeTerminalEnd() override { return std::move(terminal_); }
  Transport& Pc() override { return *transport_; }

 private:
  UniqueFd terminal_;
  std::unique_ptr<StreamTransport> transport_;
};

// kivlinepace between <root>/dev/COM1 and <root>/terminal-end, for as long as the line lives.
class PacedSerialLine : public LinkLine {
 public:
  explicit PacedSerialLine(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "dev");
    const auto pcEnd = root / "dev/COM1", terminalEnd = root / "terminal-end";
    std::filesystem::remove(pcEnd);
    std::filesystem::remove(terminalEnd);
    std::u16string commandLine = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kivlinepace").string() +
                                                        " --baud 115200 --bits 10 --a " + pcEnd.string() + " --b " +
                                                        terminalEnd.string());
    win::STARTUPINFO startup;
    if (!win::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                            &pacer_))
      return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(std::filesystem::exists(pcEnd) && std::filesystem::exists(terminalEnd)) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    terminal_.reset(::open(terminalEnd.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios t{};
    if (!terminal_ || ::tcgetattr(terminal_.get(), &t) != 0) return;
    ::cfmakeraw(&t);
    ::tcsetattr(terminal_.get(), TCSANOW, &t);
    // The terminal speaks only after the PC's open (which purges what came before).
    if (port_.Init(ZlyRs232cParams{1, 9, 0, 0, 3}) != 0 || port_.Open() != 1) return;
    ok_ = true;
  }
  ~PacedSerialLine() override {
    port_.Cleanup();
    terminal_.reset();
    if (pacer_.hProcess != 0) {
      win::TerminateProcess(pacer_.hProcess, 0);
      win::WaitForSingleObject(pacer_.hProcess, 10000);
      win::CloseHandle(pacer_.hProcess);
      win::CloseHandle(pacer_.hThread);
    }
  }
  UniqueFd TakeTerminalEnd() override { return std::move(terminal_); }
  bool Attach() override { return port_.Listen() == 1 && port_.Accept() == 2; }
  Transport& Pc() override { return transport_; }

 private:
  win::PROCESS_INFORMATION pacer_{};
  UniqueFd terminal_;
  ComPort port_;
  SerialTransport transport_{port_};
};

// The machine must run with processor=x86 (the WCEUSBSH way).
class UsbLine : public LinkLine {
 public:
  explicit UsbLine(const std::filesystem::path& root) {
    std::filesystem::remove(root / "peer-WCEUSBSH001");
    std::filesystem::remove(root / "dev/WCEUSBSH001");
    if (!kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"))
      return;
    ResetUsbProcessMarks();
    pty_ = std::make_unique<kiv::testing::PtyPair>(root, "WCEUSBSH001");
    if (!pty_->ok() || port_.Open() != 1) return;
    end_ = std::make_unique<termpeer::UsbTerminalEnd>(UniqueFd(::fcntl(pty_->peer(), F_DUPFD_CLOEXEC, 0)));
    ok_ = true;
  }
  ~UsbLine() override {
    end_.reset();
    port_.Cleanup();
    pty_.reset();
    ResetUsbProcessMarks();
  }
  UniqueFd TakeTerminalEnd() override { return end_->TakeSimulatorEnd(); }
  // The terminal's opening asks for the session.
  bool Attach() override {
    const auto until = kiv::clock::DeadlineAfter(60000);
    while (kiv::clock::NowMs() < until) {
      const int listened = port_.Listen();
      if (listened == 1) return port_.Accept() == 2;
      if (listened < 0) return false;
      win::Sleep(10);
    }
    return false;
  }
  Transport& Pc() override { return transport_; }
  termpeer::UsbTerminalEnd& End() { return *end_; }

 private:
  std::unique_ptr<kiv::testing::PtyPair> pty_;
  UsbPort port_{DefaultUsbSettings()};
  UsbTransport transport_{port_};
  std::unique_ptr<termpeer::UsbTerminalEnd> end_;
};

// A terminal in range (id 7, "HT-7"), found and connected by the single-device (on a system of
// class 5) or the several-device variant (every name on port 1).
class IrdaLine : public LinkLine {
 public:
  explicit IrdaLine(bool several) : device_(7, "HT-7") {
    IrdaEndpoint endpoint;
    if (several) {
      several_ = std::make_unique<SeveralDeviceIrda>(15000, [](const std::string&) { return std::optional<int>(1); });
      if (several_->Discover(endpoint) != 1 || several_->Connect(endpoint) != 0) return;
    } else {
      SingleDeviceIrda single(5);
      if (single.Discover(endpoint) != 1 || ConnectIrda(endpoint) != 0) return;
    }
    auto accepted = device_.Accept(kiv::clock::DeadlineAfter(60000));
    if (!accepted) return;
    terminal_ = std::move(accepted->stream);
    transport_ = std::make_unique<IrdaTransport>(std::move(endpoint.stream), IrdaTransport::Rules{endpoint.slow});
    ok_ = true;
  }
  UniqueFd TakeTerminalEnd() override { return std::move(terminal_); }
  Transport& Pc() override { return *transport_; }

 private:
  kiv::irda::DeviceInRange device_;
  std::unique_ptr<SeveralDeviceIrda> several_;
  UniqueFd terminal_;
  std::unique_ptr<IrdaTransport> transport_;
};

// A terminal in range reached through irda32.dll; its end strips and adds IrCOMM's control byte.
class IrlmpLine : public LinkLine {
 public:
  IrlmpLine() : device_(0x21, "HT-NT") {
    if (irlmp_.Init() != 0 || irlmp_.Open() != 0 || irlmp_.Discover() != 1 || irlmp_.Connect() != 0) return;
    auto accepted = device_.Accept(kiv::clock::DeadlineAfter(60000));
    if (!accepted) return;
    end_ = std::make_unique<termpeer::IrlmpTerminalEnd>(std::move(accepted->stream));
    ok_ = true;
  }
  ~IrlmpLine() override {
    irlmp_.Disconnect();
    end_.reset();
    irlmp_.Cleanup();
  }
  UniqueFd TakeTerminalEnd() override { return end_->TakeSimulatorEnd(); }
  Transport& Pc() override { return irlmp_; }

 private:
  kiv::irda::DeviceInRange device_;
  IrlmpTransport irlmp_;
  std::unique_ptr<termpeer::IrlmpTerminalEnd> end_;
};

inline std::unique_ptr<LinkLine> MakeLine(LineKind kind, const std::filesystem::path& root) {
  switch (kind) {
    case LineKind::Tcp: return std::make_unique<TcpLine>();
    case LineKind::Serial: return std::make_unique<PacedSerialLine>(root);
    case LineKind::Usb: return std::make_unique<UsbLine>(root);
    case LineKind::IrdaSingle: return std::make_unique<IrdaLine>(false);
    case LineKind::IrdaSeveral: return std::make_unique<IrdaLine>(true);
    case LineKind::Irlmp: return std::make_unique<IrlmpLine>();
  }
  return nullptr;
}

}  // namespace kiv::zly
