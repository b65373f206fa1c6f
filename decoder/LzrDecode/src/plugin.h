// The optional plug-in decoder library: its module handle and five entry points, bound all
// together or not at all.
#pragma once

#include "lzrdecode/lzrdecode.h"
#include "platform/base/types.h"

namespace kiv::lzr {

class Plugin {
 public:
  Plugin() = default;
  ~Plugin() { Unbind(); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Reads the library name from the laser driver's key and binds it: 0 or kPluginNotBound (then
  // nothing stays bound).
  std::int32_t Load();
  void Unbind();

  PluginDecode decode = nullptr;
  PluginDecode decode2 = nullptr;
  PluginGetAddress getAddress = nullptr;
  PluginOtherCode getOtherCode = nullptr;
  PluginOtherCode setOtherCode = nullptr;

 private:
  win::HMODULE module_ = 0;
};

}  // namespace kiv::lzr
