// A terminal machine with a radio world for the Bluetooth tests: the world file, serial peers
// that echo what they get, and the clock run faster (the library waits seconds at times).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "pty_pair.h"
#include "radiolib/radiolib.h"
#include "rtapi/world.h"
#include "temp_machine.h"

namespace radio::testing {

// The peer end of a serial line that sends back what it gets.
class EchoPeer {
 public:
  EchoPeer(const std::filesystem::path& root, const std::string& name) : line_(root, name) {
    thread_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{line_.peer(), POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::read(line_.peer(), buffer, sizeof buffer);
        if (n <= 0) continue;
        line_.Send(std::string(buffer, static_cast<std::size_t>(n)));
      }
    });
  }
  ~EchoPeer() {
    stop_ = true;
    thread_.join();
  }
  bool ok() const { return line_.ok(); }

 private:
  kiv::testing::PtyPair line_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RadioMachine : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    kiv::clock::UseScaled(100);
  }
  void TearDown() override {
    kiv::clock::UseReal();
    peers_.clear();
    TempMachine::TearDown();
  }

  void World(const std::string& text) { MakeFile("rt_api/world.ini", text); }

  // A serial line whose port end is bound as "dev/<name>" and whose other end echoes; returns
  // the host path a world device names as its serial peer.
  std::string EchoLine(const std::string& name) {
    peers_.push_back(std::make_unique<EchoPeer>(root_, name));
    EXPECT_TRUE(peers_.back()->ok());
    return (root_ / "dev" / name).string();
  }

  // The registry file of HKEY_LOCAL_MACHINE as text.
  std::string Registry(const char* root = "HKEY_LOCAL_MACHINE") { return Content(std::string("registry/") + root + ".reg"); }

  std::vector<std::unique_ptr<EchoPeer>> peers_;
};

// A machine whose test runs the library in this process; it is shut down after each test.
class LibraryMachine : public RadioMachine {
 protected:
  void TearDown() override;
};

inline RadioDeviceInfo Device(const std::u16string& address, const std::u16string& name = u"") {
  RadioDeviceInfo info{};
  std::copy_n(address.begin(), std::min<std::size_t>(address.size(), 18), info.address);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 81), info.name);
  return info;
}

inline std::u16string Text(const char16_t* field) { return field; }

// Waits (bounded, host time) until the predicate holds: threads of the library report late.
template <class Predicate>
bool Eventually(Predicate predicate) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace radio::testing
