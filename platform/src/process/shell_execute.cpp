#include "platform/process/shell_execute.h"

#include <string>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine_settings.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace win {
namespace {

constexpr DWORD kErrorNoAssociation = 1155;  // ERROR_NO_ASSOCIATION
constexpr std::intptr_t kStarted = 42;

BOOL Fail(SHELLEXECUTEINFOW* info, std::intptr_t instance, DWORD error) {
  info->hInstApp = instance;
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->lpFile == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = 0;
  const std::u16string verb = info->lpVerb != nullptr ? info->lpVerb : u"";
  if (!verb.empty() && kiv::text::Utf16ToUtf8(verb) != "open") return Fail(info, SE_ERR_NOASSOC, kErrorNoAssociation);
  const std::u16string file = info->lpFile;
  const auto host = kiv::process::HostPathOf(file);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  const std::size_t dot = file.find_last_of(u".\\/");
  if (dot == std::u16string::npos || file[dot] != u'.') return Fail(info, SE_ERR_NOASSOC, kErrorNoAssociation);
  const std::string program = kiv::machine::ReadSetting("open", kiv::text::Utf16ToUtf8(file.substr(dot)));
  if (program.empty()) return Fail(info, SE_ERR_NOASSOC, kErrorNoAssociation);
  const std::u16string programText = kiv::text::Utf8ToUtf16(program);
  std::u16string arguments = u"\"" + file + u"\"";
  PROCESS_INFORMATION started{};
  if (!CreateProcess(programText.c_str(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                     &started)) {
    return Fail(info, SE_ERR_FNF, GetLastError());
  }
  CloseHandle(started.hThread);
  if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0)
    info->hProcess = started.hProcess;
  else
    CloseHandle(started.hProcess);
  info->hInstApp = kStarted;
  return TRUE;
}

}  // namespace win
