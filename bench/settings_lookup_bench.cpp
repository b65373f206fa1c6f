// One lookup in a 1 MB settings file through the library's reader (its key in the last
// section, so the whole file is scanned), beside fread of the same file in the same run.
// Both the 8-bit (code page 932) and the UTF-16LE form are measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_times.h"
#include "common/profile_reader.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace {

constexpr std::size_t kFileBytes = 1u << 20;

struct Files {
  std::filesystem::path root;

  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-settingsbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "C" / "Data");
    kiv::machine::Use(root);

    // Sections of 20 keys each, as a design file has them; the wanted key is in the last one.
    std::u16string text;
    int section = 0;
    while (text.size() < kFileBytes) {
      text += kiv::text::Format(u"[SHEET%d]\r\n", ++section);
      for (int key = 1; key <= 20; ++key) text += kiv::text::Format(u"COL%02d = Item %d-%d,10,20,30\r\n", key, section, key);
    }
    text += u"[LAST]\r\nWANTED = \"found\"\r\n";
    std::ofstream(root / "C" / "Data" / "ansi.ini", std::ios::binary) << kiv::text::Utf16ToUtf8(text);
    std::ofstream(root / "C" / "Data" / "wide.ini", std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(text);
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void Lookup(benchmark::State& state, const char16_t* file) {
  TheFiles();
  std::array<char16_t, 64> out{};
  for (auto _ : state) {
    const int found = kiv::cmn::GetPrivateProfileStringW(u"LAST", u"WANTED", out.data(), out.size(), u"", file);
    if (found != 1) state.SkipWithError("the key was not found");
    benchmark::DoNotOptimize(out);
  }
}

void Fread(benchmark::State& state, const char* name) {
  const std::string path = (TheFiles().root / "C" / "Data" / name).string();
  std::string buffer(2 * kFileBytes + 4096, '\0');
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}

void LookupAnsi(benchmark::State& state) { Lookup(state, u"C:\\Data\\ansi.ini"); }
void LookupWide(benchmark::State& state) { Lookup(state, u"C:\\Data\\wide.ini"); }
void FreadAnsi(benchmark::State& state) { Fread(state, "ansi.ini"); }
void FreadWide(benchmark::State& state) { Fread(state, "wide.ini"); }
BENCHMARK(LookupAnsi)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreadAnsi)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookupWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreadWide)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  for (const char* form : {"Ansi", "Wide"}) {
    const std::string lookup = std::string("Lookup") + form, floor = std::string("Fread") + form;
    if (t.count(lookup) && t.count(floor))
      std::printf("1 MB settings lookup (%s), reader / fread: %.2f (target at most 3)\n", form, t[lookup] / t[floor]);
  }
  return 0;
}
