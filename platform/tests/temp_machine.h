// A throw-away machine root per test: tests run in parallel and must not share folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/process/toolhelp.h"
#include "platform/text/text.h"

namespace kiv::testing {

class TempMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts on the real clock, whatever an earlier test of the process chose.
    kiv::clock::UseReal();
    std::string tmpl = (std::filesystem::temp_directory_path() / "kiv-machine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    madeRoot_ = root_;
    UseWithIni("");
  }

  // The machine goes with the fixture, after the derived fixture's own members (a serial line's
  // helper, a server) have ended what they run: first the programs the test left running, then
  // the folder SetUp made (a fixture that uses the program's shared machine keeps it).
  ~TempMachine() override {
    if (root_.empty()) return;
    EndLeftPrograms();
    if (madeRoot_.empty()) return;
    std::error_code ec;
    // Tests make files read-only; as root that does not stop remove_all, as a user it would.
    for (auto& e : std::filesystem::recursive_directory_iterator(madeRoot_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
    std::filesystem::remove_all(madeRoot_, ec);
  }

  // Writes machine.ini (replacing any earlier one) and makes this the process's machine.
  void UseWithIni(std::string_view ini) {
    std::ofstream(root_ / "machine.ini", std::ios::binary) << ini;
    kiv::machine::Use(root_);
  }

  // Creates a host file (and its folders) below the root with the given content.
  std::filesystem::path MakeFile(const std::filesystem::path& relative, std::string_view content = "") {
    const auto p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  std::string Content(const std::filesystem::path& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path MakeDir(const std::filesystem::path& relative) {
    const auto p = root_ / relative;
    std::filesystem::create_directories(p);
    return p;
  }

  // The programs of this machine still running when the fixture goes are what the test left
  // behind: each is ended here, within the test, and named as a failure, so that a failing test
  // fails in its own time and nothing it started runs on after it (holding the test's output).
  // A program given a moment to end by itself (a helper script finishing its last line) is not.
  void EndLeftPrograms() {
    kiv::machine::Use(root_);
    std::vector<std::pair<win::DWORD, std::string>> left = Programs();
    for (int waited = 0; waited < 100 && !left.empty(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = Programs();
    }
    std::vector<win::HANDLE> ended;
    for (const auto& [pid, exe] : left) {
      const win::HANDLE process = win::OpenProcess(win::PROCESS_TERMINATE, 0, pid);
      if (process == 0) continue;
      if (win::TerminateProcess(process, 1)) {
        ADD_FAILURE() << "left running by the test, ended: " << exe << " (pid " << pid << ")";
        ended.push_back(process);
      } else {
        win::CloseHandle(process);
      }
    }
    for (const win::HANDLE process : ended) {
      win::WaitForSingleObject(process, 10000);
      win::CloseHandle(process);
    }
  }

  // The machine's running programs but this one: process id and executable.
  static std::vector<std::pair<win::DWORD, std::string>> Programs() {
    std::vector<std::pair<win::DWORD, std::string>> programs;
    const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
    if (snapshot == win::INVALID_HANDLE_VALUE) return programs;
    win::PROCESSENTRY32W entry;
    for (win::BOOL more = win::Process32First(snapshot, &entry); more; more = win::Process32Next(snapshot, &entry)) {
      if (entry.th32ProcessID != win::GetCurrentProcessId())
        programs.emplace_back(entry.th32ProcessID, kiv::text::Utf16ToUtf8(entry.szExeFile));
    }
    win::CloseToolhelp32Snapshot(snapshot);
    return programs;
  }

  std::filesystem::path root_;

 private:
  std::filesystem::path madeRoot_;
};

// One machine folder for the whole test program, made at the first call and removed when the
// program ends: for tests whose process-wide state binds itself to the machine at first use
// (the message layer's run folder, window slot and registered messages).
inline const std::filesystem::path& SharedMachineRoot() {
  struct Machine {
    Machine() {
      std::string pattern = (std::filesystem::temp_directory_path() / "kiv-machine-XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) root = pattern;
    }
    ~Machine() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
  };
  static const Machine machine;
  return machine.root;
}

}  // namespace kiv::testing
