// The footage rows: drelix-render on 1080p and 2160p PNG footage beside
// ffmpeg's own trail filter (and on 1080p ffmpeg's plain PNG-to-PNG copy) on
// the same frames, timed and measured as whole programs.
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
  // 60 frames at 3840 x 2160: the first render alone, the whole clip, lagfun.
  FootageRow drelixFirst4k, drelix60of4k, lagfun60of4k;
};

// Runs every row on FOLDER/120, FOLDER/360 and FOLDER/2160p-60 (made by bench/make-footage),
// writing into fresh folders beside them that are removed after each run.
FootageRows MeasureFootage(const std::string& folder);

}  // namespace drelix::bench
