// The footage rows: drelix-render on 1080p PNG footage beside ffmpeg's own
// trail filter and ffmpeg's plain PNG-to-PNG copy on the same frames, timed
// and measured as whole programs.
#pragma once

#include <string>

namespace drelix::bench {

struct FootageRow {
  double wallMs = 0;  // median of the runs
  double peakResidentMb = 0;  // largest of the runs
  int runs = 0;
  std::string error;  // set when a run failed; the figures are then not kept
};

struct FootageRows {
  bool measured = false;
  FootageRow drelix120, lagfun120, copy120, drelix360;
};

// Runs every row on FOLDER/120 and FOLDER/360 (made by bench/make-footage),
// writing into fresh folders beside them that are removed after each run.
FootageRows MeasureFootage(const std::string& folder);

}  // namespace drelix::bench
