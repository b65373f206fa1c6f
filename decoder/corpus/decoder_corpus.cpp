// decoder_corpus: writes width-stream corpus files of the decoder's symbologies made by GNU
// barcode and zint, clean and with every noise kind and level, both scan directions, from
// fixed seeds.
//
//   decoder_corpus --out <folder> [--streams <per file and direction>] [--seed <n>] [--noise <kind>]
//   (--noise: that noise kind only)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "corpus_file.h"
#include "encoders.h"
#include "noise.h"
#include "symbologies.h"

namespace {

using namespace kiv::lzr::corpus;

struct Encoder {
  const char* name;
  std::optional<Encoded> (*CorpusSymbology::*encode)(const Sample&);
};
constexpr Encoder kEncoders[] = {{"gnu", &CorpusSymbology::gnu}, {"zint", &CorpusSymbology::zint}};

// Samples an encoder cannot serve are drawn again, a bounded number of times.
constexpr int kDraws = 100;

std::string LevelText(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", level);
  return text;
}

Stream Reverse(const Stream& s) {
  Stream r = s;
  r.reversed = true;
  r.widths.assign(s.widths.rbegin(), s.widths.rend());
  for (auto& scan : r.before) std::reverse(scan.begin(), scan.end());
  return r;
}

// A position clamped to the scan, as the decoder reports it (a stacked symbol's last row can
// begin or end with a finder, so that its formula points beyond the row).
std::int32_t Within(std::int32_t position, std::int32_t size) { return std::clamp(position, 0, size); }

// One sample of the row, encoded, with the read it must give; false when none serves.
bool Draw(const CorpusSymbology& row, std::optional<Encoded> (*encode)(const Sample&), Rng& rng, std::size_t index,
          Encoded* encoded, Expected* expected) {
  for (int draw = 0; draw < kDraws; ++draw) {
    const Sample sample = row.sample(rng, index);
    const auto e = encode(sample);
    if (!e) continue;
    const auto read = row.expected(sample, *e);
    if (!read) continue;
    *encoded = *e;
    *expected = *read;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  std::size_t streams = 20;
  std::uint64_t seed = 24;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--out") out = argv[i + 1];
    else if (option == "--streams") streams = std::strtoul(argv[i + 1], nullptr, 10);
    else if (option == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--noise") only = argv[i + 1];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: decoder_corpus --out <folder> [--streams <n>] [--seed <n>] [--noise <kind>]\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  std::size_t files = 0;
  for (const CorpusSymbology& symbology : Symbologies()) {
    for (const Encoder& encoder : kEncoders) {
      const auto encode = symbology.*encoder.encode;
      if (encode == nullptr) continue;
      for (const NoiseKind& noise : NoiseKinds()) {
        const bool ratio = std::string(noise.name) == "ratio";
        if (ratio && !symbology.twoWidths) continue;
        if (!only.empty() && only != noise.name) continue;
        for (double level : noise.levels) {
          CorpusFile file{symbology.name, encoder.name, noise.name, LevelText(level), {}};
          // One seed per file, so a file's streams do not change when another file is added.
          Rng rng(seed ^ std::hash<std::string>{}(FileName(file)));
          for (std::size_t i = 0; i < streams; ++i) {
            Encoded encoded;
            Expected expected;
            if (!Draw(symbology, encode, rng, i, &encoded, &expected)) {
              std::fprintf(stderr, "%s: no sample of %s serves\n", encoder.name, symbology.name);
              return 1;
            }
            const std::vector<double> modules =
                ratio ? WithWideRatio(encoded.modules, level)
                      : std::vector<double>(encoded.modules.begin(), encoded.modules.end());
            const Scan scan = MakeScan(modules, noise.name, level, symbology.shape, rng);
            Stream s;
            s.text = expected.text;
            s.code = expected.code;
            const auto size = static_cast<std::int32_t>(scan.widths.size());
            s.start = Within(static_cast<std::int32_t>(scan.symbolFirst) + expected.forward.start, size);
            s.end = Within(static_cast<std::int32_t>(scan.symbolFirst) + expected.forward.end, size);
            s.widths = scan.widths;
            for (const auto& earlier : encoded.earlierScans)
              s.before.push_back(MakeScan({earlier.begin(), earlier.end()}, noise.name, level, symbology.shape, rng, scan.moduleSize).widths);
            file.streams.push_back(s);
            // From the other side the symbol's first element is its last bar.
            Stream r = Reverse(s);
            const auto first = static_cast<std::int32_t>(scan.widths.size() - scan.symbolFirst - modules.size());
            r.start = Within(first + expected.reversed.start, size);
            r.end = Within(first + expected.reversed.end, size);
            file.streams.push_back(r);
          }
          if (!Write(out, file)) {
            std::fprintf(stderr, "cannot write %s\n", FileName(file).c_str());
            return 1;
          }
          ++files;
        }
      }
    }
  }
  std::printf("%zu corpus files in %s\n", files, out.string().c_str());
  return 0;
}
