// The channel swap's loops, one per level, for the tests to hold each to the
// plain one. Each pixel is read whole before it is written, so every loop
// serves both the copying and the in-place form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImagingKit/Types.h"
#include "ImagingKit/SimdVariants.h"

namespace imagingkit::channelswap {

using ReorderFunction = void (*)(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst,
                                 std::ptrdiff_t dstStep, Size size, const int* order);

template <int PixelBytes>
void Reorder(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst, std::ptrdiff_t dstStep, Size size,
             const int* order);

template <int PixelBytes>
void ReorderAvx2(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst, std::ptrdiff_t dstStep,
                 Size size, const int* order);

template <int PixelBytes>
inline constexpr SimdVariant<ReorderFunction> kReorderVariants[] = {
    {SimdLevel::Plain, Reorder<PixelBytes>},
    {SimdLevel::Avx2, ReorderAvx2<PixelBytes>},
};

}  // namespace imagingkit::channelswap
