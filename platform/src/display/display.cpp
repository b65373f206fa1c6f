// The display mode and the hook the message loop calls. The host windows themselves live in a
// module of their own, libkivdisplay.so beside this library, loaded only in window mode: SDL and
// the X libraries stay out of every headless process.
#include "platform/display/display.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/windows/messages.h"

namespace kiv::display {
namespace {

constexpr int kMaxScale = 8;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void ApplyMode(Settings& settings, std::string_view mode) {
  const std::string m = Lower(mode);
  if (m == "window") settings.mode = Mode::Window;
  if (m == "headless") settings.mode = Mode::Headless;
}

void ApplyScale(Settings& settings, std::string_view text) {
  const int scale = std::atoi(std::string(text).c_str());
  if (scale >= 1 && scale <= kMaxScale) settings.scale = scale;
}

void ApplySize(Settings& settings, std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return;
  const int width = std::atoi(std::string(text.substr(0, x)).c_str());
  const int height = std::atoi(std::string(text.substr(x + 1)).c_str());
  // A screen larger than any terminal's is a typing error, not a request for a huge window.
  if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
    settings.width = width;
    settings.height = height;
  }
}

using IdleEntry = bool (*)();

IdleEntry LoadModule() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<const void*>(&ReadSettings), &self) == 0 || self.dli_fname == nullptr) return nullptr;
  std::error_code ec;
  const std::filesystem::path library = std::filesystem::canonical(self.dli_fname, ec);
  if (ec) return nullptr;
  // Never closed: its thread owns the host windows until the process ends.
  void* module = ::dlopen((library.parent_path() / "libkivdisplay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "kiv: no display module (%s): the screen stays headless\n", ::dlerror());
    return nullptr;
  }
  return reinterpret_cast<IdleEntry>(::dlsym(module, "KivDisplayIdle"));
}

}  // namespace

Settings ReadSettings() {
  Settings settings;
  ApplyMode(settings, machine::ReadSetting("display", "mode"));
  ApplyScale(settings, machine::ReadSetting("display", "scale"));
  ApplySize(settings, machine::ReadSetting("display", "size"));
  if (const std::string symbology = machine::ReadSetting("display", "symbology"); !symbology.empty())
    settings.symbology = Lower(symbology);
  if (const std::string codes = machine::ReadSetting("display", "codes"); !codes.empty()) settings.codes = codes;
  // KIV_DISPLAY=window[,scale=<n>]: the process's own choice over the machine's.
  if (const char* env = std::getenv("KIV_DISPLAY"); env != nullptr && *env != '\0') {
    std::string_view rest(env);
    for (std::size_t comma = rest.find(','); !rest.empty(); comma = rest.find(',')) {
      const std::string_view item = rest.substr(0, comma);
      if (item.rfind("scale=", 0) == 0) ApplyScale(settings, item.substr(6));
      else if (item.rfind("size=", 0) == 0) ApplySize(settings, item.substr(5));
      else ApplyMode(settings, item);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  if (const char* codes = std::getenv("KIV_DISPLAY_CODES"); codes != nullptr && *codes != '\0') settings.codes = codes;
  return settings;
}

bool OnThreadIdle() {
  static const IdleEntry entry = ReadSettings().mode == Mode::Window ? LoadModule() : nullptr;
  return entry != nullptr && entry();
}

}  // namespace kiv::display

namespace kiv::display {
namespace {
// Every thread's loop calls the display before it waits; headless that is one load and a test.
const bool g_observing = [] {
  messages::SetIdleObserver(&OnThreadIdle);
  return true;
}();
}  // namespace
}  // namespace kiv::display
