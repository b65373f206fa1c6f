// decoder_bench: our decoder beside zbar on the same width streams of the decoder corpus. Per
// symbology, noise kind and level: decodes per second and read rate of ours (learning off and
// on) and of zbar, with the ratios; allocations per request; and a 1024-element noise scan with
// learning and every code on against the 4 ms budget of the learning walk. A row meets its
// targets with a read rate at least zbar's, no misread (learning off or on) of a symbol whose
// check character is tested, and decodes/s at least zbar's; for the codes zbar does not read
// (rows marked *), 100 % of the clean streams and decodes/s at least zbar's on the interleaved
// 2 of 5 streams of the same noise kind and level.
//
//   decoder_bench [corpus folder]   (default: the build's corpus)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "corpus_file.h"
#include "readers.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// The counter must see every allocation; free() matches the malloc() these use.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kiv::lzr;
using Clock = std::chrono::steady_clock;

struct Group {
  std::string symbology;
  std::string noise;
  std::string level;
  std::vector<const corpus::Stream*> streams;
};

struct Figures {
  double decodesPerSecond = 0;
  double readRate = 0;
  std::size_t misreads = 0;
};

// Reads every stream repeatedly for at least minSeconds; the read rate from the first round.
template <class ReadFn>
Figures Measure(const Group& g, ReadFn read, double minSeconds) {
  Figures f;
  std::size_t reads = 0;
  for (const corpus::Stream* s : g.streams) {
    const differential::Outcome o = differential::Judge(*s, read(*s));
    reads += o == differential::Outcome::kExact;
    f.misreads += o == differential::Outcome::kMisread || o == differential::Outcome::kAddonMisread;
  }
  f.readRate = 100.0 * static_cast<double>(reads) / static_cast<double>(g.streams.size());
  // The best of three timed rounds: the machine may be busy with other work.
  for (int round = 0; round < 3; ++round) {
    std::size_t decodes = 0;
    const auto start = Clock::now();
    double seconds = 0;
    do {
      // A decode is one scan; a stacked symbol's stream has several.
      for (const corpus::Stream* s : g.streams) {
        read(*s);
        decodes += 1 + s->before.size();
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < minSeconds);
    f.decodesPerSecond = std::max(f.decodesPerSecond, static_cast<double>(decodes) / seconds);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : KIV_DECODER_CORPUS;
  const auto files = corpus::ReadFolder(folder);
  if (files.empty()) {
    std::fprintf(stderr, "no corpus in %s\n", folder.c_str());
    return 1;
  }
  std::map<std::string, Group> groups;
  std::vector<std::string> order;
  for (const auto& file : files) {
    const std::string key = file.symbology + " " + file.noise + " " + file.level;
    if (!groups.count(key)) order.push_back(key);
    Group& g = groups[key];
    g.symbology = file.symbology;
    g.noise = file.noise;
    g.level = file.level;
    for (const auto& s : file.streams) g.streams.push_back(&s);
  }

  std::printf("%-11s %-7s %5s %5s | %10s %6s %5s | %10s %6s %5s | %10s %6s | %6s %6s | %s\n", "symbol", "noise", "level",
              "n", "ours/s", "read%", "misrd", "learn/s", "read%", "misrd", "zbar/s", "read%", "speed", "rate", "targets");
  // zbar on the interleaved 2 of 5 streams of a noise kind and level: the speed floor of the
  // codes zbar does not read.
  std::map<std::string, Figures> floors;
  const auto floorOf = [&](const Group& g) -> const Figures* {
    const std::string key = "itf " + g.noise + " " + g.level;
    if (const auto it = floors.find(key); it != floors.end()) return &it->second;
    const auto itf = groups.find(key);
    if (itf == groups.end()) return nullptr;
    differential::ZbarReader zbar("itf");
    return &(floors[key] = Measure(itf->second, [&](const corpus::Stream& s) { return zbar.Read(s); }, 0.05));
  };

  std::size_t failed = 0;
  for (const std::string& key : order) {
    const Group& g = groups[key];
    differential::OurReader ours(g.symbology, false);
    differential::OurReader learning(g.symbology, true);
    const auto oursRead = [&](const corpus::Stream& s) { return ours.Read(s); };
    const auto learnRead = [&](const corpus::Stream& s) { return learning.Read(s); };
    const Figures o = Measure(g, oursRead, 0.05);
    const Figures l = Measure(g, learnRead, 0.05);
    // Misreads of symbols without a tested check character are a known risk, not a target.
    const bool checked = differential::Checked(g.symbology);
    const bool noMisreads = !checked || (o.misreads == 0 && l.misreads == 0);
    const bool peer = differential::ZbarReads(g.symbology);
    Figures z;
    if (peer) {
      differential::ZbarReader zbar(g.symbology);
      z = Measure(g, [&](const corpus::Stream& s) { return zbar.Read(s); }, 0.05);
    } else if (const Figures* f = floorOf(g)) {
      z = *f;
    }
    const bool rateOk = peer ? o.readRate >= z.readRate : g.noise != "clean" || o.readRate == 100.0;
    const bool ok = rateOk && noMisreads && o.decodesPerSecond >= z.decodesPerSecond;
    failed += !ok;
    std::printf("%-11s %-7s %5s %5zu | %10.0f %5.1f%% %5zu | %10.0f %5.1f%% %5zu | %10.0f %5.1f%%%s| %5.2fx %+5.1f | %s\n",
                g.symbology.c_str(), g.noise.c_str(), g.level.c_str(), g.streams.size(), o.decodesPerSecond, o.readRate,
                o.misreads, l.decodesPerSecond, l.readRate, l.misreads, z.decodesPerSecond, z.readRate, peer ? " " : "*",
                z.decodesPerSecond > 0 ? o.decodesPerSecond / z.decodesPerSecond : 0.0, peer ? o.readRate - z.readRate : 0.0,
                ok ? "met" : "NOT MET");
  }

  // Allocations per request, over every stream, learning off and on.
  std::size_t requests = 0;
  std::size_t allocations = 0;
  std::vector<std::uint8_t> data(100);
  std::uint16_t length = 0;
  for (bool learningOn : {false, true}) {
    for (const auto& file : files) {
      differential::OurReader reader(file.symbology, learningOn);
      Decoder* d = &reader.decoder();
      const std::size_t constructed = g_allocations.load();
      for (const auto& s : file.streams) {
        for (std::size_t k = 0; k <= s.before.size(); ++k) {
          const auto& scan = k < s.before.size() ? s.before[k] : s.widths;
          d->Request(scan.data(), scan.data() + scan.size(), {data.data(), data.size(), &length}, 0, 50, 80);
          ++requests;
        }
      }
      allocations += g_allocations.load() - constructed;
    }
  }
  const double perRequest = static_cast<double>(allocations) / static_cast<double>(requests);
  std::printf("\nallocations per request: %.3f over %zu requests (target 0)\n", perRequest, requests);

  // A scan of 1024 noise elements with learning and every code on: the whole request against
  // the 4 ms the learning walk may take.
  differential::OurReader learning("every code", true);
  std::mt19937 rng(1024);
  std::vector<std::uint32_t> noise(1024);
  for (auto& w : noise) w = 8 + rng() % 400;
  std::vector<double> ms;
  for (int i = 0; i < 2000; ++i) {
    const auto start = Clock::now();
    learning.decoder().Request(noise.data(), noise.data() + noise.size(), {data.data(), data.size(), &length}, 1, 50, 80);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  const double p99 = ms[ms.size() * 99 / 100];
  std::printf("1024-element noise scan, learning and every code on: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
              "budget 4 ms (99th percentile / budget %.3f)\n",
              ms[ms.size() / 2], p99, ms.back(), p99 / 4.0);
  std::printf("* zbar reads no such symbology: its figures are those of the interleaved 2 of 5 streams of the same "
              "noise kind and level (speed floor); the read-rate target is 100 %% of the clean streams\n");
  std::printf("%zu of %zu rows below a target\n", failed, order.size());
  return 0;
}
