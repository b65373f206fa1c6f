// The caller memory that MapCallerPtr answers from, per thread, for the length of one driver
// IOControl call.
#pragma once

#include <span>

#include "platform/devices/device.h"

namespace kiv::devices {

// While it lives, MapCallerPtr on this thread answers from `regions`; mapped[i] (if given, one
// per region) is set when the driver mapped region i.
class CallerRegionsScope {
 public:
  CallerRegionsScope(std::span<const CallerRegion> regions, std::span<bool> mapped);
  ~CallerRegionsScope();
  CallerRegionsScope(const CallerRegionsScope&) = delete;
  CallerRegionsScope& operator=(const CallerRegionsScope&) = delete;

 private:
  std::span<const CallerRegion> previousRegions_;
  std::span<bool> previousMapped_;
};

}  // namespace kiv::devices
