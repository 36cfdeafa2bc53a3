/*
 * Collects Google Benchmark results as they are reported, then prints one table in which each row
 * is judged against its target. SummaryReporter files each run's median, counters and any error by
 * function name; PrintSummary, called after the runs, feeds the effect, periphery, memory and
 * footage rows through a Table that prints each line, gives its verdict and counts passes and
 * misses for the closing totals.
 */
#include "SummaryTable.h"

#include <unistd.h>

#include <cstdio>

namespace drelix::bench {

SummaryReporter::SummaryReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

// The console table prints first; then each run is filed by its function name, and a later run
// under the same name overwrites an earlier one.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const std::string name = run.run_name.function_name;
    if (run.error_occurred) {
      failed[name] = run.error_message;
      continue;
    }
    // Of repeated runs only the median aggregate is kept; mean, standard deviation and the single
    // repetitions are skipped. A row run once counts as its own median.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    // The time is in the unit the row was registered with; counters are filed under the run name,
    // a '#', and the counter's key.
    medians[name] = run.GetAdjustedRealTime();
    for (const auto& [key, counter] : run.counters) counters[name + "#" + key] = counter.value;
  }
}

namespace {

// What a row is held to: its figure against a limit (at most, or at least),
// and optionally a second figure against a stretch limit. A figure of 0 was
// not measured; noFigure says why.
struct Target {
  std::string text;
  double figure = 0;
  double limit = 0;
  // false means the figure must be at most the limit, true at least; the stretch figure is judged
  // the same way.
  bool atLeast = false;
  double stretchFigure = 0;
  double stretchLimit = 0;
  const char* noFigure = "not measured";
};

bool Meets(double figure, double limit, bool atLeast) {
  return atLeast ? figure >= limit : figure <= limit;
}

class Table {
 public:
  Table() {
    std::printf("\n| %-53s | %10s | %-30s | %-26s | %-13s |\n", "row", "median ms", "ratio", "target",
                "verdict");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(55, '-').c_str(), std::string(12, '-').c_str(),
                std::string(32, '-').c_str(), std::string(28, '-').c_str(),
                std::string(15, '-').c_str());
  }

  // A row whose figure is missing because the row failed is a miss.
  void Row(const std::string& name, const std::string& value, const std::string& ratio,
           const Target& target, bool rowFailed = false) {
    std::string verdict;
    // A limit of 0 means the row has no target: its verdict stays blank and it counts toward
    // neither total.
    if (target.limit != 0) {
      // Checks run in order: a failed row misses, an unmeasured figure shows noFigure and counts
      // as neither, a figure past the limit misses, and only a pass can earn the stretch. For "<=
      // 6 (4 stretch)": 5 is pass, 3.5 is pass, stretch, 7 is miss.
      if (rowFailed) {
        verdict = "miss";
      } else if (target.figure <= 0) {
        verdict = target.noFigure;
      } else if (!Meets(target.figure, target.limit, target.atLeast)) {
        verdict = "miss";
      } else {
        const bool stretch = target.stretchLimit != 0 && target.stretchFigure > 0 &&
                             Meets(target.stretchFigure, target.stretchLimit, target.atLeast);
        verdict = stretch ? "pass, stretch" : "pass";
      }
      // A prefix test, so "pass, stretch" counts as a pass too.
      passed_ += verdict.rfind("pass", 0) == 0;
      missed_ += verdict == "miss";
    }
    std::printf("| %-53s | %10s | %-30s | %-26s | %-13s |\n", name.c_str(), value.c_str(),
                ratio.c_str(), target.text.c_str(), verdict.c_str());
  }

  void Close() const { std::printf("\ntargets: %d pass, %d miss\n", passed_, missed_); }

 private:
  int passed_ = 0;
  int missed_ = 0;
};

std::string Format(const char* format, double value) {
  char cell[64];
  std::snprintf(cell, sizeof cell, format, value);
  return cell;
}

double Median(const SummaryReporter& r, const std::string& name) {
  const auto it = r.medians.find(name);
  return it == r.medians.end() ? 0 : it->second;
}

double Ratio(double numerator, double denominator) {
  return numerator > 0 && denominator > 0 ? numerator / denominator : 0;
}

std::string RatioCell(const char* text, double ratio) {
  return ratio > 0 ? std::string(text) + Format(" %.2f", ratio) : "";
}

// A timed row of the benchmark run, held to a target on its ratio.
void TimedRow(Table& table, const SummaryReporter& r, const std::string& name, const char* ratioText,
              Target target) {
  // A failed row shows FAIL with its error message in the ratio column; a row that neither failed
  // nor produced a median, for example one filtered out of the run, is left out of the table.
  const auto failure = r.failed.find(name);
  if (failure != r.failed.end()) {
    table.Row(name, "FAIL", failure->second, target, true);
    return;
  }
  if (r.medians.find(name) == r.medians.end()) return;
  // The ratio cell shows target.figure, so callers put the ratio there; rows with an empty target
  // show no ratio.
  table.Row(name, Format("%.3f", Median(r, name)), RatioCell(ratioText, target.figure), target);
}

void EffectRows(Table& table, const SummaryReporter& r) {
  for (const char* size : {"1080p", "2160p"}) {
    const std::string tag = std::string("/") + size;
    const double floor = Median(r, "memcpy ARGB frame" + tag);
    TimedRow(table, r, "memcpy ARGB frame" + tag, "", {"floor"});
    for (const char* intensity : {"0.8", "1"}) {
      const std::string name = std::string("feedback frame, intensity ") + intensity + tag;
      // Feedback time over the same size's memcpy floor: 12 ms against 3 ms gives 4, which passes
      // with the stretch.
      const double ratio = Ratio(Median(r, name), floor);
      TimedRow(table, r, name, "x memcpy", {"<= 6 (4 stretch)", ratio, 6, false, ratio, 4});
    }
  }
  const double floor1080 = Median(r, "memcpy ARGB frame/1080p");
  for (const char* trail : {"46", "100"}) {
    const std::string name = std::string("trail frame, ") + trail + " trail frames/1080p";
    // The median is divided by the trail length plus one before the floor: 94 ms at "46" is 94 /
    // 47 = 2 ms per frame, a ratio of 2 against a 1 ms floor.
    const double frames = std::stod(trail) + 1;
    TimedRow(table, r, name, "per frame x memcpy",
             {"<= 6", Ratio(Median(r, name) / frames, floor1080), 6});
  }
  for (const char* size : {"1080p", "2160p"}) {
    const std::string jump = std::string("trail frame, 46 trail frames/") + size;
    const std::string first = std::string("first render, 46 trail frames/") + size;
    // The 1080p jump row was already printed by the trail loop above; only the 2160p one is
    // printed here, without a target.
    if (std::string(size) == "2160p") TimedRow(table, r, jump, "", {});
    TimedRow(table, r, first, "x jump", {"<= 3", Ratio(Median(r, first), Median(r, jump)), 3});
  }
  for (const char* form : {"double form", "single-products form"}) {
    const std::string kernel = std::string("BlendZoomed, ") + form + "/1080p";
    const std::string literal = std::string("literal blend, ") + form + "/1080p";
    // The only at-least target: the literal blend must take 30 times the kernel's time or more.
    TimedRow(table, r, kernel, "literal / kernel",
             {">= 30", Ratio(Median(r, literal), Median(r, kernel)), 30, true});
    TimedRow(table, r, literal, "", {});
  }
}

void PeripheryRows(Table& table, const SummaryReporter& r) {
  // Periphery rows are found by prefix among the medians, so a periphery row that failed, and so
  // has no median, is not printed here.
  for (const auto& [name, time] : r.medians) {
    if (name.rfind("periphery:", 0) != 0) continue;
    // substr(10) drops the 10 characters of "periphery:", giving the matching peer row's name.
    const std::string peer = "peer:" + name.substr(10);
    // Our Lanczos-3 is held to OpenCV's wider Lanczos-4 without the margin.
    const bool lanczos = name.find("lanczos") != std::string::npos;
    Target target{lanczos ? "<= 1" : "<= 1.5", Ratio(time, Median(r, peer)), lanczos ? 1.0 : 1.5};
    // Without peer rows the ratio is 0, so the verdict reads needs --peers instead of a miss.
    target.noFigure = "needs --peers";
    TimedRow(table, r, name, "x OpenCV", target);
    TimedRow(table, r, peer, "", {});
  }
}

void MemoryRowsOf(Table& table, const MemoryRows& memory) {
  table.Row("memory: 300 in-order frames, intensity 1 (MB)", Format("%.1f", memory.steadyPlaybackMb),
            "", {"<= 64", memory.steadyPlaybackMb, 64});
  table.Row("memory: peak during 20 jumps (MB)", Format("%.1f", memory.peakDuringJumpsMb), "", {});
}

// A footage row that failed shows why in place of its figures.
void ProgramRow(Table& table, const std::string& name, const FootageRow& row, double value,
                const char* format, const std::string& ratio, const Target& target) {
  if (!row.error.empty()) {
    table.Row(name, "FAIL", row.error, target, true);
    return;
  }
  table.Row(name, Format(format, value), ratio, target);
}

void FootageRowsOf(Table& table, const FootageRows& f) {
  if (!f.measured) return;
  const double lagfun = Ratio(f.drelix120.wallMs, f.lagfun120.wallMs);
  const double copy = Ratio(f.drelix120.wallMs, f.copy120.wallMs);
  std::string ratios = RatioCell("x lagfun", lagfun);
  // Either ratio part may be empty when its figures are missing; the comma appears only between
  // two non-empty parts, e.g. "x lagfun 0.80, x copy 1.20".
  if (copy > 0) ratios += (ratios.empty() ? "" : ", ") + RatioCell("x copy", copy);
  // Passes when drelix-render takes no longer than lagfun, a ratio of at most 1, and reaches the
  // stretch when it is also no slower than the plain copy.
  ProgramRow(table, "footage: drelix-render, 120 frames/1080p", f.drelix120, f.drelix120.wallMs,
             "%.1f", ratios, {"<= lagfun (copy stretch)", lagfun, 1, false, copy, 1});
  ProgramRow(table, "footage: ffmpeg lagfun, 120 frames/1080p", f.lagfun120, f.lagfun120.wallMs,
             "%.1f", "", {});
  ProgramRow(table, "footage: ffmpeg PNG to PNG copy, 120 frames/1080p", f.copy120,
             f.copy120.wallMs, "%.1f", "", {});

  const double peak120 = f.drelix120.peakResidentMb;
  ProgramRow(table, "memory: drelix-render, 120 frames/1080p (MB)", f.drelix120, peak120, "%.0f", "",
             {"<= 512", peak120, 512});
  // The long clip may hold a little more than the short one, never in
  // proportion to its length; without the short clip's peak it is not judged.
  const double peak360 = f.drelix360.peakResidentMb;
  // With a 200 MB short-clip peak the limit is 200 x 1.15 + 32 = 262 MB; a missing short-clip peak
  // zeroes the figure so the row reads not measured.
  const Target growth{"<= 120 frames x 1.15 + 32", peak120 > 0 ? peak360 : 0, peak120 * 1.15 + 32};
  ProgramRow(table, "memory: drelix-render, 360 frames/1080p (MB)", f.drelix360, peak360, "%.0f",
             RatioCell("x 120 frames", Ratio(peak360, peak120)), growth);
  ProgramRow(table, "memory: ffmpeg lagfun, 120 frames/1080p (MB)", f.lagfun120,
             f.lagfun120.peakResidentMb, "%.0f", "", {});
  ProgramRow(table, "memory: ffmpeg PNG to PNG copy, 120 frames/1080p (MB)", f.copy120,
             f.copy120.peakResidentMb, "%.0f", "", {});

  const double first = f.drelixFirst4k.wallMs;
  ProgramRow(table, "footage: drelix-render --frames 1/2160p", f.drelixFirst4k, first, "%.1f", "",
             {"<= 1500", first, 1500});
  const double whole = Ratio(f.drelix60of4k.wallMs, f.lagfun60of4k.wallMs);
  ProgramRow(table, "footage: drelix-render, 60 frames/2160p", f.drelix60of4k, f.drelix60of4k.wallMs,
             "%.1f", RatioCell("x lagfun", whole), {"<= lagfun", whole, 1});
  ProgramRow(table, "footage: ffmpeg lagfun, 60 frames/2160p", f.lagfun60of4k, f.lagfun60of4k.wallMs,
             "%.1f", "", {});
  const double firstPeak = f.drelixFirst4k.peakResidentMb;
  ProgramRow(table, "memory: drelix-render --frames 1/2160p (MB)", f.drelixFirst4k, firstPeak, "%.0f",
             "", {"<= 512", firstPeak, 512});
  const double wholePeak = f.drelix60of4k.peakResidentMb;
  ProgramRow(table, "memory: drelix-render, 60 frames/2160p (MB)", f.drelix60of4k, wholePeak, "%.0f",
             "", {"<= 768", wholePeak, 768});
  ProgramRow(table, "memory: ffmpeg lagfun, 60 frames/2160p (MB)", f.lagfun60of4k,
             f.lagfun60of4k.peakResidentMb, "%.0f", "", {});
}

}  // namespace

void PrintSummary(const SummaryReporter& r, const MemoryRows& memory, const FootageRows& footage) {
  Table table;
  EffectRows(table, r);
  PeripheryRows(table, r);
  MemoryRowsOf(table, memory);
  FootageRowsOf(table, footage);
  table.Close();
}

}  // namespace drelix::bench
