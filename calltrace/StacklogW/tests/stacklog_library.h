// Loads a private copy of StacklogW.dll with its own Stacklog.ini, so each test gets the
// library's load-time behaviour and a fresh process-wide state.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace stacklog_test {

class StacklogLibrary {
 public:
  using StartFn = void (*)(const char16_t*, unsigned, const void*, const char16_t*, const char16_t*, ...);
  using EndFn = void (*)(const char16_t*, unsigned, const char16_t*, ...);
  using PrintFn = void (*)(const char16_t*, unsigned, const char16_t*, ...);
  using VoidFn = void (*)();
  using ModeFn = void (*)(char16_t);
  using PathFn = void (*)(const char16_t*);

  // Copies the built library into folder, writes the settings file there (none when
  // settings is empty) and loads the copy.
  StacklogLibrary(const std::filesystem::path& folder, const std::string& settings) {
    std::filesystem::create_directories(folder);
    const char* build = std::getenv("KIV_BINARY_DIR");
    if (build == nullptr) throw std::runtime_error("KIV_BINARY_DIR is not set");
    std::filesystem::copy_file(std::filesystem::path(build) / "bin" / "StacklogW.dll", folder / "StacklogW.dll");
    if (!settings.empty()) std::ofstream(folder / "Stacklog.ini", std::ios::binary) << settings;
    handle_ = dlopen((folder / "StacklogW.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    start = Symbol<StartFn>("log_class_start");
    end = Symbol<EndFn>("log_end");
    print = Symbol<PrintFn>("log_printf");
    setEndMessage = Symbol<PrintFn>("log_setendmsg");
    reset = Symbol<VoidFn>("log_reset");
    setFlushMode = Symbol<ModeFn>("log_setflushmode");
    setFileName = Symbol<PathFn>("log_setfilename");
    enabled = static_cast<int*>(dlsym(handle_, "g_bStacklog"));
  }
  ~StacklogLibrary() { dlclose(handle_); }
  StacklogLibrary(const StacklogLibrary&) = delete;
  StacklogLibrary& operator=(const StacklogLibrary&) = delete;

  template <class F>
  F Symbol(const char* name) const {
    void* p = dlsym(handle_, name);
    if (p == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
  }

  StartFn start = nullptr;
  EndFn end = nullptr;
  PrintFn print = nullptr;
  PrintFn setEndMessage = nullptr;
  VoidFn reset = nullptr;
  ModeFn setFlushMode = nullptr;
  PathFn setFileName = nullptr;
  int* enabled = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace stacklog_test
