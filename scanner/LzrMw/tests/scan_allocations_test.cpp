// The scanning thread allocates nothing while it reads. This binary's malloc, calloc and realloc
// stand in front of the C library's (operator new comes through malloc too) and count what the
// driver's scanning thread asks for while a test counts; the driver, its stand-in hardware and
// the system library's driver are all in the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "driver_fixture.h"
#include "lzrhw/scene.h"
#include "platform/devices/device_manager.h"
#include "platform/windows/keyboard.h"
#include "symbols.h"
#include "termsys/device.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define KIV_SANITIZED_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KIV_SANITIZED_MALLOC 1
#endif
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::thread::id> g_counted{};
std::atomic<std::size_t> g_allocations{0};

[[maybe_unused]] void NoteAllocation() {
  if (g_counting.load(std::memory_order_relaxed) && g_counted.load(std::memory_order_relaxed) == std::this_thread::get_id())
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef KIV_SANITIZED_MALLOC
// The C library's own entries, which its documented malloc replacement may call.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size) {
  NoteAllocation();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  NoteAllocation();
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  NoteAllocation();
  return __libc_realloc(block, size);
}
}  // extern "C"
#endif

namespace kiv::lzr::testing {
namespace {

constexpr std::uint8_t kTrigger = 0x87;
constexpr std::size_t kSymbols = 6;
constexpr std::size_t kWarmUpReads = 30;
// Enough reads for every buffer of the path to come round again (a message queue's blocks, the
// system library's journal).
constexpr std::size_t kCountedReads = 120;

class ScanAllocations : public LaserDriver {
 protected:
  void TearDown() override {
    g_counting = false;
    LaserDriver::TearDown();
  }
};

// Read mode 3 (the scan runs on), CMPCNT 3 and the good-read signals on: each read is a noise
// scan, a symbol failing its check, then four sweeps of a symbol, going out by the route given.
TEST_F(ScanAllocations, SteadyReadsAllocateNothingOnTheScanningThread) {
#ifdef KIV_SANITIZED_MALLOC
  GTEST_SKIP() << "the sanitizer's malloc cannot be counted here";
#endif
  // The count sees what the C library and our shared libraries allocate on a counted thread.
  g_counted = std::this_thread::get_id();
  g_counting = true;
  ::free(::strdup("a text the C library copies into a block of its own"));
  kiv::lzrhw::Sweeps({1, 2, 3}, 2);
  g_counting = false;
  ASSERT_GE(g_allocations.load(), 2u);

  std::vector<std::vector<std::uint32_t>> symbols;
  for (std::size_t n = 0; n < kSymbols; ++n) symbols.push_back(FromCorpus("ean13_zint_clean_0.txt", 2 * n).widths);
  const Widths wrongCheck = Scan(Ean13Modules("4901234567895"));

  const std::pair<const char*, std::uint8_t> routes[] = {{"the ring", 0}, {"key messages", 2}};
  for (const auto& [route, outBuff] : routes) {
    SCOPED_TRACE(route);
    kiv::lzrhw::Reset();
    kiv::keyboard::Reset();
    kiv::termsys::ClearJournal();
    ASSERT_TRUE(Open());
    LzrOptions o = DefaultLzrOptions();
    o.readMode = 3;
    o.cmpCnt = 3;
    o.outBuff = outBuff;
    SetOptions(o);
    Notifications notes;
    ASSERT_EQ(OpenSession(notes.window()), kOk);
    kiv::lzrhw::Scene start;
    start.triggers = {{0, kTrigger, true}, {1, kTrigger, false}};
    start.scans = {kiv::lzrhw::Blank(), kiv::lzrhw::Blank()};
    kiv::lzrhw::Play(start);
    ASSERT_TRUE(WaitUntil([] { return kiv::lzrhw::ScansDelivered() >= 2; }));

    std::size_t reads = 0;
    const auto read = [&] {
      kiv::lzrhw::Scene scene;
      scene.scans = {kiv::lzrhw::Noise(300, reads), kiv::lzrhw::Sweeps(wrongCheck, 1)[0]};
      for (auto& s : kiv::lzrhw::Sweeps(symbols[reads % kSymbols], 4)) scene.scans.push_back(std::move(s));
      kiv::lzrhw::Play(scene);
      ++reads;
      ASSERT_TRUE(WaitUntil([&] { return notes.Drain().size() >= reads; })) << "read " << reads;
      TakeAll();
    };
    for (std::size_t i = 0; i < kWarmUpReads; ++i) read();
    g_counted = kiv::lzrhw::ScanningThread();
    ASSERT_NE(g_counted.load(), std::thread::id());
    g_allocations = 0;
    g_counting = true;
    for (std::size_t i = 0; i < kCountedReads; ++i) read();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u) << "allocations on the scanning thread in " << kCountedReads << " reads";
    EXPECT_EQ(notes.statuses(), std::vector<std::uint32_t>(reads, 1));

    Result(static_cast<std::uint32_t>(Code::CloseSession));
    Close();
    kiv::devices::UnloadDrivers();
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
