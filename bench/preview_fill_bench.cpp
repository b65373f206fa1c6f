// The preview start's fill of the preview tree (KivSub_Preview up to starting the frame, which
// is absent here) beside `cp -r` of the same source folders into an empty folder, in one run.
// Target: the fill takes at most 2 x the copy.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_times.h"
#include "kivsub/kivsub.h"
#include "platform/machine/machine.h"

// Generates source folders on a temporary machine, times KivSub_Preview and a spawned cp over
// them, and prints the ratio of the two times. Both benchmarks take the machine from TheMachine,
// so its setup happens once and stays outside their timed loops. Each iteration first removes its
// own earlier output with the timer paused. main finds the times by name in the reporter and
// prints nothing of its own unless both are above zero.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SourceFolder {
  const char* path;  // below the machine's drive C
  const char* extension;
  int files;
  // Size of each file, not of the folder: Data/MT has 6 files of 2 << 20 bytes, 12 MiB in all.
  std::size_t bytes;
};

// An application of a shop: settings, screens, masters, print forms, programs and pictures.
constexpr SourceFolder kSources[] = {
    {"Kiv/GENEMAN/9/BASE/SYSINI", ".ini", 20, 4 << 10},  {"Kiv/GENEMAN/9/en/INI", ".ini", 30, 8 << 10},
    {"Data/SPEC/Shop/9", ".ini", 12, 16 << 10},           {"Data/MT", ".txt", 6, 2 << 20},
    {"Data/PRT", ".itf", 8, 4 << 10},                     {"Kiv/APPMAN/HTBIN", ".dll", 15, 200 << 10},
    {"Kiv/GENEMAN/9/en/PREVIEW/HTBIN", ".dll", 5, 200 << 10}, {"Kiv/GENEMAN/9/en/BMP", ".bmp", 40, 20 << 10},
    {"Kiv/GENEMAN/9/BASE/BMP", ".bmp", 40, 20 << 10},
};

struct Machine {
  fs::path root;
  // Totals of the files generated from kSources only; the copied example system and _MenuFrm.ini
  // are not counted.
  std::size_t files = 0;
  std::size_t bytes = 0;

  Machine() {
    std::string pattern = (fs::temp_directory_path() / "kiv-previewbench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
    fs::create_directories(root / "C/Kiv");
    fs::copy(fs::path(KIV_SOURCE_DIR) / "examples/system", root / "C/Kiv", fs::copy_options::recursive);
    for (const SourceFolder& source : kSources) {
      fs::create_directories(root / "C" / source.path);
      for (int i = 0; i < source.files; ++i) {
        std::ofstream(root / "C" / source.path / ("f" + std::to_string(i) + source.extension), std::ios::binary)
            << std::string(source.bytes, static_cast<char>('a' + i % 26));
        ++files;
        bytes += source.bytes;
      }
    }
    std::ofstream(root / "C/Data/SPEC/Shop/9/_MenuFrm.ini") << "[MENU]\r\n";
    ::setenv("KIV_ROOT", root.c_str(), 1);
    kiv::machine::Use(root);
    // These are C/Data and C/Kiv below root, the folders filled above.
    KivSub_SetLibPath(u"C:\\Data", u"C:\\Kiv");
  }
  ~Machine() {
    // The error_code overload reports failures without throwing, which would end the program from
    // a destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// Without the frame program in the sources the start ends after the fill with 2010.
void PreviewFill(benchmark::State& state) {
  Machine& machine = TheMachine();
  for (auto _ : state) {
    state.PauseTiming();
    // Otherwise later iterations would start from a tree already filled; a missing folder is no
    // error here.
    fs::remove_all(machine.root / "C/Data/WORK");
    state.ResumeTiming();
    if (KivSub_Preview(u"Shop") != 2010) state.SkipWithError("the preview did not fill the tree");
  }
  state.counters["files"] = static_cast<double>(machine.files);
  // The kSources table adds up to 176 files and 18432 KiB, so this shows 18.
  state.counters["MB"] = static_cast<double>(machine.bytes) / (1 << 20);
}
BENCHMARK(PreviewFill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void CopyRecursive(benchmark::State& state) {
  Machine& machine = TheMachine();
  const fs::path target = machine.root / "copy";
  std::vector<std::string> args{"cp", "-r"};
  for (const SourceFolder& source : kSources) args.push_back((machine.root / "C" / source.path).string());
  args.push_back(target.string());
  // These pointers lead into the strings of args, which must stay unchanged while argv is used.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    pid_t pid = 0;
    int status = 0;
    // The wait belongs to the timed part, so the copy's time includes starting and ending the
    // process. A nonzero status covers both a failing exit code and a signal.
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
        status != 0)
      state.SkipWithError("cp -r failed");
  }
}
// Wall time is needed because the copying is done in a child process, whose CPU time is not this
// process's.
BENCHMARK(CopyRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Names carry their options ("PreviewFill/min_time:2.000/real_time").
  const auto milliseconds = [&](const std::string& name) {
    for (const auto& [run, time] : reporter.times)
      if (run.rfind(name + "/", 0) == 0) return time;
    // Zero stands for a benchmark that did not run, for example one filtered out on the command
    // line.
    return 0.0;
  };
  const double fill = milliseconds("PreviewFill");
  const double copy = milliseconds("CopyRecursive");
  if (fill > 0 && copy > 0)
    std::printf("milliseconds to fill the preview tree (%zu files, %.1f MB): PreviewFill %.2f, cp -r %.2f, ratio %.2f x "
                "(target: at most 2 x)\n",
                TheMachine().files, static_cast<double>(TheMachine().bytes) / (1 << 20), fill, copy, fill / copy);
  // The ratio does not affect the exit code; the target is only printed.
  return 0;
}
