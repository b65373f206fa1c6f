// Code page 932 to UTF-16 through our tables against glibc's iconv streaming the same megabyte.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <bit>
#include <cstdio>
#include <string>

#include "bench_times.h"
#include "platform/codepage/codepage.h"

namespace {

const std::string& Megabyte() {
  static const std::string text = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += "\x93\xFA\x96\x7B\x8C\xEA abc,123\t\xB1\xB2\r\n";
    return s;
  }();
  return text;
}

void OurTables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kiv::codepage::ToUtf16(Megabyte(), 932));
}
BENCHMARK(OurTables)->Unit(benchmark::kMillisecond);

void GlibcIconv(benchmark::State& state) {
  const char* utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  iconv_t cd = iconv_open(utf16, "CP932");
  for (auto _ : state) {
    std::u16string out(Megabyte().size(), u'\0');
    char* in = const_cast<char*>(Megabyte().data());
    std::size_t inLeft = Megabyte().size();
    char* dst = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * sizeof(char16_t);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    out.resize(out.size() - outLeft / sizeof(char16_t));
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
}
BENCHMARK(GlibcIconv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times.count("OurTables") && reporter.times.count("GlibcIconv")) {
    std::printf("cp932 decode, ours / glibc iconv: %.2f\n", reporter.times["OurTables"] / reporter.times["GlibcIconv"]);
  }
  return 0;
}
