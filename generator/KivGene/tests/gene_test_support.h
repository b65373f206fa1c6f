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
#include <string_view>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calltrace/stacklog.h"
#include "gene_fuzz.h"
#include "kivgene/control_man.h"
#include "kivgene/profile_value.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "kivgene/sheet.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "../../../platform/tests/temp_machine.h"

extern char** environ;

namespace kiv::gene::testing {

inline std::string U8(std::u16string_view text) { return kiv::text::Utf16ToUtf8(text); }

// The design INI as the add-in writes it: UTF-16LE with FF FE and CR LF line ends.
inline std::string DesignIniBytes(std::u16string_view text) {
  std::u16string lines;
  for (const char16_t unit : text) {
    if (unit == u'\n') lines += u'\r';
    lines += unit;
  }
  return "\xFF\xFE" + kiv::utf16le::ToBytes(lines);
}

// The text of a UTF-16LE file's bytes after its byte-order mark.
inline std::u16string Utf16Text(const std::string& bytes) {
  return bytes.size() < 2 ? std::u16string() : kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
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

// A file of the source tree, and its content.
inline std::filesystem::path SourceFile(const std::string& relative) {
  const char* root = std::getenv("KIV_SOURCE_DIR");
  return std::filesystem::path(root != nullptr ? root : ".") / relative;
}
inline std::string SourceFileContent(const std::string& relative) {
  std::ifstream in(SourceFile(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PC machine of its own (drive C: below it), made the process's machine, with a fresh run
// state, no settings file and tracing off.
class GeneTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nlangid=0x0411\n");
    MakeDir("C");
    ResetRunState();
    SetSettingsFile(u"");
    g_bStacklog = 0;
  }
  void TearDown() override {
    ResetRunState();
    SetSettingsFile(u"");
    TempMachine::TearDown();
  }

  // Host path of a file on drive C:, given below it with '/'.
  std::filesystem::path OnC(const std::string& relative) const { return root_ / "C" / relative; }
  void WriteOnC(const std::string& relative, std::string_view bytes) { MakeFile(std::filesystem::path("C") / relative, bytes); }
  std::string ReadOnC(const std::string& relative) { return Content(std::filesystem::path("C") / relative); }

  // Writes the design INI C:\design\Design.ini and returns its Windows path. A run reads its
  // design once: the one it read before is forgotten.
  std::u16string WriteDesignIni(std::u16string_view text) {
    WriteOnC("design/Design.ini", DesignIniBytes(text));
    CurrentRun().design.reset();
    return u"C:\\design\\Design.ini";
  }

  // AppSheet.ini of type 9 in the template language "en", below the system folder C:\Kiv, made
  // the current type's.
  void WriteAppSheet(std::u16string_view text) {
    WriteOnC("Kiv/GENEMAN/9/en/APPINI/AppSheet.ini", DesignIniBytes(text));
    ForgetInputFiles();  // a run reads its input settings once
    CurrentRun().system = u"C:\\Kiv";
    CurrentRun().currentType = u"9";
  }

  // Writes KivGene.ini (UTF-16LE) and makes it the settings file.
  void WriteSettings(std::u16string_view text) {
    WriteOnC("APPMAN/en/KivGene.ini", DesignIniBytes(text));
    ForgetInputFiles();
    SetSettingsFile(u"C:\\APPMAN\\en\\KivGene.ini");
  }
};

using Column = fuzz::FieldColumn;

inline std::unique_ptr<CKivSheet> MakeSheet(std::u16string name, const std::vector<Column>& columns,
                                            std::int32_t number = 1) {
  return fuzz::MakeFieldSheet(std::move(name), columns, number);
}

// A control appended to a model built by hand.
inline CKivGene& AddControl(CKivGeneMan& model, int kind, int id, int type = 0, std::u16string name = u"") {
  auto control = std::make_unique<CKivGene>();
  control->controlKind = kind;
  control->controlId = id;
  control->dataType = type;
  control->fieldName = std::move(name);
  model.controls.push_back(std::move(control));
  return *model.controls.back();
}

}  // namespace kiv::gene::testing
