// TEMPORARY: stand-in for machine.cpp until it lands on main. Delete on merge.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/machine.h"

namespace kiv::machine {
namespace {
Settings& settings() {
  static Settings s = [] {
    Settings r;
    const char* root = std::getenv("KIV_ROOT");
    r.root = root && *root ? std::filesystem::path(root) : std::filesystem::current_path();
    return r;
  }();
  return s;
}
}  // namespace
const Settings& Current() { return settings(); }
void Use(const std::filesystem::path& root) { settings().root = root; }
std::filesystem::path RunDir() {
  auto p = Current().root / "run";
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  ::chmod(p.c_str(), 0700);
  return p;
}
}  // namespace kiv::machine

