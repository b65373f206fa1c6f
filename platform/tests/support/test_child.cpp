// A program the process tests start: what it does is named by its first argument.
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/drawing/canvas.h"
#include "platform/process/process.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"

namespace {

std::uint32_t Number(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)); }

// Descriptors open in this process besides the listing's own, space-separated.
std::string OpenDescriptors() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(dir)) continue;
    list += std::string(list.empty() ? "" : " ") + entry->d_name;
  }
  ::closedir(dir);
  return list;
}

// Whether Cairo is mapped into this process.
bool CairoLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libcairo.so") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string_view mode = argv[1];
  if (mode == "exit" && argc == 3) kiv::process::ExitProcess(Number(argv[2]));
  if (mode == "plainexit" && argc == 3) std::exit(static_cast<int>(Number(argv[2])));
  if (mode == "signal" && argc == 3) {
    const int signal = static_cast<int>(Number(argv[2]));
    ::signal(signal, SIG_DFL);  // past any handler a sanitizer installs
    ::raise(signal);
  }
  if (mode == "sleep" && argc == 3) {
    win::Sleep(Number(argv[2]));
    kiv::process::ExitProcess(0);
  }
  // Starts another of these programs to sleep as long, notes its pid in the file and sleeps.
  if (mode == "starter" && argc == 4) {
    std::u16string line = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "platform_test_child").string() +
                                                 " sleep " + argv[2]);
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION child;
    if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &child))
      return 101;
    std::ofstream(argv[3]) << child.dwProcessId << '\n';
    win::Sleep(Number(argv[2]));
    kiv::process::ExitProcess(0);
  }
  // The main thread ends alone; the process lives on in another thread.
  if (mode == "lone-thread" && argc == 3) {
    const std::uint32_t ms = Number(argv[2]);
    std::thread([ms] {
      win::Sleep(ms);
      kiv::process::ExitProcess(0);
    }).detach();
    ::pthread_exit(nullptr);
  }
  if (argc < 3) return 100;
  const std::string descriptors = OpenDescriptors();  // before the output file adds one
  std::ofstream out(argv[2], std::ios::binary);
  if (mode == "fds") {
    out << descriptors << '\n';
  } else if (mode == "args") {
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    out << kiv::text::Utf16ToUtf8(win::GetCommandLine()) << '\n';
  } else if (mode == "draw") {
    out << "start: " << (CairoLoaded() ? "cairo" : "no cairo") << '\n';
    const kiv::canvas::Canvas canvas(2, 2);
    const win::COLORREF pixel = canvas.GetPixel(0, 0);
    out << "canvas: " << (CairoLoaded() ? "cairo " : "no cairo ") << pixel << '\n';
  } else if (mode == "cwd") {
    char buffer[4096];
    out << (::getcwd(buffer, sizeof buffer) ? buffer : "?") << '\n';
  } else if (mode == "setclock" && argc == 4) {
    // Sets the local time "YYYY-MM-DDTHH:MM:SS" (the machine's clock).
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(argv[3], "%u-%u-%uT%u:%u:%u", &year, &month, &day, &hour, &minute, &second);
    const win::SYSTEMTIME t{static_cast<win::WORD>(year), static_cast<win::WORD>(month), 0, static_cast<win::WORD>(day),
                            static_cast<win::WORD>(hour), static_cast<win::WORD>(minute), static_cast<win::WORD>(second), 0};
    out << (win::SetLocalTime(&t) ? "set" : "refused") << '\n';
  } else if (mode == "clock" && argc == 4) {
    win::Sleep(Number(argv[3]));
    win::SYSTEMTIME t;
    win::GetLocalTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    out << static_cast<int>(kiv::clock::CurrentMode()) << ' ' << text << '\n';
  } else {
    return 100;
  }
  out.close();
  kiv::process::ExitProcess(out ? 0 : 101);
}
