// A terminal machine per test, in a fresh temporary folder: the program stands in \KIV\BIN, so
// its INI, MT, SYSINI and WORK folders are \KIV\INI ... (device/KIV/... on the host).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "kivapp/terminal_folders.h"
#include "platform/machine.h"
#include "platform/utf16le.h"
#include "termsys/device.h"

namespace kiv::app::testing {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivapp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream(root_ / "machine.ini", std::ios::binary) << "[machine]\nkind=terminal\ncodepage=932\n";
    std::filesystem::create_directories(root_ / "device" / "KIV" / "BIN");
    kiv::machine::Use(root_);
    SetProgramFolder(u"\\KIV\\BIN");
    kiv::termsys::Reset();
  }

  void TearDown() override {
    SetProgramFolder(u"");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The host path of a file below the terminal's KIV folder, e.g. "INI/app.ini".
  std::filesystem::path HostPath(std::string_view relative) const { return root_ / "device" / "KIV" / relative; }

  void WriteBytes(std::string_view relative, std::string_view bytes) const {
    const auto path = HostPath(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  // UTF-16LE with its byte-order mark, as the generator writes the terminal's files.
  void WriteUtf16(std::string_view relative, std::u16string_view text, bool withMark = true) const {
    WriteBytes(relative, (withMark ? std::string("\xFF\xFE") : std::string()) + kiv::utf16le::ToBytes(text));
  }

  std::string ReadBytes(std::string_view relative) const {
    std::ifstream in(HostPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path root_;
};

}  // namespace kiv::app::testing
