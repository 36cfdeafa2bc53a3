// The loops that reverse the 3-byte pixels of each row, one per level, for
// the tests to hold each to the plain one. A loop returns false, having
// written nothing, when it cannot have the working memory it needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImagingKit/SimdVariants.h"

namespace imagingkit::mirror {

using ReverseRowsFunction = bool (*)(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width,
                                     std::ptrdiff_t height);

bool ReverseRgbPixelsInRows(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width, std::ptrdiff_t height);
bool ReverseRgbPixelsInRowsSsse3(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width,
                                 std::ptrdiff_t height);

inline constexpr SimdVariant<ReverseRowsFunction> kReverseRgbVariants[] = {
    {SimdLevel::Plain, ReverseRgbPixelsInRows},
    {SimdLevel::Ssse3, ReverseRgbPixelsInRowsSsse3},
};

}  // namespace imagingkit::mirror
