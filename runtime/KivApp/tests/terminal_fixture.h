// A fresh terminal for every test: the program stands in \KIV\BIN, so its INI, MT, SYSINI and
// WORK folders are \KIV\INI ... (device/KIV/... on the host).
//
// A process belongs to one machine, and the platform's message layer binds itself to it at first
// use (run folder, window slot, registered messages): the tests of one process share one machine,
// made at the first test and removed when the process ends. Each test starts with an empty file
// tree, a fresh device and the real clock.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../../../platform/tests/temp_machine.h"
#include "kivapp/terminal_folders.h"
#include "platform/clock/clock.h"
#include "platform/text/utf16le.h"
#include "termsys/device.h"

#ifndef KIV_SOURCE_DIR_DEFAULT
#define KIV_SOURCE_DIR_DEFAULT "."
#endif

namespace kiv::app::testing {

class TerminalTest : public kiv::testing::TempMachine {
 protected:
  // Not TempMachine's own: the machine outlives the test.
  void SetUp() override {
    root_ = kiv::testing::SharedMachineRoot();
    std::error_code ignored;
    std::filesystem::remove_all(root_ / "device", ignored);
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
    MakeDir("device/KIV/BIN");
    SetProgramFolder(u"\\KIV\\BIN");
    kiv::termsys::Reset();
    kiv::clock::UseReal();
  }

  void TearDown() override { SetProgramFolder(u""); }

  // The host path of a file below the terminal's KIV folder, e.g. "INI/app.ini".
  std::filesystem::path HostPath(std::string_view relative) const { return root_ / "device" / "KIV" / relative; }

  void WriteBytes(std::string_view relative, std::string_view bytes) {
    MakeFile(std::filesystem::path("device/KIV") / relative, bytes);
  }

  // A file the generator's tests keep as golden (below generator/KivGene/tests/golden), put
  // where the terminal finds it.
  void WriteGeneratorGolden(std::string_view golden, std::string_view relative) {
    const char* root = std::getenv("KIV_SOURCE_DIR");
    const std::filesystem::path source = root != nullptr ? root : KIV_SOURCE_DIR_DEFAULT;
    std::ifstream in(source / "generator/KivGene/tests/golden" / golden, std::ios::binary);
    WriteBytes(relative, std::string(std::istreambuf_iterator<char>(in), {}));
  }

  // UTF-16LE with its byte-order mark, as the generator writes the terminal's files.
  void WriteUtf16(std::string_view relative, std::u16string_view text, bool withMark = true) {
    WriteBytes(relative, (withMark ? std::string("\xFF\xFE") : std::string()) + kiv::utf16le::ToBytes(text));
  }
};

}  // namespace kiv::app::testing
