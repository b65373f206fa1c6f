#include "kivapp/reader_library.h"

#include "platform/process/module.h"

namespace kiv::app {

ReaderLibrary::ReaderLibrary(const char16_t* name) : module_(win::LoadLibrary(name)) {}

ReaderLibrary::~ReaderLibrary() {
  if (module_ != 0) win::FreeLibrary(module_);
}

void (*ReaderLibrary::Find(const char* name) const)() {
  return module_ != 0 ? win::GetProcAddress(module_, name) : nullptr;
}

}  // namespace kiv::app
