/*
 * Runs the installation on the terminal from start to end in RunKivHInst, with the helpers above
 * it each doing one step. DevInfo.ini is written first, then the link program must end with 0, and
 * only then does the progress dialog open and the copying begin. The dialog object is handed to
 * CabCopy as a callback, so copying moves the bar. Auto-connect is switched off before the link
 * program runs; failures after that switch it on again, while success leaves it off. Each way out
 * after the mutex is taken releases it.
 */
#include "installer.h"

#include <memory>
#include <string>

#include "cab_copy.h"
#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "common/kiv_window.h"
#include "dev_info.h"
#include "traced.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "platform/text/utf16le.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"
#include "setup/file_change.h"
#include "setup/move_into_place.h"
#include "setup/shell_folders.h"
#include "setup/storage.h"
#include "setup/system_info.h"
#include "termsys/termsys.h"

namespace kiv::setup {
namespace {

// DevInfo.ini lies directly in this folder, so emptying PATCH and APP does not remove it.
constexpr char16_t kStaging[] = u"\\Temp\\KivSetup";
constexpr char16_t kPatch[] = u"\\Temp\\KivSetup\\PATCH";
constexpr char16_t kApp[] = u"\\Temp\\KivSetup\\APP";

// Progress dialog 103: status text 1005, percent text 1002, progress bar 1001 (0 to 100).
constexpr int kStatusId = 1005;
constexpr int kPercentId = 1002;
constexpr int kBarId = 1001;
// The progress control's own messages, WM_USER (0x0400) plus 1, 2 and 8.
constexpr win::UINT PBM_SETRANGE = 0x0401;
constexpr win::UINT PBM_SETPOS = 0x0402;
constexpr win::UINT PBM_GETPOS = 0x0408;

bool JapaneseSystem() { return SystemDefaultLangId() == 0x0411; }

void Message(const std::u16string& text) { win::MessageBox(0, text.c_str(), u"Initial Setup", win::MB_OK); }

void SetAutoConnect(win::DWORD value) {
  // If the key does not open, nothing is written and the run goes on.
  if (const auto comm = kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm")) {
    comm.SetDword(u"AutoCnct", value);
  }
}

// The progress bar: keeps its range and position.
win::HWND MakeBar(win::HWND parent) {
  // Shared with the window procedure below, which outlives this function: the captured pointer
  // keeps the state alive as long as the procedure exists.
  auto state = std::make_shared<std::pair<win::LPARAM, win::WPARAM>>(0, 0);
  kiv::windows::WindowOptions options;
  options.className = u"msctls_progress32";
  options.style = win::WS_CHILD | win::WS_VISIBLE;
  options.parent = parent;
  options.id = kBarId;
  options.proc = [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == PBM_SETRANGE) state->first = lParam;
    // Answers with the previous position, as the standard control does: after 20, setting 40
    // returns 20.
    if (message == PBM_SETPOS) return static_cast<win::LRESULT>(std::exchange(state->second, wParam));
    if (message == PBM_GETPOS) return static_cast<win::LRESULT>(state->second);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  return kiv::windows::Create(options);
}

// Owns the dialog window and, through it, its child windows. There is no destructor, so the caller
// must call Destroy. A zero dialog_ means no window, and the methods then leave the windows alone.
class ProgressDialog {
 public:
  // May fail after the dialog itself exists, with dialog_ already set; Destroy is then still
  // needed to take the partial window down.
  bool Create() {
    kiv::windows::WindowOptions options;
    options.className = u"KivHInstDialog";
    options.title = u"Setup";
    options.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
    dialog_ = kiv::windows::Create(options);
    if (dialog_ == 0) return false;
    for (const auto& [id, text] : {std::pair{kStatusId, JapaneseSystem() ? u"しばらくお待ちください..." : u"Please wait..."},
                                   std::pair{kPercentId, u"0%"}}) {
      kiv::windows::WindowOptions child;
      child.className = u"static";
      child.title = text;
      child.style = win::WS_CHILD | win::WS_VISIBLE;
      child.parent = dialog_;
      child.id = id;
      if (kiv::windows::Create(child) == 0) return false;
    }
    bar_ = MakeBar(dialog_);
    if (bar_ == 0) return false;
    win::SendMessage(bar_, PBM_SETRANGE, 0, win::MAKELONG(0, 100));
    return true;
  }

  void Progress(int percent) {
    Traced trace(__LINE__, u"KivHInst__Progress", u"%d", percent);
    // Each step counts as use of the terminal: the backlight timers start again.
    win::DWORD value = 0;
    // Writing back the value just read changes no setting; the write itself is what counts. It
    // comes before the window test, so it happens without a dialog too.
    SysGetBLExpower(&value);
    SysSetBLExpower(value);
    SysGetBLBattery(&value);
    SysSetBLBattery(value);
    if (dialog_ == 0) return;
    win::SendMessage(bar_, PBM_SETPOS, static_cast<win::WPARAM>(percent), 0);
    win::SetWindowText(win::GetDlgItem(dialog_, kPercentId), kiv::text::Format(u"%d%%", percent).c_str());
  }

  void Status(const char16_t* text) {
    if (dialog_ != 0) win::SetWindowText(win::GetDlgItem(dialog_, kStatusId), text);
  }

  void Destroy() {
    // Destroying the dialog destroys its children, so bar_ is no longer valid afterwards; Progress
    // tests dialog_ before using it.
    if (dialog_ != 0) win::DestroyWindow(dialog_);
    dialog_ = 0;
  }

 private:
  win::HWND dialog_ = 0;
  win::HWND bar_ = 0;
};

bool OutputDevInfoIni(const std::u16string& folder) {
  Traced trace(__LINE__, u"KivHInst_OutputDevInfoIni", u"%s", folder.c_str());
  std::u16string text;
  if (!DevInfoText(text)) {
    // The caller adds its own message after this one, so the user sees two boxes.
    Message(u"SysGetModelName error");
    return false;
  }
  CreateFolderLevels(folder);
  const std::u16string path = folder + u"\\DevInfo.ini";
  if (win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    FileChange();
    // A read-only DevInfo.ini from an earlier run would otherwise stand in the way of the rename.
    kiv::cmn::SetReadOnlyFile(path.c_str(), 0);
  }
  // Written whole to a temporary file renamed over the old one: the PC never reads half a file.
  const std::string bytes = std::string("\xFF\xFE", 2) + kiv::utf16le::ToBytes(text);
  const std::u16string temporary = path + u".kivtmp";
  FileChange();
  const win::HANDLE file =
      CreateFile_Log(temporary.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  bool written = false;
  if (file != win::INVALID_HANDLE_VALUE) {
    win::DWORD count = 0;
    // A short write counts as a failure too, so a truncated file is not renamed into place.
    written = WriteFile_Log(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &count, nullptr) &&
              count == bytes.size();
    // Closed before the rename: it was opened without sharing, and an open file could not be
    // moved.
    CloseHandle_Log(file);
    FileChange();
    written = written && win::MoveFileEx(temporary.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING);
  }
  if (!written) {
    win::DeleteFile(temporary.c_str());
    Message(u"_tfopen error");
    Message(path);
    return false;
  }
  return true;
}

// Looks on the desktop, or in the programs folder when no desktop folder is known. A missing
// shortcut is no error, which lets the failure path call this a second time.
void DeleteShortcut() {
  Traced trace(__LINE__, u"KivHInst__DeleteShortcut", u"");
  std::u16string folder = DesktopFolder();
  if (folder.empty()) folder = ProgramsFolder();
  const std::u16string path = folder + (JapaneseSystem() ? u"\\Vorda Setup.lnk" : u"\\Setup Gleanary.lnk");
  if (win::GetFileAttributes(path.c_str()) == win::INVALID_FILE_ATTRIBUTES) return;
  FileChange();
  DeleteFile_Log(path.c_str());
}

// Empties one folder of its files; the folder itself and any subfolders stay. The names are
// gathered first, so the search is closed before the first deletion.
void DeleteStaged(const std::u16string& folder) {
  win::WIN32_FIND_DATA data{};
  const win::HANDLE find = FindFirstFile_Log((folder + u"\\*").c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return;
  std::vector<std::u16string> names;
  do {
    if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFile_Log(find, &data));
  FindClose_Log(find);
  for (const auto& name : names) {
    FileChange();
    DeleteFile_Log((folder + u"\\" + name).c_str());
  }
}

}  // namespace

int RunKivHInst() {
  log_setfilename(u"\\Temp\\Stacklog_KivHInst.log");
  Traced trace(__LINE__, u"WinMain", u"");
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_MUTEX_KIVHINST");
  // Another instance holds the mutex: leave quietly with 0, before anything is changed.
  if (mutex == 0) return 0;

  // Comes before auto-connect is switched off, so this exit has nothing to switch back.
  if (!OutputDevInfoIni(kStaging)) {
    Message(u"DevInfo.ini Output Error");
    kiv::cmn::EndAppMutex(mutex);
    return trace.result = -1;
  }
  SetAutoConnect(0);

  ProgressDialog dialog;
  std::u16string failure;
  bool failed = true;
  std::uint32_t exitCode = 1;
  // The link program finishes its USB setup; only a run that ends with 0 lets the setup go on.
  if (kiv::cmn::Kiv_ExecWait(u"\\Windows\\Quaylink.exe", u"/Y={USB,,}", &exitCode) != 1 || exitCode != 0) {
    SetAutoConnect(1);
    kiv::cmn::EndAppMutex(mutex);
    return trace.result = -1;
  }

  if (!dialog.Create()) {
    // Read at once, before another call can replace the error. An error of 8 would read
    // "CreateDialog Error(0x00000008:8)".
    const win::DWORD error = win::GetLastError();
    failure = kiv::text::Format(u"CreateDialog Error(0x%08x:%d)", error, error);
  } else {
    dialog.Progress(0);
    DeleteShortcut();
    const std::u16string ce = StorageRoot() + u"\\ce";
    const std::u16string destination = ce + u"\\arm";
    // The parent comes first, since CreateDirectory makes one level only.
    for (const auto& folder : {ce, destination}) {
      if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
        FileChange();
        CreateDirectory_Log(folder.c_str(), nullptr);
      }
    }
    dialog.Progress(10);
    if (!CabCopy(kPatch, kApp, destination, JapaneseSystem(), [&](int p) { dialog.Progress(p); })) {
      failure = u"File copy error.\r\nPlease retry again.";
    } else {
      dialog.Progress(90);
      // Only after every copy succeeded; KivSetup.exe is started below from its copy in the
      // destination, so the staged one can go.
      DeleteStaged(kPatch);
      DeleteStaged(kApp);
      dialog.Progress(100);
      dialog.Status(JapaneseSystem() ? u"再起動しています。お待ちください..." : u"Restarting, Please wait...");
      if (kiv::cmn::Kiv_ExecNoWait((destination + u"\\KivSetup.exe").c_str(), u"") != 1) {
        failure = u"KivSetup.exe Exec Error";
      } else {
        failed = false;
      }
    }
  }

  if (!failed) {
    // KivSetup resets the terminal meanwhile.
    for (int i = 0; i < 60; ++i) win::Sleep(1000);
    dialog.Destroy();
    kiv::cmn::EndAppMutex(mutex);
    return trace.result = 0;
  }
  // Shared by each failure after the link program: the dialog goes first, then the message, then
  // the staged files are cleared, so a retry needs them staged again.
  dialog.Destroy();
  Message(failure);
  DeleteShortcut();
  DeleteStaged(kApp);
  DeleteStaged(kPatch);
  SetAutoConnect(1);
  kiv::cmn::EndAppMutex(mutex);
  return trace.result = -1;
}

}  // namespace kiv::setup
