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
//
// Menu items run it with other switches: "/C" only checks that the PC is there; "/M" receives
// the master files, carrying out the lines of the terminal's INI\_MTUsed.ini: /DO "<terminal
// files>" deletes them, /SO "<PC file>" "<terminal folder>" copies the file from the PC.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

// The quoted texts of a script line, in order.
std::vector<std::string> QuotedTexts(const std::string& line) {
  std::vector<std::string> texts;
  for (std::size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open)) {
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) break;
    texts.push_back(line.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return texts;
}

// A path of the terminal on this host; empty for one outside its tree.
fs::path OnTerminal(const std::string& path) {
  const auto host = kiv::process::HostPathOf(kiv::text::Utf8ToUtf16(path));
  return host ? *host : fs::path();
}

bool ReceiveMasters(const fs::path& pc) {
  std::ifstream script(kiv::process::ProgramFolder() / ".." / "INI" / "_MTUsed.ini", std::ios::binary);
  std::error_code ec;
  for (std::string line; std::getline(script, line);) {
    const std::vector<std::string> texts = QuotedTexts(line);
    if (line.starts_with("/DO ") && texts.size() == 1) {
      // "<folder>\*": every file of the folder.
      const fs::path folder = OnTerminal(texts[0].substr(0, texts[0].rfind('\\')));
      for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) fs::remove(entry.path(), ec);
    } else if (line.starts_with("/SO ") && texts.size() == 2) {
      const fs::path folder = OnTerminal(texts[1]);
      const fs::path from = OnPc(pc, texts[0]);
      fs::create_directories(folder, ec);
      if (folder.empty() || !fs::copy_file(from, folder / from.filename(), fs::copy_options::overwrite_existing, ec))
        return false;
    }
  }
  return true;
}

int Fail(const char* problem) {
  std::fprintf(stderr, "datasend stand-in: %s\n", problem);
  return static_cast<int>(kStandInFailed);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string pcSetting = kiv::machine::ReadSetting("datasend", "pc");
  if (pcSetting.empty()) return Fail("the machine setting [datasend] pc is missing");
  const fs::path pc = pcSetting;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "/C") return fs::is_directory(pc) ? 0 : Fail("the PC is not there");
    if (std::string_view(argv[i]) == "/M") return ReceiveMasters(pc) ? 0 : Fail("a master file could not be received");
  }
  if (argc < 3) return Fail("the command line names no <G>_<T> and PC folder");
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
