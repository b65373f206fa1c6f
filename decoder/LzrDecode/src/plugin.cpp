#include "plugin.h"

#include <string>

#include "platform/process/module.h"
#include "registry_values.h"

namespace kiv::lzr {
namespace {

// The plug-in is named by settings: only a bare file name from the program folder is loaded,
// never a path that could reach outside it.
bool IsBareFileName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos && name != u"." && name != u"..";
}

template <class Entry>
Entry Bind(win::HMODULE module, const char* name) {
  return reinterpret_cast<Entry>(win::GetProcAddress(module, name));
}

}  // namespace

std::int32_t Plugin::Load() {
  Unbind();
  const auto name = ReadLaserString(u"Decoder", 520);
  if (!name || !IsBareFileName(*name)) return kPluginNotBound;
  const win::HMODULE module = win::LoadLibrary(name->c_str());
  if (module == 0) return kPluginNotBound;
  decode = Bind<PluginDecode>(module, "Decode_Req");
  decode2 = Bind<PluginDecode>(module, "Decode_Req2");
  getAddress = Bind<PluginGetAddress>(module, "Decode_GetAddress");
  getOtherCode = Bind<PluginOtherCode>(module, "Decode_GetOtherCode");
  setOtherCode = Bind<PluginOtherCode>(module, "Decode_SetOtherCode");
  module_ = module;
  if (decode && decode2 && getAddress && getOtherCode && setOtherCode) return 0;
  Unbind();
  return kPluginNotBound;
}

void Plugin::Unbind() {
  decode = decode2 = nullptr;
  getAddress = nullptr;
  getOtherCode = setOtherCode = nullptr;
  if (module_ != 0) win::FreeLibrary(module_);
  module_ = 0;
}

}  // namespace kiv::lzr
