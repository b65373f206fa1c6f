#include "kivsetup.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/named/mutexes.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "setup/close_window.h"
#include "setup/delete_tree.h"
#include "setup/file_change.h"
#include "setup/storage.h"
#include "setup/setup_log.h"
#include "termsys/termsys.h"

namespace kiv::setup {
namespace {

constexpr char16_t kAppFolder[] = u"\\Program Files\\NELVO\\Vorda";

// The runtime's message and layout files kept in the flash backup, in the order they go.
constexpr std::array<std::u16string_view, 10> kRuntimeFiles = {
    u"_ErrBox.ini", u"_WarBox.ini", u"_InfoBox.ini", u"_QstBox.ini", u"_SendMsg.ini",
    u"_HTInfo.ini", u"_Msg.ini",    u"_Seek.ini",    u"_KivPrt.ini", u"_PrtInfo.ini"};

// The installed applications, uninstalled in this order.
constexpr std::array<std::u16string_view, 6> kApplications = {
    u"NELVO Vorda Printer", u"NELVO Gleanary", u"NELVO Vorq", u"NELVO Vorda", u"NELVO Bezelbar 1.0", u"NELVO Bezelbar"};

class Setup {
 public:
  Setup() : log_(u"\\Temp\\KivSetup.log") {}

  void Log(const TreeOpResult& r) {
    switch (r.op) {
      case TreeOp::ClearReadOnly:
        log_.Line(kiv::text::Format(u"%d = SetFileAttributes( %s, 0x%08x) : GetLastError()=0x%08x(%u)\n", r.result,
                                    r.path.c_str(), r.attributes, r.error, r.error));
        break;
      case TreeOp::DeleteFile:
        log_.Line(kiv::text::Format(u"%d = DeleteFile( %s) : GetLastError()=0x%08x(%u)\n", r.result, r.path.c_str(),
                                    r.error, r.error));
        break;
      case TreeOp::RemoveDirectory:
        log_.Line(kiv::text::Format(u"%d = RemoveDirectory( %s) : GetLastError()=0x%08x(%u)\n", r.result,
                                    r.path.c_str(), r.error, r.error));
        break;
    }
  }

  TreeObserver Observer() {
    return [this](const TreeOpResult& r) { Log(r); };
  }

  // One logged call: the last error is cleared before it and read right after it.
  template <typename Call>
  void Logged(TreeOp op, const std::u16string& path, win::DWORD attributes, Call call) {
    FileChange();
    win::SetLastError(0);
    const win::BOOL result = call();
    const win::DWORD error = win::GetLastError();
    Log({op, path, attributes, result, error});
  }

  void RemoveFolder(const std::u16string& path) {
    Logged(TreeOp::RemoveDirectory, path, 0, [&] { return win::RemoveDirectory(path.c_str()); });
  }

  // Starts the program with the arguments as its command line (at most 511 characters), waits
  // for it and logs the start and the exit code.
  void RunAndWait(const std::u16string& program, std::u16string_view arguments) {
    std::array<char16_t, 512> commandLine{};
    arguments = arguments.substr(0, commandLine.size() - 1);
    std::copy(arguments.begin(), arguments.end(), commandLine.begin());
    win::PROCESS_INFORMATION info{};
    win::STARTUPINFO startup{};
    const win::BOOL started = win::CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, false, 0,
                                                 nullptr, nullptr, &startup, &info);
    log_.Line(kiv::text::Format(u"%d = CreateProcess( %s, %s)\n", started, program.c_str(), commandLine.data()));
    if (!started) return;
    win::CloseHandle(info.hThread);
    win::WaitForSingleObject(info.hProcess, win::INFINITE);
    win::DWORD exitCode = 0;
    win::GetExitCodeProcess(info.hProcess, &exitCode);
    win::CloseHandle(info.hProcess);
    log_.Line(kiv::text::Format(u"(ExitCode=0x%08x(%u))\n", exitCode, exitCode));
  }

  void Run() {
    win::SetLastError(0);
    const win::HANDLE mutex = win::CreateMutex(nullptr, false, u"NELVO_KIVSETUP");
    if (mutex == 0) return;
    if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
      win::CloseHandle(mutex);
      return;
    }

    if (const auto comm = kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm")) {
      comm.SetDword(u"AutoCnct", 0);
    }

    // The status bar holds files of the installation open; a bar that does not close within
    // three minutes is left behind.
    win::Sleep(300);
    CloseWindowAndWait(u"NELVO_CLASS_BEZELBAR", 180000);
    win::Sleep(300);

    const std::u16string storage = StorageRoot();
    const std::u16string kiv = storage + u"\\KIV";
    DeleteTree(kiv, u"*", Folders::Remove, Observer());
    RemoveFolder(kiv);

    const std::u16string runtimeFolder = storage + u"\\KIVML\\INI\\";
    for (const auto name : kRuntimeFiles) {
      const std::u16string path = runtimeFolder + std::u16string(name);
      if (const win::DWORD attributes = win::GetFileAttributes(path.c_str()); attributes != win::INVALID_FILE_ATTRIBUTES) {
        const win::DWORD cleared = attributes & ~win::FILE_ATTRIBUTE_READONLY;
        Logged(TreeOp::ClearReadOnly, path, cleared, [&] { return win::SetFileAttributes(path.c_str(), cleared); });
      }
      Logged(TreeOp::DeleteFile, path, 0, [&] { return win::DeleteFile(path.c_str()); });
    }

    const std::u16string app(kAppFolder);
    for (const auto sub : {u"INI", u"MT", u"PRT", u"HTOUT", u"WORK"}) {
      DeleteTree(app + u"\\" + sub, u"*", Folders::Remove, Observer());
    }
    // "INI" stays, empty: the runtime of the new installation writes into it.
    for (const auto sub : {u"HTOUT", u"MT", u"PRT", u"WORK"}) RemoveFolder(app + u"\\" + sub);

    win::Sleep(300);
    for (const auto name : kApplications) {
      win::Sleep(200);
      RunAndWait(u"\\Windows\\Unload.exe", name);
      win::Sleep(200);
    }

    win::ReleaseMutex(mutex);
    win::CloseHandle(mutex);
    win::Sleep(300);
    log_.Line(u"SysSoftReset()\n");
    SysSoftReset();
  }

 private:
  SetupLog log_;
};

}  // namespace

void RunKivSetup() { Setup().Run(); }

}  // namespace kiv::setup
