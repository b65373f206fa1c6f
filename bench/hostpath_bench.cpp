// The cost of mapping a Windows path to a host path (Resolve), beside one stat of the host path
// in the same run. Three kinds of path, as programs use them: a file named as it is written, a
// file named in another case, and a new file (a name that does not exist yet) in a folder of a
// thousand files, which is what every file a program creates asks for.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_times.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFilesInBigFolder = 1000;

struct Files {
  fs::path root;

  Files() {
    std::string pattern = (fs::temp_directory_path() / "kiv-hostpathbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "C/Data/Sub");
    fs::create_directories(root / "C/Data/Big");
    std::ofstream(root / "C/Data/Sub/Report.TXT") << "x";
    for (int i = 0; i < kFilesInBigFolder; ++i) std::ofstream(root / "C/Data/Big" / ("File" + std::to_string(i) + ".ini"));
    kiv::machine::Use(root);
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void Resolve(benchmark::State& state, const char16_t* windowsPath) {
  TheFiles();
  for (auto _ : state) {
    auto resolved = kiv::machine::Resolve(windowsPath);
    if (!resolved) state.SkipWithError("the path did not resolve");
    benchmark::DoNotOptimize(resolved);
  }
}

void Stat(benchmark::State& state, const char* hostPath) {
  const std::string path = (TheFiles().root / hostPath).string();
  for (auto _ : state) {
    struct stat st {};
    benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  }
}

void ResolveAsWritten(benchmark::State& state) { Resolve(state, u"C:\\Data\\Sub\\Report.TXT"); }
void ResolveOtherCase(benchmark::State& state) { Resolve(state, u"C:\\data\\SUB\\report.txt"); }
void ResolveNewFile(benchmark::State& state) { Resolve(state, u"C:\\Data\\Big\\New.ini"); }
void StatExisting(benchmark::State& state) { Stat(state, "C/Data/Sub/Report.TXT"); }
void StatMissing(benchmark::State& state) { Stat(state, "C/Data/Big/New.ini"); }
BENCHMARK(ResolveAsWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResolveOtherCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatExisting)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResolveNewFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const struct {
    const char* what;
    const char* resolve;
    const char* floor;
  } kRows[] = {
      {"file as written", "ResolveAsWritten", "StatExisting"},
      {"file in another case", "ResolveOtherCase", "StatExisting"},
      {"new file, folder of 1000", "ResolveNewFile", "StatMissing"},
  };
  for (const auto& row : kRows)
    if (t.count(row.resolve) && t.count(row.floor))
      std::printf("Resolve, %s / one stat: %.1f\n", row.what, t[row.resolve] / t[row.floor]);
  return 0;
}
