#include "platform/process/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace kiv::module {
namespace {

struct Module : handles::Object {
  void* library = nullptr;  // the dlopen handle
  std::filesystem::path file;
  int references = 0;  // LoadLibrary calls not yet freed; 0 for modules only looked up
};

struct Registry {
  std::mutex mutex;
  std::map<void*, win::HMODULE> byLibrary;
  win::HMODULE program = 0;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: modules outlive static teardown
  return *r;
}

bool IsBare(std::u16string_view name) { return name.find_first_of(u"\\/:") == std::u16string_view::npos; }

std::u16string_view FileNamePart(std::u16string_view name) {
  const std::size_t separator = name.find_last_of(u"\\/");
  return separator == std::u16string_view::npos ? name : name.substr(separator + 1);
}

// Windows adds ".dll" to a name without extension; a trailing '.' asks for no extension.
std::u16string WithDefaultExtension(std::u16string_view name) {
  const std::u16string_view file = FileNamePart(name);
  if (file.ends_with(u'.')) return std::u16string(name.substr(0, name.size() - 1));
  if (file.find(u'.') == std::u16string_view::npos) return std::u16string(name) + u".dll";
  return std::u16string(name);
}

std::optional<std::filesystem::path> FileOf(std::u16string_view fullName) {
  std::error_code ec;
  if (IsBare(fullName)) {
    auto path = process::FindInFolder(process::ProgramFolder(), fullName);
    if (path.empty()) return std::nullopt;
    return path;
  }
  auto path = process::HostPathOf(fullName);
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  return std::filesystem::absolute(*path, ec).lexically_normal();
}

// Under the registry's mutex.
win::HMODULE Register(Registry& r, void* library, const std::filesystem::path& file, int references) {
  if (auto it = r.byLibrary.find(library); it != r.byLibrary.end()) {
    handles::Get<Module>(it->second)->references += references;
    return it->second;
  }
  auto module = std::make_shared<Module>();
  module->library = library;
  module->file = file;
  module->references = references;
  const win::HMODULE handle = handles::Insert(module);
  r.byLibrary.emplace(library, handle);
  return handle;
}

link_map* MapOfLibrary(void* library) {
  link_map* map = nullptr;
  return ::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

link_map* MapOfAddress(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

// dlsym also searches the module's dependencies; an export of the module itself is wanted.
void* OwnSymbol(void* library, const char* name) {
  void* symbol = ::dlsym(library, name);
  return symbol != nullptr && MapOfAddress(symbol) == MapOfLibrary(library) ? symbol : nullptr;
}

// Windows path text when the file lies on the machine; host path text otherwise (a program
// run from the build tree), which HostPathOf takes back.
std::u16string WindowsTextOf(const std::filesystem::path& file) {
  if (auto windows = machine::ToWindowsPath(file)) return *windows;
  return text::Utf8ToUtf16(file.string());
}

}  // namespace

std::filesystem::path PathOfAddress(const void* address) {
  const link_map* map = MapOfAddress(address);
  if (map == nullptr) return {};
  if (map->l_prev == nullptr) return process::ExecutablePath();  // the list starts with the program
  std::error_code ec;
  return std::filesystem::absolute(map->l_name, ec).lexically_normal();
}

}  // namespace kiv::module

namespace win {

using kiv::module::Module;

HMODULE LoadLibrary(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto file = kiv::module::FileOf(kiv::module::WithDefaultExtension(fileName));
  void* library = file ? ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (library == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  auto& r = kiv::module::registry();
  std::lock_guard lock(r.mutex);
  return kiv::module::Register(r, library, *file, 1);
}

BOOL FreeLibrary(HMODULE handle) {
  auto& r = kiv::module::registry();
  void* library = nullptr;
  {
    std::lock_guard lock(r.mutex);
    const auto module = kiv::handles::Get<Module>(handle);
    if (!module) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (module->references == 0) return TRUE;  // the program, or a module only looked up
    library = module->library;
    if (--module->references == 0) {
      r.byLibrary.erase(module->library);
      kiv::handles::Erase(handle);
    }
  }
  // Outside the lock: a library's unload may free the libraries it loaded itself.
  ::dlclose(library);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
  const auto module = kiv::handles::Get<Module>(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto ordinal = reinterpret_cast<std::uintptr_t>(procName);
  void* symbol = nullptr;
  if (ordinal >= 0x10000) {
    symbol = kiv::module::OwnSymbol(module->library, procName);
  } else if (const auto* table = static_cast<const kiv::module::ExportOrdinal*>(
                 kiv::module::OwnSymbol(module->library, kiv::module::kExportOrdinalsSymbol))) {
    for (; ordinal != 0 && table->ordinal != 0; ++table)
      if (table->ordinal == ordinal) {
        symbol = kiv::module::OwnSymbol(module->library, table->name);
        break;
      }
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HMODULE handle, LPCWSTR procName) {
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000)
    return GetProcAddress(handle, reinterpret_cast<LPCSTR>(procName));
  const std::string name = kiv::text::Utf16ToUtf8(procName);
  return GetProcAddress(handle, name.c_str());
}

HMODULE GetModuleHandle(LPCWSTR moduleName) {
  auto& r = kiv::module::registry();
  std::lock_guard lock(r.mutex);
  if (moduleName == nullptr) {
    if (r.program == 0)
      r.program = kiv::module::Register(r, ::dlopen(nullptr, RTLD_NOW), kiv::process::ExecutablePath(), 0);
    return r.program;
  }
  const std::u16string fullName = kiv::module::WithDefaultExtension(moduleName);
  const bool bare = kiv::module::IsBare(fullName);
  const auto file = kiv::module::FileOf(fullName);
  for (const auto& [library, handle] : r.byLibrary) {
    const auto module = kiv::handles::Get<Module>(handle);
    const bool sameName =
        kiv::text::EqualsNoCase(kiv::text::Utf8ToUtf16(module->file.filename().string()), fullName);
    if (handle != r.program && (bare ? sameName : file && module->file == *file)) return handle;
  }
  // Loaded, but not through LoadLibrary (a library the program links with).
  if (void* library = file ? ::dlopen(file->c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr) {
    const HMODULE handle = kiv::module::Register(r, library, *file, 0);
    ::dlclose(library);  // looking up counts no reference
    return handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

namespace {

// The program's own file as Windows text. Programs ask for it often (their folder is where their
// files are) and it changes only with the machine, while working it out walks the whole path.
std::u16string ProgramFileText() {
  struct Known {
    std::mutex lock;
    const kiv::machine::Settings* machine = nullptr;
    std::filesystem::path file;
    std::u16string text;
  };
  static auto* known = new Known;
  const std::filesystem::path file = kiv::process::ExecutablePath();
  const kiv::machine::Settings* machine = &kiv::machine::Current();
  std::lock_guard guard(known->lock);
  if (known->machine != machine || known->file != file) {
    known->text = kiv::module::WindowsTextOf(file);
    known->machine = machine;
    known->file = file;
  }
  return known->text;
}

}  // namespace

DWORD GetModuleFileName(HMODULE handle, LPWSTR fileName, DWORD size) {
  std::u16string text;
  if (handle == 0) {
    text = ProgramFileText();
  } else if (const auto module = kiv::handles::Get<Module>(handle)) {
    text = kiv::module::WindowsTextOf(module->file);
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() >= size) {
    text.copy(fileName, size - 1);
    fileName[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  text.copy(fileName, text.size());
  fileName[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

}  // namespace win
