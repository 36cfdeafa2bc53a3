// Runs another program to its end and measures it as a person timing it
// would: wall time, and the peak resident memory the kernel counted for it.
#pragma once

#include <string>
#include <vector>

namespace drelix::bench {

struct ProcessMeasure {
  double wallMs = 0;
  double peakResidentMb = 0;
  std::string error;  // empty when the program ran and exited with 0
};

// argv[0] is looked up on PATH unless it holds a '/'. The kernel carries the
// caller's own peak into the program's count (the program starts in a copy of
// the caller), so the peak is true only when the caller's peak is below it.
ProcessMeasure RunMeasured(const std::vector<std::string>& argv);

}  // namespace drelix::bench
