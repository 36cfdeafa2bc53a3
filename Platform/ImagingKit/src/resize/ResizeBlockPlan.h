// The AVX-512 row filter's plan, made once per call from the column
// coefficients: per block of eight filtered values the window of source
// samples it reads, and per tap which sample of the window each value takes
// with which weight.
#pragma once

#include <cstddef>
#include <vector>

#include "ResizeCoefficients.h"
#include "ResizeRowKernels.h"

namespace imagingkit::resize {

struct BlockPlan {
  int taps = 0;
  std::vector<BlockWindow> blocks;
  std::vector<BlockTapLine> lines;  // taps per block

  // Empty when a block's samples do not fit one window (64 bytes or 32
  // floats) or pixels read more than kMostTaps taps. sourceValues: the
  // samples of a source row that the filter may read.
  static BlockPlan Make(const AxisCoefficients& columns, int channels, bool bytes, std::size_t sourceValues);

  bool empty() const { return taps == 0; }
};

}  // namespace imagingkit::resize
