// The two row loops of the resize, one per level each: filtering a source
// row along its length into doubles, and mixing filtered rows down the
// columns into a destination row. Every level forms each value from the same
// products summed in the same order as the plain loops, so each result is
// the same number; only which NaN a float result carries when two NaNs meet
// may differ, which the kit does not promise.
//
// The loops take raw pointers only: the files of a vector level must not
// instantiate library templates that other files use too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImagingKit/SimdVariants.h"

namespace imagingkit::resize {

// Filtered rows and widened source rows carry this many spare values past
// their end: a 3-channel pixel is read and written as four doubles, and the
// AVX-512 row filter writes whole blocks of eight values.
constexpr std::size_t kSpareValues = 8;

// The AVX-512 row filter works on blocks of eight consecutive values of the
// filtered row (channels of up to four pixels). A block's source samples lie
// in one window read straight from the source row (64 bytes, or 32 floats),
// and per tap a permutation picks each value's sample out of it, so the
// source row is not widened first. A value whose pixel has fewer taps than
// the block's widest skips the others (floats: by a masked add; bytes: by a
// weight of 0, which adds +0 and can only change the sign of a zero, which
// the rounding to a byte drops).
constexpr int kBlockValues = 8;
constexpr int kMostTaps = 8;

struct alignas(64) BlockTapLine {
  // floats: the window sample of value k in 32-bit lane k; bytes: of value
  // k and tap t in 16-bit lane 4k + t % 4 of the line of tap t - t % 4, so
  // one permutation picks the samples of four taps.
  std::uint8_t picks[64];
  double weights[kBlockValues];
};

struct BlockWindow {
  std::int64_t base;               // first source sample of the window
  std::uint64_t loadMask;          // samples of the window inside the read part of the row
  std::uint8_t useTap[kMostTaps];  // values that have tap t
};

// What a row filter reads: the column coefficients, a row of scratch for the
// widened source samples (sourceValues of them plus the spare), and the
// block plan (taps 0 when there is none).
struct RowFilterInput {
  const int* first;
  const int* count;
  const std::size_t* offset;
  const double* weights;
  int length;
  int maxCount;
  std::size_t sourceValues;
  double* widened;
  int planTaps;
  std::size_t planBlocks;
  const BlockWindow* blocks;
  const BlockTapLine* lines;  // planTaps per block
};

// Filters rows[0..n) (first pixel of each source row) into outs[0..n).
using FilterRowsFunction = void (*)(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs,
                                    int n);

// Mixes rows[0..count) with weights into values channel values at out, from
// the first on, up to a value of its choosing, and returns that value; the
// plain loop mixes them all.
using MixRowsFunction = std::size_t (*)(const double* const* rows, const double* weights, int count,
                                        std::size_t values, std::uint8_t* out);

template <class Sample, int Channels>
void FilterRowsPlain(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n);
template <class Sample, int Channels>
void FilterRowsAvx2(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n);
template <class Sample, int Channels>
void FilterRowsAvx512(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n);

// Mixes values [begin, end) the plain way.
template <class Sample>
void MixRowsPlainFrom(const double* const* rows, const double* weights, int count, std::size_t begin,
                      std::size_t end, std::uint8_t* out);
template <class Sample>
std::size_t MixRowsPlain(const double* const* rows, const double* weights, int count, std::size_t values,
                         std::uint8_t* out);
template <class Sample>
std::size_t MixRowsAvx2(const double* const* rows, const double* weights, int count, std::size_t values,
                        std::uint8_t* out);
template <class Sample>
std::size_t MixRowsAvx512(const double* const* rows, const double* weights, int count, std::size_t values,
                          std::uint8_t* out);

// The AVX-512 row filter needs a block plan; it widens with the AVX2 filter
// when the coefficients allow none.
template <class Sample, int Channels>
inline constexpr SimdVariant<FilterRowsFunction> kFilterRowsVariants[] = {
    {SimdLevel::Plain, FilterRowsPlain<Sample, Channels>},
    {SimdLevel::Avx2, FilterRowsAvx2<Sample, Channels>},
    {SimdLevel::Avx512, FilterRowsAvx512<Sample, Channels>},
};

template <class Sample>
inline constexpr SimdVariant<MixRowsFunction> kMixRowsVariants[] = {
    {SimdLevel::Plain, MixRowsPlain<Sample>},
    {SimdLevel::Avx2, MixRowsAvx2<Sample>},
    {SimdLevel::Avx512, MixRowsAvx512<Sample>},
};

}  // namespace imagingkit::resize
