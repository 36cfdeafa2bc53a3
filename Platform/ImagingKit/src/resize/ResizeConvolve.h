// The resize's filtering loop. It takes the first pixel of the source rectangle
// and of the destination area; the coefficients fix the written size and hold
// every source index within the rectangle.
#pragma once

#include <cstdint>

#include "ResizeCoefficients.h"
#include "ResizeSamples.h"

namespace imagingkit::resize {

// Each source row is filtered along its length once, then the filtered rows
// are mixed down the columns, by the loops of the best level allowed.
// Working memory: the filtered rows that one destination row reads, plus for
// the vector levels one widened source row and the row filter's plan; throws
// std::bad_alloc when that cannot be had.
void ConvolveSeparable(PixelFormat format, const std::uint8_t* src, int srcStep,
                       std::uint8_t* dst, int dstStep, const AxisCoefficients& columns,
                       const AxisCoefficients& rows);

}  // namespace imagingkit::resize
