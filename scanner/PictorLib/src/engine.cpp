/*
 * Picks the terminal's scanner engine from two registry values, loads its library and maps its
 * type to an adapter. CurrentEngine runs Choose once, under a once_flag kept beside the engine in
 * a function-local static, so callers on different threads get the same finished choice. A failed
 * choice is kept as well: the module then stays 0 and no later call tries again.
 */
#include "engine.h"

#include <array>
#include <mutex>
#include <string_view>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::pictorlib {
namespace {

constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

struct EngineRow {
  std::u16string_view code;
  std::uint32_t buildLimit;  // the build must lie below it
  std::u16string_view library;
};
constexpr std::array<EngineRow, 13> kEngines{{
    {u"*****", kNoLimit, u""},
    {u"ZK109", kNoLimit, u""},
    {u"ZK110", kNoLimit, u""},
    {u"ZK111", 5299, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK112", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK114", kNoLimit, u"\\Windows\\ScanCoreB.dll"},
    {u"ZK101", kNoLimit, u""},
    {u"ZK102", kNoLimit, u"\\Windows\\ScanCoreC.dll"},
    {u"ZK113", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK107", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK108", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK111", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
    {u"ZK103", kNoLimit, u"\\Windows\\ScanCoreA.dll"},
}};

struct Holder {
  std::once_flag once;
  Engine engine;
  ~Holder() {
    if (engine.module != 0) win::FreeLibrary(engine.module);
  }
};

Holder& holder() {
  static Holder h;
  return h;
}

void Choose(Engine& e) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, u"Platform", 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return;
  std::array<char16_t, 257> name{};
  // The 512 bytes offered are one char16_t short of the 514-byte buffer, so the zeroed last
  // element ends the name even when the stored value has no terminator.
  win::DWORD type = 0, size = 512;
  win::RegQueryValueEx(key, u"Name", nullptr, &type, reinterpret_cast<win::BYTE*>(name.data()), &size);
  std::uint32_t build = 0;
  size = sizeof build;
  const bool haveBuild = win::RegQueryValueEx(key, u"Build", nullptr, &type, reinterpret_cast<win::BYTE*>(&build),
                                              &size) == win::ERROR_SUCCESS &&
                         size == sizeof build;
  win::RegCloseKey(key);
  if (!haveBuild) return;
  const std::u16string_view platform(name.data());
  for (std::uint32_t row = 1; row < kEngines.size(); ++row)
    if (platform.find(kEngines[row].code) != std::u16string_view::npos && build < kEngines[row].buildLimit) e.type = row;
  // A failed load leaves module 0 with the type still set, so callers test the module too.
  if (!kEngines[e.type].library.empty()) e.module = win::LoadLibrary(std::u16string(kEngines[e.type].library).c_str());
}

}  // namespace

const Engine& CurrentEngine() {
  Holder& h = holder();
  std::call_once(h.once, [&h] { Choose(h.engine); });
  return h.engine;
}

// The cases follow the row order of kEngines: row 5 loads ScanCoreB and gives B. Moving a row
// means changing them.
Adapter AdapterOf(std::uint32_t type) {
  switch (type) {
    case 3: case 4: case 8: case 9: case 10: case 11: case 12: return Adapter::A;
    case 5: return Adapter::B;
    case 7: return Adapter::C;
    default: return Adapter::None;
  }
}

}  // namespace kiv::pictorlib
