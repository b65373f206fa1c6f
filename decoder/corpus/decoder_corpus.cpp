// decoder_corpus: writes width-stream corpus files of EAN/UPC symbols made by GNU barcode and
// zint, clean and with every noise kind and level, both scan directions, from fixed seeds.
//
//   decoder_corpus --out <folder> [--streams <per file and direction>] [--seed <n>]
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
  std::optional<Encoded> (*encode)(const EanSymbol&);
};
constexpr Encoder kEncoders[] = {{"gnu", EncodeGnu}, {"zint", EncodeZint}};

std::string LevelText(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", level);
  return text;
}

Stream Reverse(const Stream& s) {
  Stream r = s;
  r.reversed = true;
  r.widths.assign(s.widths.rbegin(), s.widths.rend());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  std::size_t streams = 20;
  std::uint64_t seed = 24;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--out") out = argv[i + 1];
    else if (option == "--streams") streams = std::strtoul(argv[i + 1], nullptr, 10);
    else if (option == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: decoder_corpus --out <folder> [--streams <n>] [--seed <n>]\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  std::size_t files = 0;
  for (const CorpusSymbology& symbology : Symbologies()) {
    for (const Encoder& encoder : kEncoders) {
      for (const NoiseKind& noise : NoiseKinds()) {
        for (double level : noise.levels) {
          CorpusFile file{symbology.name, encoder.name, noise.name, LevelText(level), {}};
          // One seed per file, so a file's streams do not change when another file is added.
          Rng rng(seed ^ std::hash<std::string>{}(FileName(file)));
          for (std::size_t i = 0; i < streams; ++i) {
            const EanSymbol symbol = symbology.sample(rng, i);
            const auto encoded = encoder.encode(symbol);
            if (!encoded) {
              std::fprintf(stderr, "%s cannot encode %s\n", encoder.name, symbol.digits.c_str());
              return 1;
            }
            const auto read = ExpectedRead(symbol, encoded->text);
            if (!read) {
              std::fprintf(stderr, "%s printed %s for %s\n", encoder.name, encoded->text.c_str(), symbol.digits.c_str());
              return 1;
            }
            const Expected& expected = *read;
            const Scan scan = MakeScan(encoded->modules, noise.name, level, rng);
            Stream s;
            s.text = expected.text;
            s.code = expected.code;
            s.start = static_cast<std::int32_t>(scan.symbolFirst);
            s.end = static_cast<std::int32_t>(scan.symbolFirst + expected.mainElements + expected.addonElements);
            s.widths = scan.widths;
            file.streams.push_back(s);
            // From the other side the symbol's first element in the array is its last bar, and
            // an add-on lies before it.
            Stream r = Reverse(s);
            const auto first = static_cast<std::int32_t>(scan.widths.size() - scan.symbolFirst - expected.mainElements);
            r.start = first - static_cast<std::int32_t>(expected.addonElements);
            r.end = first + static_cast<std::int32_t>(expected.mainElements);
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
