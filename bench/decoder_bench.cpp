// decoder_bench: our decoder beside zbar on the same width streams of the decoder corpus, both
// with every code on, as a terminal reads by default (READCODE 0x1FFFF). Per symbology, noise
// kind and level: decodes per second and read rate of ours (learning off and on) and of zbar,
// with the ratios; allocations per request; and a 1024-element noise scan with learning and
// every code on against the 4 ms budget of the learning walk. A row meets its targets with a
// read rate at least zbar's, no misread at all, and decodes/s at least zbar's; for the codes
// zbar does not read, 100 % of the clean streams and decodes/s at least zbar's on interleaved
// 2 of 5 (DataBar Limited: on DataBar-14).
// A decode is one scan: a stacked DataBar symbol's stream counts each of its scans. Last, the
// risk of the stacked memory: rows of two different stacked symbols interleaved, and how often
// that gives a misread; and the stacked rows below zbar read again with StackCmp 0, each row's
// character kept at its first decode (the corpus scans each row twice, and the default
// confirmation wants both scans to decode it alike).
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

constexpr differential::Codes kCodes = differential::Codes::kEvery;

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

// The streams whose zbar figures stand in for a symbology zbar does not read: DataBar-14 for
// Limited, interleaved 2 of 5 for the other codes.
std::string FloorOf(const std::string& symbology) {
  if (differential::ZbarReads(symbology)) return symbology;
  return symbology == "dbarltd" ? "dbar14" : "itf";
}

// Rows of two different stacked symbols interleaved: the first row of one (seen twice) and the
// other rows of another. The memory of partial symbols joins them, and only the checksum stands
// between them and a misread. Over every pair of forward streams in each file of the symbology.
void InterleavedRowsRisk(const std::vector<corpus::CorpusFile>& files, const std::string& symbology) {
  std::size_t combinations = 0;
  std::size_t reads = 0;
  std::size_t misreads = 0;
  differential::OurReader reader(symbology, false, kCodes);
  std::vector<std::uint8_t> data(100);
  std::uint16_t length = 0;
  for (const auto& file : files) {
    if (file.symbology != symbology) continue;
    for (const auto& a : file.streams) {
      if (a.reversed || a.before.size() < 2) continue;
      for (const auto& b : file.streams) {
        if (b.reversed || &a == &b || b.text == a.text || b.before.size() < 2) continue;
        ++combinations;
        Decoder& d = reader.decoder();
        d.ClearBuff();
        std::vector<const std::vector<std::uint32_t>*> scans{&a.before[0], &a.before[1]};
        for (std::size_t k = 2; k < b.before.size(); ++k) scans.push_back(&b.before[k]);
        scans.push_back(&b.widths);
        for (const auto* scan : scans) {
          length = 0;
          const auto r = static_cast<std::uint32_t>(
              d.Request(scan->data(), scan->data() + scan->size(), {data.data(), data.size(), &length}, 0, 50, 80));
          if (!IsRead(r)) continue;
          ++reads;
          const std::string text(reinterpret_cast<const char*>(data.data()), length);
          misreads += text != a.text && text != b.text;
          break;
        }
      }
    }
  }
  std::printf("interleaved rows of two %s symbols: %zu combinations, %zu reads, %zu misreads (%.2f %%)\n",
              symbology.c_str(), combinations, reads, misreads,
              combinations ? 100.0 * static_cast<double>(misreads) / static_cast<double>(combinations) : 0.0);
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
  std::size_t failed = 0;
  std::vector<std::pair<const Group*, double>> stackedBelowZbar;  // with zbar's read rate
  for (const std::string& key : order) {
    const Group& g = groups[key];
    differential::OurReader ours(g.symbology, false, kCodes);
    differential::OurReader learning(g.symbology, true, kCodes);
    const std::string floor = FloorOf(g.symbology);
    const auto floorGroup = groups.find(floor + " " + g.noise + " " + g.level);
    const Group& zg = floorGroup != groups.end() ? floorGroup->second : g;
    differential::ZbarReader zbar(floor, kCodes);
    const auto oursRead = [&](const corpus::Stream& s) { return ours.Read(s); };
    const auto learnRead = [&](const corpus::Stream& s) { return learning.Read(s); };
    const auto zbarRead = [&](const corpus::Stream& s) { return zbar.Read(s); };
    const Figures o = Measure(g, oursRead, 0.05);
    const Figures l = Measure(g, learnRead, 0.05);
    const Figures z = Measure(zg, zbarRead, 0.05);
    const bool peer = floor == g.symbology;
    const bool rateMet = peer ? o.readRate >= z.readRate : (g.noise != "clean" || o.readRate == 100.0);
    const bool ok = rateMet && o.misreads == 0 && l.misreads == 0 && o.decodesPerSecond >= z.decodesPerSecond;
    failed += !ok;
    if (peer && o.readRate < z.readRate && g.symbology.find("stk") != std::string::npos)
      stackedBelowZbar.emplace_back(&g, z.readRate);
    std::printf("%-11s %-7s %5s %5zu | %10.0f %5.1f%% %5zu | %10.0f %5.1f%% %5zu | %10.0f %5.1f%% | %5.2fx %+5.1f | %s%s\n",
                g.symbology.c_str(), g.noise.c_str(), g.level.c_str(), g.streams.size(), o.decodesPerSecond, o.readRate,
                o.misreads, l.decodesPerSecond, l.readRate, l.misreads, z.decodesPerSecond, z.readRate,
                o.decodesPerSecond / z.decodesPerSecond, o.readRate - z.readRate, ok ? "met" : "NOT MET",
                peer ? "" : " *");
  }

  // Allocations per request, over every stream, learning off and on.
  std::size_t requests = 0;
  std::size_t allocations = 0;
  std::vector<std::uint8_t> data(100);
  std::uint16_t length = 0;
  for (bool learningOn : {false, true}) {
    for (const auto& file : files) {
      differential::OurReader reader(file.symbology, learningOn, kCodes);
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

  // A scan of 1024 noise elements with learning and every code on (every DataBar form too): the whole request against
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
  std::printf("1024-element noise scan, learning and every code (DataBar included) on: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
              "budget 4 ms (99th percentile / budget %.3f)\n",
              ms[ms.size() / 2], p99, ms.back(), p99 / 4.0);
  std::printf("* zbar reads no such symbology: its figures are those of the DataBar-14 streams (for Limited) or the "
              "interleaved 2 of 5 streams (the other codes) of the same noise (speed floor); the read-rate target is "
              "100 %% of the clean streams\n");
  for (const char* stacked : {"dbar14stk", "dbar14ostk", "dbarexpstk"}) InterleavedRowsRisk(files, stacked);
  for (const auto& [g, zbarRate] : stackedBelowZbar) {
    differential::OurReader once(g->symbology, false, kCodes);
    once.decoder().stackCmp = 0;
    std::size_t reads = 0;
    std::size_t misreads = 0;
    for (const corpus::Stream* s : g->streams) {
      const differential::Outcome o = differential::Judge(*s, once.Read(*s));
      reads += o == differential::Outcome::kExact;
      misreads += o == differential::Outcome::kMisread;
    }
    std::printf("%s %s %s with StackCmp 0: %.1f%% read, %zu misread (zbar %.1f%%)\n", g->symbology.c_str(),
                g->noise.c_str(), g->level.c_str(), 100.0 * static_cast<double>(reads) / static_cast<double>(g->streams.size()),
                misreads, zbarRate);
  }
  std::printf("%zu of %zu rows below a target\n", failed, order.size());
  return 0;
}
