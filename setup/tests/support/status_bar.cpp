#include "status_bar.h"

#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "tree_listing.h"

namespace kiv::setup::testing {
namespace {

// Sets an environment variable for the life of the object, then gives back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

StatusBar::StatusBar(const std::filesystem::path& root, const std::filesystem::path& bin, bool ignoreClose) {
  std::u16string line =
      kiv::text::Utf8ToUtf16("\"" + (bin / "bezelbar").string() + "\"" + (ignoreClose ? " --ignore-close" : ""));
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION info{};
  {
    const ScopedVariable machine("KIV_ROOT", root.string());
    const ScopedVariable libraries("LD_LIBRARY_PATH", bin.string());
    if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, false, 0, nullptr, nullptr, &startup, &info)) return;
  }
  win::CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = static_cast<int>(info.dwProcessId);
  for (int i = 0; i < 10000 && win::FindWindow(u"NELVO_CLASS_BEZELBAR", nullptr) == 0 && Running(); ++i) ::usleep(1000);
}

StatusBar::~StatusBar() {
  if (process_ == 0) return;
  win::TerminateProcess(process_, 1);
  win::WaitForSingleObject(process_, win::INFINITE);
  win::CloseHandle(process_);
}

bool StatusBar::Running() const { return ProcessRunning(pid_); }

}  // namespace kiv::setup::testing
