// A terminal's data-send program, which lies outside the system, as a stand-in for tests: copied
// into the terminal's program folder under the name [DATASEND] EXE gives (KivFlink), it plays the
// cable between the terminal and its PC. It copies this terminal's upload pairs
// <G>_<T>_*.txt/.hdr from HTOUT into the source folder of the PC's link program, runs the PC's
// KivFLink with its own command line, copies the result file <G>_<T>.rst back into HTOUT and
// ends with KivFLink's exit code.
//
// Its command line is the menu's data-send argument: ... "<G>_<T>" "<PC system folder>". The PC
// machine is the host folder of the terminal's machine setting [datasend] pc; the source folder is
// [PC] SRC_PATH of the link program's KivLink.ini (an ANSI file), relative to the system folder.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine_settings.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kStandInFailed = 1;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// A PC path "C:\a\b" as a host path below the PC machine's folder.
fs::path OnPc(const fs::path& pc, std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  if (path.size() >= 2 && path[1] == ':') path = std::string(1, static_cast<char>(std::toupper(path[0]))) + path.substr(2);
  return pc / path;
}

// [PC] SRC_PATH of an ANSI KivLink.ini; empty when missing.
std::string SourcePathSetting(const fs::path& ini) {
  std::ifstream in(ini, std::ios::binary);
  std::string line;
  bool inPc = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) inPc = Lower(line) == "[pc]";
    else if (inPc && Lower(line).starts_with("src_path=")) return line.substr(9);
  }
  return {};
}

// Copies the files of from whose names (letter case ignored) begin with prefix and end with one of
// the extensions; false when a copy failed.
bool CopyMatching(const fs::path& from, const fs::path& to, const std::string& prefix,
                  const std::vector<std::string>& extensions) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = Lower(entry.path().filename().string());
    if (!entry.is_regular_file() || !name.starts_with(Lower(prefix))) continue;
    bool wanted = false;
    for (const std::string& extension : extensions) wanted = wanted || name.ends_with(extension);
    if (wanted && !fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing, ec))
      return false;
  }
  return !ec;
}

int Fail(const char* problem) {
  std::fprintf(stderr, "datasend stand-in: %s\n", problem);
  return static_cast<int>(kStandInFailed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("the command line names no <G>_<T> and PC folder");
  const std::string pcSetting = kiv::machine::ReadSetting("datasend", "pc");
  if (pcSetting.empty()) return Fail("the machine setting [datasend] pc is missing");
  const fs::path pc = pcSetting;
  const std::string terminal = argv[argc - 2];  // <G>_<T>
  const fs::path system = OnPc(pc, argv[argc - 1]);
  const std::string source = SourcePathSetting(system / "KivLink.ini");
  if (source.empty()) return Fail("the link program has no [PC] SRC_PATH");
  const fs::path sourceFolder = (system / OnPc({}, source).relative_path()).lexically_normal();
  const fs::path htout = (kiv::process::ProgramFolder() / ".." / "HTOUT").lexically_normal();

  if (!CopyMatching(htout, sourceFolder, terminal + "_", {".txt", ".hdr"}))
    return Fail("the upload pairs could not be copied to the PC");

  // KivFLink runs on the PC machine with this program's own arguments.
  const win::LPWSTR own = win::GetCommandLine();
  std::u16string line = u"\"" + kiv::text::Utf8ToUtf16((system / "KivFLink").string()) + u"\" " +
                        std::u16string(own != nullptr ? own : u"");
  // The PC is a machine of its own, on the host's clock.
  ::setenv("KIV_ROOT", pc.c_str(), 1);
  ::unsetenv("KIV_CLOCK");
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
    return Fail("KivFLink cannot be started");
  win::CloseHandle(process.hThread);
  win::WaitForSingleObject(process.hProcess, win::INFINITE);
  win::DWORD code = kStandInFailed;
  win::GetExitCodeProcess(process.hProcess, &code);
  win::CloseHandle(process.hProcess);

  if (!CopyMatching(sourceFolder, htout, terminal + ".rst", {".rst"})) return Fail("the result file could not be copied");
  kiv::process::ExitProcess(code);
}
