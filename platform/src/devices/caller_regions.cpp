#include "platform/devices/stream_driver.h"

namespace kiv::devices {
namespace {

thread_local std::span<const CallerRegion> t_regions;
thread_local std::span<bool> t_mapped;

const CallerRegion* RegionOf(win::DWORD word) {
  if (word == 0 || word > t_regions.size()) return nullptr;
  return &t_regions[word - 1];
}

}  // namespace

ScopedCallerRegions::ScopedCallerRegions(std::span<const CallerRegion> regions, std::span<bool> mapped)
    : previousRegions_(t_regions), previousMapped_(t_mapped) {
  t_regions = regions;
  t_mapped = mapped;
}

ScopedCallerRegions::~ScopedCallerRegions() {
  t_regions = previousRegions_;
  t_mapped = previousMapped_;
}

void* MapCallerPtr(win::DWORD word, win::DWORD size) {
  const CallerRegion* region = RegionOf(word);
  if (region == nullptr || region->size == 0 || region->size < size) return nullptr;
  if (word - 1 < t_mapped.size()) t_mapped[word - 1] = true;
  return region->address;
}

win::DWORD CallerPtrSize(win::DWORD word) {
  const CallerRegion* region = RegionOf(word);
  return region == nullptr ? 0 : region->size;
}

}  // namespace kiv::devices
