// decoder_differential: runs a corpus folder through our decoder (learning off and on), zbar
// and ZXing-cpp and prints one row per file; exits 1 when a clean stream is not read exactly, a
// peer disagrees without an allowance, or we misread at any noise level.
//
//   decoder_differential <corpus folder> [--no-zxing] [--list] [--every]   (--list: also the
//   misreads of the allowed kinds, and the streams zbar reads exactly and we do not; --every:
//   ours and zbar with every code on, as a terminal reads by default)
#include <cstdio>
#include <cstring>
#include <string>

#include "corpus_file.h"
#include "differential.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decoder_differential <corpus folder> [--no-zxing] [--list]\n");
    return 2;
  }
  bool zxing = true;
  bool list = false;
  kiv::lzr::differential::Codes codes = kiv::lzr::differential::Codes::kOwn;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-zxing") == 0) zxing = false;
    if (std::strcmp(argv[i], "--list") == 0) list = true;
    if (std::strcmp(argv[i], "--every") == 0) codes = kiv::lzr::differential::Codes::kEvery;
  }
  using namespace kiv::lzr;
  const auto files = corpus::ReadFolder(argv[1]);
  std::size_t problems = 0;
  std::size_t streams = 0;
  std::size_t allowed = 0;
  std::printf("%-8s %-5s %-7s %6s %6s | %7s %7s %6s %5s | %7s %5s | %7s %5s | %7s\n", "symbol", "enc", "noise", "level",
              "n", "exact", "no-add", "misrd", "pos", "zbar", "misrd", "zxing", "misrd", "learn");
  std::printf("(misreads of the allowed kinds are counted in misrd; see differential.cpp)\n");
  for (const auto& file : files) {
    differential::CompareOptions options;
    options.codes = codes;
    options.zxing = zxing;
    options.requireExact = file.noise == "clean";
    const auto t = differential::Compare(file, options);
    differential::CompareOptions learning;
    learning.codes = codes;
    learning.learning = true;
    learning.zbar = learning.zxing = false;
    const auto l = differential::Compare(file, learning);
    const auto pct = [&](std::size_t n) { return t.streams ? 100.0 * static_cast<double>(n) / static_cast<double>(t.streams) : 0.0; };
    std::printf("%-8s %-5s %-7s %6s %6zu | %6.1f%% %6.1f%% %6zu %5zu | %6.1f%% %5zu | %6.1f%% %5zu | %6.1f%%\n",
                file.symbology.c_str(), file.encoder.c_str(), file.noise.c_str(), file.level.c_str(), t.streams,
                pct(t.exact + t.wrongPosition), pct(t.withoutAddon), t.misreads, t.wrongPosition, pct(t.zbarReads),
                t.zbarMisreads, pct(t.zxingReads), t.zxingMisreads, pct(l.exact + l.wrongPosition));
    for (const auto& p : t.problems) std::printf("  ! %s\n", p.c_str());
    for (const auto& p : l.problems) std::printf("  ! learning: %s\n", p.c_str());
    if (list) {
      for (const auto& a : t.allowed) std::printf("  ~ %s\n", a.c_str());
      for (const auto& a : l.allowed) std::printf("  ~ learning: %s\n", a.c_str());
      for (const auto& m : t.missed) std::printf("  - zbar only: %s\n", m.c_str());
    }
    problems += t.problems.size() + l.problems.size();
    allowed += t.allowedMisreads + l.allowedMisreads;
    streams += t.streams;
  }
  std::printf("%zu files, %zu streams, %zu problems, %zu misreads of the allowed kinds (learning off and on)\n",
              files.size(), streams, problems, allowed);
  return problems == 0 && !files.empty() ? 0 : 1;
}
