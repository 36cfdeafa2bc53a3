// drelix_bench: the effect's and the image operations' benchmarks, ending in
// one table of medians and ratios measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectRows.h"
#include "SummaryTable.h"

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) {
    repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  }
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  drelix::bench::RegisterEffectRows();
  drelix::bench::RegisterPeripheryRows();

  drelix::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const drelix::bench::MemoryRows memory = drelix::bench::MeasureMemory();
  drelix::bench::PrintSummary(reporter, memory.steadyPlaybackMb, memory.peakDuringJumpsMb);
  benchmark::Shutdown();
  return 0;
}
