#include "usb_trace.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/clock/systemtime.h"
#include "platform/machine/hostpath.h"
#include "platform/process/module.h"
#include "platform/process/thread.h"
#include "platform/text/text.h"

namespace kiv::zly::trace {
namespace {

bool TraceOn() {
  const auto folder = kiv::machine::ToHostPath(u"C:\\Temp\\KivStacklog");
  std::error_code ec;
  return folder && std::filesystem::is_directory(*folder, ec);
}

// The program's file name from its last backslash on, without the extension ("\KivLink").
std::string ProgramPart() {
  char16_t path[260] = {};
  const win::DWORD n = win::GetModuleFileName(0, path, 260);
  std::u16string name(path, n);
  // A program outside the machine's drives has a host path.
  const auto slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name = u"\\" + name.substr(slash + 1);
  const auto dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.erase(dot);
  return kiv::text::Utf16ToUtf8(name);
}

void Write(std::string_view label, std::string_view text) {
  if (!TraceOn()) return;
  const win::DWORD thread = win::GetCurrentThreadId();
  char file[300];
  std::snprintf(file, sizeof file, "C:\\Temp%s_%08x.log", ProgramPart().c_str(), thread);
  const auto host = kiv::machine::ToHostPath(kiv::text::Utf8ToUtf16(file));
  if (!host) return;
  win::SYSTEMTIME t;
  win::GetLocalTime(&t);
  std::FILE* out = std::fopen(host->c_str(), "a");
  if (out == nullptr) return;
  std::fprintf(out, "%04d/%02d/%02d %02d:%02d:%02d.%03d 0x%08x ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
               t.wSecond, t.wMilliseconds, thread);
  std::fprintf(out, "%.*s %.*s \n", static_cast<int>(label.size()), label.data(), static_cast<int>(text.size()),
               text.data());
  std::fclose(out);
}

}  // namespace

void Start(std::string_view name, std::string_view arguments) {
  Write("Start", std::string(name) + "( " + std::string(arguments) + ")");
}

void End(std::string_view name, std::string_view result) {
  Write("End  ", std::string(name) + "() = " + std::string(result));
}

void Line(std::string_view text) { Write("     ", text); }

}  // namespace kiv::zly::trace
