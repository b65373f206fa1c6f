// The pixel surface lives in a module of its own, libkivpixels.so beside this library, loaded
// when the first pixel canvas is made: Cairo, Pango and fontconfig bring some forty libraries
// that a program which never draws (the generator, the data server, the tools) would otherwise
// load at every start.
#include <dlfcn.h>

#include <filesystem>

#include "platform/drawing/surface.h"

namespace kiv::canvas {
namespace {

using Maker = Surface* (*)(int width, int height);

Maker LoadMaker() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<const void*>(&MakePixelSurface), &self) == 0 || self.dli_fname == nullptr)
    return nullptr;
  // Through links to the library (a program copied onto a machine) to the folder it was built in.
  std::error_code ec;
  const std::filesystem::path library = std::filesystem::canonical(self.dli_fname, ec);
  if (ec) return nullptr;
  // Never closed: surfaces and the font set-up live until the process ends.
  void* module = ::dlopen((library.parent_path() / "libkivpixels.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return module != nullptr ? reinterpret_cast<Maker>(::dlsym(module, "KivMakePixelSurface")) : nullptr;
}

}  // namespace

std::unique_ptr<Surface> MakePixelSurface(int width, int height) {
  static const Maker make = LoadMaker();
  // Without the module a canvas keeps no pixels (GetPixel gives CLR_INVALID, WritePng fails)
  // rather than ending the program.
  if (make == nullptr) return std::make_unique<RecordingSurface>(width, height);
  return std::unique_ptr<Surface>(make(width, height));
}

}  // namespace kiv::canvas
