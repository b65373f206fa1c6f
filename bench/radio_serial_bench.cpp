// Bluetooth serial throughput: 4 KiB pieces sent and echoed back through RadioLib, the wrapper
// driver in the machine's device process, the Bluetooth library and the stack stand-in, beside
// the same pieces through a bare pty pair with the same echoing peer, in one run.
//
//   radio_serial_bench [MiB each way, default 16]
//
// Both run in turns, ten rounds each, and the best round of each counts, so that the load of
// the machine weighs on both alike. Prints both rates and their ratio; the target is at least a
// third of the bare pty pair.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device_manager.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_key.h"
#include "radiolib/radiolib.h"

namespace {

constexpr std::size_t kPiece = 4096;

// A pty pair: the far end echoes everything back, as a serial peer would.
class EchoingPty {
 public:
  EchoingPty() {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    name_ = name;
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    echo_ = std::thread([this] {
      std::vector<char> buffer(65536);
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        for (ssize_t done = 0; n > 0 && done < n;) {
          const ssize_t w = ::write(master_, buffer.data() + done, static_cast<std::size_t>(n - done));
          if (w <= 0) break;
          done += w;
        }
      }
    });
  }
  ~EchoingPty() {
    stop_ = true;
    if (echo_.joinable()) echo_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& name() const { return name_; }
  int near() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::thread echo_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kRounds = 10;

// Bytes per second each way through the bare pair.
double BarePty(const EchoingPty& pty, std::size_t pieces) {
  std::vector<char> out(kPiece, 'x'), in(kPiece);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < pieces; ++i) {
    for (std::size_t done = 0; done < kPiece;) done += static_cast<std::size_t>(::write(pty.near(), out.data() + done, kPiece - done));
    for (std::size_t done = 0; done < kPiece;) done += static_cast<std::size_t>(::read(pty.near(), in.data() + done, kPiece - done));
  }
  return static_cast<double>(pieces * kPiece) / Seconds(start);
}

// A serial connection through RadioLib to a printer whose port is the pty.
bool Connect(const std::filesystem::path& root, const EchoingPty& pty) {
  std::filesystem::create_directories(root / "rt_api");
  std::ofstream(root / "rt_api" / "world.ini") << "[device printer]\naddress=00:11:22:33:44:01\nservices=1101:1\n"
                                               << "serialpeer=" << pty.name() << "\n";
  const auto driver = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RWD");
  driver.SetText(u"Prefix", u"RWD");
  driver.SetText(u"Dll", u"RadioWrapperDriver.dll");
  driver.SetDword(u"MachineWide", 1);
  RadioDeviceInfo printer{};
  std::u16string(u"00:11:22:33:44:01").copy(printer.address, 17);
  return RadioLib_Initialize() == 0 && RadioLib_SelectDevice(&printer, u"COM6") == 0 &&
         RadioLib_ConnectSerial(1, 5000, 5000) == 0;
}

// Bytes per second each way through RadioLib; 0 when a call fails.
double ThroughRadio(std::size_t pieces) {
  std::vector<std::uint8_t> out(kPiece, 'x'), in(kPiece);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < pieces; ++i) {
    win::DWORD moved = 0;
    if (RadioLib_SendSerialData(out.data(), kPiece, &moved) != 0 || moved != kPiece) return 0;
    for (std::size_t done = 0; done < kPiece; done += moved)
      if (RadioLib_ReceiveSerialData(in.data() + done, static_cast<win::DWORD>(kPiece - done), &moved) != 0 || moved == 0)
        return 0;
  }
  return static_cast<double>(pieces * kPiece) / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const std::size_t pieces = mib * 1024 * 1024 / kPiece;
  std::string folder = (std::filesystem::temp_directory_path() / "kiv-radio-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  ::setenv("KIV_ROOT", folder.c_str(), 1);
  std::ofstream(std::filesystem::path(folder) / "machine.ini") << "[machine]\nkind=terminal\n";
  kiv::machine::Use(folder);

  double radio = 0, bare = 0;
  {
    EchoingPty radioLine, bareLine;
    if (Connect(folder, radioLine)) {
      for (int round = 0; round < kRounds; ++round) {
        radio = std::max(radio, ThroughRadio(pieces / kRounds));
        bare = std::max(bare, BarePty(bareLine, pieces / kRounds));
      }
      RadioLib_DisconnectSerial();
      RadioLib_DeInitialize();
    }
  }
  kiv::devices::StopDeviceProcess();
  std::filesystem::remove_all(folder);
  std::printf("serial echo, 4 KiB pieces, %zu MiB each way\n", mib);
  std::printf("  RadioLib -> device process -> library -> stand-in -> pty: %8.1f MB/s\n", radio / 1e6);
  std::printf("  bare pty pair:                                            %8.1f MB/s\n", bare / 1e6);
  std::printf("  ratio: %.2f (target at least 0.33)\n", bare > 0 ? radio / bare : 0.0);
  return radio > 0 ? 0 : 1;
}
