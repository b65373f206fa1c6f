// A traced call pair (entry and exit line, as every traced function of the PC programs writes
// them) in both flush modes, beside the same pair with tracing off, in the same run. The
// program runs itself again on a machine of its own whose C:\Temp exists, so the library sees
// that machine from its load on, as a program started there would.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_times.h"
#include "calltrace/stacklog.h"

namespace {

constexpr const char* kRootVariable = "KIV_ROOT";
constexpr const char* kOwnMachine = "KIV_TRACE_BENCH_MACHINE";

void Pair(int i) {
  if (g_bStacklog) log_class_start(u"trace_pair_bench.cpp", 1, nullptr, u"Function", u"%d, %s", i, u"argument");
  if (g_bStacklog) log_end(u"trace_pair_bench.cpp", 2, u"%s(%d)", u"TRUE", 1);
}

void Traced(benchmark::State& state, char16_t mode) {
  g_bStacklog = 1;
  log_setflushmode(mode);
  int i = 0;
  for (auto _ : state) Pair(++i);
  log_setflushmode(u'A');
  log_reset();  // the next benchmark starts a new file
}

void TracedPairModeA(benchmark::State& state) { Traced(state, u'A'); }
void TracedPairModeB(benchmark::State& state) { Traced(state, u'B'); }
void UntracedPair(benchmark::State& state) {
  g_bStacklog = 0;
  int i = 0;
  for (auto _ : state) {
    Pair(++i);
    benchmark::ClobberMemory();
  }
  g_bStacklog = 1;
}
BENCHMARK(TracedPairModeA)->Unit(benchmark::kMicrosecond);
BENCHMARK(TracedPairModeB)->Unit(benchmark::kMicrosecond);
BENCHMARK(UntracedPair)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kOwnMachine) == nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-tracebench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    std::filesystem::create_directories(std::filesystem::path(pattern) / "C" / "Temp");
    ::setenv(kRootVariable, pattern.c_str(), 1);
    ::setenv(kOwnMachine, pattern.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("TracedPairModeA") && t.count("TracedPairModeB") && t.count("UntracedPair")) {
    std::printf("traced pair, mode A: %.2f us, mode B: %.2f us (target under 10 us), untraced: %.4f us\n",
                t["TracedPairModeA"], t["TracedPairModeB"], t["UntracedPair"]);
    std::printf("traced / untraced: mode A %.0f, mode B %.0f\n", t["TracedPairModeA"] / t["UntracedPair"],
                t["TracedPairModeB"] / t["UntracedPair"]);
  }
  std::error_code ec;
  std::filesystem::remove_all(std::getenv(kOwnMachine), ec);
  return 0;
}
