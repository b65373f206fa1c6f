// A PC machine in a temporary folder with C:\Temp, a virtual clock fixed at a known local time.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock/clock.h"
#include "platform/machine/machine.h"

namespace stacklog_test {

class MachineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiv-stacklog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "C" / "Temp");
    kiv::machine::Use(root_);
    kiv::clock::UseVirtual(false);
    ASSERT_TRUE(kiv::clock::SetLocalStart("2026-12-16T09:30:00"));
  }
  void TearDown() override {
    kiv::clock::UseReal();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path LogPath(const std::string& name = "Stacklog_calltrace_tests.log") const {
    return root_ / "C" / "Temp" / name;
  }
  std::string ReadLog(const std::string& name = "Stacklog_calltrace_tests.log") const {
    std::ifstream in(LogPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The log as UTF-8 text without its byte-order mark, for readable expectations.
  std::string LogText(const std::string& name = "Stacklog_calltrace_tests.log") const {
    std::string bytes = ReadLog(name);
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char16_t c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
  }

  std::filesystem::path root_;
};

}  // namespace stacklog_test
