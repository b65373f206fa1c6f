// A plug-in the module tests load: TestPlug.dll.
#include <cstring>
#include <string>

#include "platform/process/module.h"

extern "C" {

int TestPlugAdd(int a, int b) { return a + b; }

// The plug-in's own file as found from inside it, UTF-8 into the caller's buffer; its length,
// or -1 when it does not fit.
int TestPlugOwnFile(char* buffer, int size) {
  const std::string file = kiv::module::PathOfAddress(reinterpret_cast<const void*>(&TestPlugOwnFile)).string();
  if (static_cast<int>(file.size()) >= size) return -1;
  std::memcpy(buffer, file.c_str(), file.size() + 1);
  return static_cast<int>(file.size());
}

// Loads the library and keeps it until this plug-in is unloaded, as a library that loads its own
// helpers does; 1 when it loaded.
int TestPlugKeep(const char16_t* name) {
  struct Kept {
    win::HMODULE module = 0;
    ~Kept() {
      if (module != 0) win::FreeLibrary(module);
    }
  };
  static Kept kept;
  kept.module = win::LoadLibrary(name);
  return kept.module != 0 ? 1 : 0;
}

// Bound by ordinal as well: 7 is TestPlugAdd; 9 names an export the plug-in lacks.
extern const kiv::module::ExportOrdinal KivExportOrdinals[] = {{7, "TestPlugAdd"}, {9, "TestPlugMissing"}, {0, nullptr}};

}  // extern "C"
