// Collects the medians of one benchmark run and prints them as one table
// with the ratios the targets are stated in and, per target, pass or miss.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "EffectRows.h"
#include "FootageRows.h"

namespace drelix::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: piped or saved output stays plain text.
  SummaryReporter();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Median real time in milliseconds by row name; rows that failed their
  // exactness check are absent and listed in failed.
  std::map<std::string, double> medians;
  std::map<std::string, std::string> failed;
  std::map<std::string, double> counters;
};

void PrintSummary(const SummaryReporter& reporter, const MemoryRows& memory,
                  const FootageRows& footage);

}  // namespace drelix::bench
