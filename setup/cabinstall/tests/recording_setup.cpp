// A setup library for the installer's tests: appends each call of its points to
// "\Temp\setup_calls.txt" and lets Install_Init answer what "\Temp\setup_answer.txt" holds.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process/process.h"
#include "platform/text/text.h"
#include "setup/setup_points.h"

namespace {

void Record(const std::string& line) {
  if (const auto path = kiv::process::HostPathOf(u"\\Temp\\setup_calls.txt")) {
    std::ofstream(*path, std::ios::app) << line << "\n";
  }
}

std::string Text(win::LPCWSTR text) { return text ? kiv::text::Utf16ToUtf8(text) : "(null)"; }
std::string Owner(win::HWND parent) { return parent ? "window" : "none"; }

}  // namespace

extern "C" {

int Install_Init(win::HWND parent, win::BOOL firstCall, win::BOOL previouslyInstalled, win::LPCWSTR installFolder) {
  Record("Install_Init " + Owner(parent) + " first=" + std::to_string(firstCall) +
         " previous=" + std::to_string(previouslyInstalled) + " " + Text(installFolder));
  const auto answer = kiv::process::HostPathOf(u"\\Temp\\setup_answer.txt");
  std::ifstream in(*answer);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return text.starts_with("1") ? kiv::setup::kSetupCancel : kiv::setup::kSetupContinue;
}

int Install_Exit(win::HWND parent, win::LPCWSTR installFolder, win::WORD failedFolders, win::WORD failedFiles,
                 win::WORD failedKeys, win::WORD failedValues, win::WORD failedShortcuts) {
  Record("Install_Exit " + Owner(parent) + " " + Text(installFolder) + " failed=" + std::to_string(failedFolders) + "," +
         std::to_string(failedFiles) + "," + std::to_string(failedKeys) + "," + std::to_string(failedValues) + "," +
         std::to_string(failedShortcuts));
  return kiv::setup::kSetupContinue;
}

int Uninstall_Init(win::HWND parent, win::LPCWSTR installFolder) {
  Record("Uninstall_Init " + Owner(parent) + " " + Text(installFolder));
  return kiv::setup::kSetupContinue;
}

int Uninstall_Exit(win::HWND parent) {
  Record("Uninstall_Exit " + Owner(parent));
  return kiv::setup::kSetupContinue;
}

}  // extern "C"
