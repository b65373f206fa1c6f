// A terminal machine per test, on the platform's throw-away machine root: the program stands in
// \KIV\BIN, so its INI, MT, SYSINI and WORK folders are \KIV\INI ... (device/KIV/... on the host).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../../../platform/tests/temp_machine.h"
#include "kivapp/terminal_folders.h"
#include "platform/text/utf16le.h"
#include "termsys/device.h"

namespace kiv::app::testing {

class TerminalTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
    MakeDir("device/KIV/BIN");
    SetProgramFolder(u"\\KIV\\BIN");
    kiv::termsys::Reset();
  }

  void TearDown() override {
    SetProgramFolder(u"");
    TempMachine::TearDown();
  }

  // The host path of a file below the terminal's KIV folder, e.g. "INI/app.ini".
  std::filesystem::path HostPath(std::string_view relative) const { return root_ / "device" / "KIV" / relative; }

  void WriteBytes(std::string_view relative, std::string_view bytes) {
    MakeFile(std::filesystem::path("device/KIV") / relative, bytes);
  }

  // A file the generator's tests keep as golden (below generator/KivGene/tests/golden), put
  // where the terminal finds it.
  void WriteGeneratorGolden(std::string_view golden, std::string_view relative) {
    const char* root = std::getenv("KIV_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(root != nullptr ? root : ".") / "generator/KivGene/tests/golden" / golden,
                     std::ios::binary);
    WriteBytes(relative, std::string(std::istreambuf_iterator<char>(in), {}));
  }

  // UTF-16LE with its byte-order mark, as the generator writes the terminal's files.
  void WriteUtf16(std::string_view relative, std::u16string_view text, bool withMark = true) {
    WriteBytes(relative, (withMark ? std::string("\xFF\xFE") : std::string()) + kiv::utf16le::ToBytes(text));
  }
};

}  // namespace kiv::app::testing
