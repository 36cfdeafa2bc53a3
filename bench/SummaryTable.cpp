#include "SummaryTable.h"

#include <cstdio>

namespace drelix::bench {

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const std::string name = run.run_name.function_name;
    if (run.error_occurred) {
      failed[name] = run.error_message;
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    medians[name] = run.GetAdjustedRealTime();
    for (const auto& [key, counter] : run.counters) counters[name + "#" + key] = counter.value;
  }
}

namespace {

void Row(const SummaryReporter& r, const std::string& name, const char* ratioText, double ratio,
         const char* target) {
  const auto failure = r.failed.find(name);
  if (failure != r.failed.end()) {
    std::printf("| %-48s | %10s | %-26s | %-16s |\n", name.c_str(), "FAIL", failure->second.c_str(), target);
    return;
  }
  const auto time = r.medians.find(name);
  if (time == r.medians.end()) return;
  char ratioCell[64] = "";
  if (ratio > 0) std::snprintf(ratioCell, sizeof ratioCell, "%s %.2f", ratioText, ratio);
  std::printf("| %-48s | %10.3f | %-26s | %-16s |\n", name.c_str(), time->second, ratioCell, target);
}

double Median(const SummaryReporter& r, const std::string& name) {
  const auto it = r.medians.find(name);
  return it == r.medians.end() ? 0 : it->second;
}

double Ratio(double numerator, double denominator) {
  return numerator > 0 && denominator > 0 ? numerator / denominator : 0;
}

}  // namespace

void PrintSummary(const SummaryReporter& r, double steadyMb, double peakMb) {
  std::printf("\n| %-48s | %10s | %-26s | %-16s |\n", "row", "median ms", "ratio", "target");
  std::printf("|%s|%s|%s|%s|\n", std::string(50, '-').c_str(), std::string(12, '-').c_str(),
              std::string(28, '-').c_str(), std::string(18, '-').c_str());
  for (const char* size : {"1080p", "2160p"}) {
    const std::string tag = std::string("/") + size;
    const double floor = Median(r, "memcpy ARGB frame" + tag);
    Row(r, "memcpy ARGB frame" + tag, "", 0, "floor");
    for (const char* intensity : {"0.8", "1"}) {
      const std::string name = std::string("feedback frame, intensity ") + intensity + tag;
      Row(r, name, "x memcpy", Ratio(Median(r, name), floor), "<= 6 (4 stretch)");
    }
  }
  const double floor1080 = Median(r, "memcpy ARGB frame/1080p");
  for (const char* trail : {"46", "100"}) {
    const std::string name = std::string("trail frame, ") + trail + " trail frames/1080p";
    const double frames = std::stod(trail) + 1;
    Row(r, name, "per frame x memcpy", Ratio(Median(r, name) / frames, floor1080), "<= 6");
  }
  Row(r, "first render, 46 trail frames/1080p", "x memcpy",
      Ratio(Median(r, "first render, 46 trail frames/1080p"), floor1080), "");
  for (const char* form : {"double form", "single-products form"}) {
    const std::string kernel = std::string("BlendZoomed, ") + form + "/1080p";
    const std::string literal = std::string("literal blend, ") + form + "/1080p";
    Row(r, kernel, "literal / kernel", Ratio(Median(r, literal), Median(r, kernel)), ">= 30");
    Row(r, literal, "", 0, "");
  }
  for (const auto& [name, time] : r.medians) {
    if (name.rfind("periphery:", 0) != 0) continue;
    const std::string peer = "peer:" + name.substr(10);
    // Our Lanczos-3 is held to OpenCV's wider Lanczos-4 without the margin.
    const bool lanczos = name.find("lanczos") != std::string::npos;
    Row(r, name, "x OpenCV", Ratio(time, Median(r, peer)), lanczos ? "<= 1" : "<= 1.5");
    Row(r, peer, "", 0, "");
  }
  std::printf("| %-48s | %10.1f | %-26s | %-16s |\n", "memory: 300 in-order frames, intensity 1 (MB)",
              steadyMb, "", "<= 64");
  std::printf("| %-48s | %10.1f | %-26s | %-16s |\n", "memory: peak during 20 jumps (MB)", peakMb, "", "");
}

}  // namespace drelix::bench
