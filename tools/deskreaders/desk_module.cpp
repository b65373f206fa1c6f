// The module the desktop display loads for its trigger key (the platform itself knows no
// hardware): a C entry over kiv::deskreaders::Scan.
#include <cstddef>
#include <cstdio>
#include <string>

#include "desk_readers.h"

extern "C" __attribute__((visibility("default"))) bool KivDeskScan(const char* symbology, const char* text, char* error,
                                                                  std::size_t errorSize) {
  std::string why;
  const bool scanned = kiv::deskreaders::Scan(symbology != nullptr ? symbology : "", text != nullptr ? text : "", why);
  if (!scanned && errorSize > 0) std::snprintf(error, errorSize, "%s", why.c_str());
  return scanned;
}
