// The two functions the runtime finds in the plug-in. One plug-in state per loaded module, made
// at the first call, when the process's machine is known.
#include <array>
#include <memory>
#include <string_view>

#include "common/paths.h"
#include "kivapp/kiv_userfunc.h"
#include "platform/files/files.h"
#include "platform/process/module.h"
#include "print_plugin.h"

namespace {

// The program folder. A plug-in is installed in the program folder (the runtime loads it by a
// bare name from there), so its own file tells the folder also when the host program stands
// elsewhere; the program's folder serves when the module's file cannot be had.
std::u16string ProgramFolder() {
  std::array<char16_t, win::MAX_PATH> file{};
  const win::HMODULE self = win::GetModuleHandle(u"KivPrt.dll");
  const win::DWORD length = self != 0 ? win::GetModuleFileName(self, file.data(), win::MAX_PATH) : 0;
  if (length > 0 && length < win::MAX_PATH) {
    const std::u16string_view path(file.data(), length);
    const std::size_t slash = path.rfind(u'\\');
    if (slash != std::u16string_view::npos) return std::u16string(path.substr(0, slash));
  }
  kiv::cmn::GetModulePath(file.data());
  return file.data();
}

kivprt::PrintPlugin& Plugin() {
  static const std::unique_ptr<kivprt::PrintPlugin> plugin = std::make_unique<kivprt::PrintPlugin>(ProgramFolder());
  return *plugin;
}

}  // namespace

extern "C" {

int Kiv_Event(const char16_t* event, const char16_t* argument) {
  return Plugin().Event(event != nullptr ? event : u"", argument != nullptr ? argument : u"");
}

int Kiv_GetMsg(const char16_t* key, char16_t* buffer, int size) { return Plugin().GetMsg(key, buffer, size); }

}  // extern "C"
