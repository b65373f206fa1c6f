// Frame build+parse throughput of the link library beside memcpy of the same payload bytes in
// the same run: a data block is built (header, payload copy, check) and checked (dispatch,
// field tests, check sum), as every block of a file transfer is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/frame_parsers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Payload(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return b;
}

void BM_FrameBuildParse(benchmark::State& state) {
  const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
  Bytes buffer(kiv::zly::kFrameBufferSize);
  kiv::zly::ParsedFrame parsed;
  for (auto _ : state) {
    if (kiv::zly::BuildDataBlock(buffer, 'S', 0, payload, true) != 0) state.SkipWithError("build failed");
    if (kiv::zly::CheckFrame(buffer, parsed) != 0) state.SkipWithError("check failed");
    benchmark::DoNotOptimize(parsed.payload.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
  Bytes buffer(kiv::zly::kFrameBufferSize);
  for (auto _ : state) {
    std::memcpy(buffer.data() + kiv::zly::kFrameHeaderSize + 1, payload.data(), payload.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The block sizes of a transfer: the largest the library sends (max_send_size 2032) and the
// largest a frame can carry.
BENCHMARK(BM_FrameBuildParse)->Arg(2032)->Arg(64998);
BENCHMARK(BM_Memcpy)->Arg(2032)->Arg(64998);

// Prints, after the usual table, build+parse throughput as a share of memcpy for each size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"2032", "64998"}) {
      const double frames = rates_["BM_FrameBuildParse/" + std::string(size)];
      const double copy = rates_["BM_Memcpy/" + std::string(size)];
      if (frames > 0 && copy > 0) {
        std::printf("payload %5s B: frame build+parse %9.1f MB/s, memcpy %9.1f MB/s, ratio %.3f\n", size, frames / 1e6,
                    copy / 1e6, frames / copy);
      }
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
