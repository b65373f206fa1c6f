// A design through the generator: KivGene from the build runs on a PC machine of its own, with
// the example system folder, and its staged application INI set goes to the terminal's \KIV\INI
// as the transfer would put it there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kivdb_fixture.h"
#include "platform/process/process.h"
#include "platform/text/utf16le.h"

namespace kiv::app::testing {

// Generates the design (its text written as the PC's C:\design\<name>.ini, UTF-16LE with a
// byte-order mark) on a new PC machine in `pc` and copies the staged INI set into `terminalIni`.
// The staged folder; a failure is a test failure.
inline std::filesystem::path GenerateAndInstall(const std::filesystem::path& pc, const std::string& name,
                                                std::u16string_view design, const std::filesystem::path& terminalIni) {
  const char* source = std::getenv("KIV_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  if (source == nullptr) return {};
  const std::filesystem::path bin = kiv::process::ProgramFolder();
  for (const char* folder : {"C/design", "C/Temp/KivStacklog", "C/Data", "C/Kiv/VUVUDUZ"})
    std::filesystem::create_directories(pc / folder);
  std::ofstream(pc / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
  std::filesystem::copy(std::filesystem::path(source) / "examples/system", pc / "C/Kiv",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(bin / "KivGene", pc / "C/Kiv/APPMAN/KivGene");
  std::ofstream(pc / "C/design" / (name + ".ini"), std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(design);
  const int exit = RunWaiting({(pc / "C/Kiv/APPMAN/KivGene").string(), "C:\\design\\" + name + ".ini"},
                              {"KIV_ROOT=" + pc.string(), "LD_LIBRARY_PATH=" + bin.string()});
  EXPECT_EQ(exit, 0) << "KivGene on " << name;
  const std::filesystem::path staged = pc / "C/Data/WORK/HTSEND/9/INI";
  EXPECT_TRUE(std::filesystem::is_directory(staged)) << "nothing staged";
  if (exit != 0 || !std::filesystem::is_directory(staged)) return {};
  std::filesystem::create_directories(terminalIni);
  for (const auto& entry : std::filesystem::directory_iterator(staged))
    std::filesystem::copy_file(entry.path(), terminalIni / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  return staged;
}

}  // namespace kiv::app::testing
