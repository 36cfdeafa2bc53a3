// Region copies into a larger destination with a border around the source:
// either a constant value or the nearest edge pixel.
//
// Placement: the first topBorder destination rows and every row after
// topBorder + srcSize.height are border; in the rows between, leftBorder
// border pixels, then the matching source row, then border up to the
// destination width. Calls with a null address, a size component that is not
// positive, a negative border, a destination narrower than srcSize.width +
// leftBorder or lower than srcSize.height + topBorder, a step that is not
// positive or shorter than a row, or source and destination sharing bytes
// write nothing and return an error, in that order.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

Status CopyConstBorderGray8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder,
                            std::uint8_t value);
Status CopyConstBorderRgb8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                           int dstStep, Size dstSize, int topBorder, int leftBorder,
                           const std::uint8_t value[3]);
Status CopyConstBorderRgba8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder,
                            const std::uint8_t value[4]);

// Float pixels of 1, 3 or 4 channels; the border is 0 in every channel.
Status CopyZeroBorderGray32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                             int dstStep, Size dstSize, int topBorder, int leftBorder);
Status CopyZeroBorderRgb32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder);
Status CopyZeroBorderRgba32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                             int dstStep, Size dstSize, int topBorder, int leftBorder);

// The border repeats the nearest source pixel: left and right borders repeat
// the row's first and last pixel, the rows above and below repeat the first
// and last written row, so corners take the corner pixel.
Status CopyReplicateBorderGray8(const std::uint8_t* src, int srcStep, Size srcSize,
                                std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                int leftBorder);
Status CopyReplicateBorderRgb8(const std::uint8_t* src, int srcStep, Size srcSize,
                               std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                               int leftBorder);
Status CopyReplicateBorderRgba8(const std::uint8_t* src, int srcStep, Size srcSize,
                                std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                int leftBorder);
Status CopyReplicateBorderGray32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                  std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                  int leftBorder);
Status CopyReplicateBorderRgb32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                 std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                 int leftBorder);
Status CopyReplicateBorderRgba32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                  std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                  int leftBorder);

// Sets one byte of each of size.width x size.height 4-byte pixels; channel
// points at that byte of the first pixel. Nothing is written for a null
// address, a size component that is not positive, or a step that is not
// positive or shorter than a row of pixels.
Status SetChannelRgba8(std::uint8_t value, std::uint8_t* channel, int step, Size size);

}  // namespace imagingkit
