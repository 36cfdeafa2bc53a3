// drelix_bench: the effect's and the image operations' benchmarks, ending in
// one table of medians and ratios measured in the same run.
//   --footage=FOLDER  also time drelix-render and ffmpeg on the footage there
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EffectRows.h"
#include "FootageRows.h"
#include "SummaryTable.h"

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  bool repetitionsGiven = false;
  std::string footage;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--footage=", 10) == 0) {
      footage = argv[i] + 10;
      continue;
    }
    repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    args.push_back(argv[i]);
  }
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  // The figures mean something only for the optimised build the library ships as.
  std::printf("build: %s\n", DRELIX_BENCH_BUILD_TYPE);
  if (std::strcmp(DRELIX_BENCH_BUILD_TYPE, "Release") != 0) {
    std::printf("warning: not a Release build; ./drelix bench makes one\n");
  }

  // First, while this process is small: a program it starts reports at least
  // this process's own peak as its peak resident memory.
  const drelix::bench::FootageRows footageRows =
      footage.empty() ? drelix::bench::FootageRows{} : drelix::bench::MeasureFootage(footage);

  drelix::bench::RegisterEffectRows();
  drelix::bench::RegisterPeripheryRows();

  drelix::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const drelix::bench::MemoryRows memory = drelix::bench::MeasureMemory();
  drelix::bench::PrintSummary(reporter, memory, footageRows);
  benchmark::Shutdown();
  return 0;
}
