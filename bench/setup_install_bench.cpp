// A fresh install of an application cabinet on a simulated terminal (read, checked, decompressed,
// each file written to a temporary name and renamed, the application recorded) beside a plain
// recursive copy of the same files (the floor), in the same run. Nothing in either waits.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_times.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "setup/cabinet.h"
#include "setup/cabinstall.h"
#include "setup/manifest.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 32 * 1024;
// Rounds of each, the two interleaved in random order, so that both meet the same load of a
// shared machine; the ratio is that of the medians.
constexpr int kRounds = 9;

// A terminal machine with the files of an application, once loose and once in a cabinet.
struct Terminal {
  Terminal() {
    std::string pattern = (fs::temp_directory_path() / "kiv-setup-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
    kiv::machine::Use(root);
    fs::create_directories(root / "device/FlashDisk/ce/arm");
    fs::create_directories(root / "loose");
    kiv::setup::SetupManifest manifest{u"Bench", u"\\Program Files\\Bench", u"", {}};
    std::vector<kiv::setup::CabinetMember> members(1);
    std::mt19937 random(36);
    for (int i = 0; i < kFiles; ++i) {
      // Half random, half repeated: program files compress about this well.
      std::vector<std::uint8_t> bytes(kFileBytes);
      for (std::size_t b = 0; b < kFileBytes; ++b) bytes[b] = b % 2 ? static_cast<std::uint8_t>(random()) : 0x90;
      const std::string name = "File" + std::to_string(i) + ".dll";
      std::ofstream(root / "loose" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kFileBytes);
      manifest.files.push_back({kiv::text::Utf8ToUtf16(name), manifest.installDir});
      members.push_back({name, std::move(bytes)});
    }
    const std::string text = kiv::setup::FormatManifest(manifest);
    members[0] = {kiv::setup::kManifestMember, {text.begin(), text.end()}};
    std::string error;
    if (!kiv::setup::WriteCabinet(root / "device/FlashDisk/ce/arm/Bench.CAB", members, &error)) std::abort();
  }
  ~Terminal() { fs::remove_all(root); }
  fs::path root;
};

Terminal& TheTerminal() {
  static Terminal terminal;
  return terminal;
}

void FreshInstall(benchmark::State& state) {
  Terminal& t = TheTerminal();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.root / "device/Program Files");
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Bench");
    state.ResumeTiming();
    std::string error;
    if (kiv::setup::InstallCabinet(u"\\FlashDisk\\ce\\arm\\Bench.CAB", 0, &error) != kiv::setup::InstallOutcome::Installed) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
BENCHMARK(FreshInstall)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRounds)->ReportAggregatesOnly(true);

void RecursiveCopy(benchmark::State& state) {
  Terminal& t = TheTerminal();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.root / "copy");
    state.ResumeTiming();
    fs::copy(t.root / "loose", t.root / "copy", fs::copy_options::recursive);
  }
}
BENCHMARK(RecursiveCopy)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRounds)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);  // a later flag of the caller's still wins
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The aggregate's name carries the benchmark's settings: found by its ends.
  const auto median = [&](const std::string& name) {
    for (const auto& [run, time] : reporter.times)
      if (run.starts_with(name + "/") && run.ends_with("_median")) return time;
    return 0.0;
  };
  const double install = median("FreshInstall"), copy = median("RecursiveCopy");
  if (install > 0 && copy > 0) {
    std::printf("fresh install of %d files of %zu KiB: %.1f ms, plain recursive copy %.1f ms, medians of %d rounds "
                "(%.2f x; target: at most 8 x)\n",
                kFiles, kFileBytes / 1024, install, copy, kRounds, install / copy);
  }
  return 0;
}
