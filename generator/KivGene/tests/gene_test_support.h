// Fixtures of the generator's tests: a throw-away machine, design INI files, sheets built in
// memory and the run state reset around every test.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calltrace/stacklog.h"
#include "gene_fuzz.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "kivgene/sheet.h"
#include "platform/machine.h"
#include "platform/text.h"

extern char** environ;

namespace kiv::gene::testing {

inline std::string U8(std::u16string_view text) { return kiv::text::Utf16ToUtf8(text); }

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The design INI as the add-in writes it: UTF-16LE with FF FE and CR LF line ends.
inline std::string DesignIniBytes(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    if (unit == u'\n') {
      bytes += '\r';
      bytes += '\0';
    }
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Every file of a folder tree, relative to it.
inline std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder));
  }
  return files;
}

// Runs a host program (found on PATH) and returns its exit status, or -1 when it cannot be
// started, is killed, or runs longer than a minute.
inline int RunHostProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 6000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    const timespec tenth{0, 10'000'000};
    ::nanosleep(&tenth, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file of the source tree.
inline std::filesystem::path SourceFile(const std::string& relative) {
  const char* root = std::getenv("KIV_SOURCE_DIR");
  return std::filesystem::path(root != nullptr ? root : ".") / relative;
}

// A machine root in a fresh temporary folder (drive C: below it), made the process's machine,
// with a fresh run state and no settings file; removed afterwards.
class GeneTest : public ::testing::Test {
 protected:
  GeneTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivgene.XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    WriteBytes(root_ / "machine.ini", "[machine]\nkind=PC\ncodepage=932\nlangid=0x0411\n");
    std::filesystem::create_directories(root_ / "C");
    kiv::machine::Use(root_);
    ResetRunState();
    SetSettingsFile(u"");
    g_bStacklog = 0;
  }
  ~GeneTest() override {
    ResetRunState();
    SetSettingsFile(u"");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Host path of a file on drive C:, given below it with '/'.
  std::filesystem::path OnC(const std::string& relative) const { return root_ / "C" / relative; }

  // Writes the design INI C:\design\Design.ini and returns its Windows path.
  std::u16string WriteDesignIni(std::u16string_view text) const {
    WriteBytes(OnC("design/Design.ini"), DesignIniBytes(text));
    return u"C:\\design\\Design.ini";
  }

  // Writes KivGene.ini (UTF-16LE) and makes it the settings file.
  void WriteSettings(std::u16string_view text) const {
    WriteBytes(OnC("APPMAN/en/KivGene.ini"), DesignIniBytes(text));
    SetSettingsFile(u"C:\\APPMAN\\en\\KivGene.ini");
  }

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

using Column = fuzz::FieldColumn;

inline std::unique_ptr<CKivSheet> MakeSheet(std::u16string name, const std::vector<Column>& columns,
                                            std::int32_t number = 1) {
  return fuzz::MakeFieldSheet(std::move(name), columns, number);
}

}  // namespace kiv::gene::testing
