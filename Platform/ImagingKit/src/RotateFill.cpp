/*
 * Fills a destination rectangle with a turned source image by mapping every destination pixel back
 * to a source position and then either copying the whole source pixel there or mixing its four
 * neighbours. FillTurnedArea chooses once per call by channel count (1, 3 or 4) and by whether
 * AVX2 may be used; for mixed 3- and 4-byte pixels the AVX2 path goes on to gather-based AVX2 or
 * AVX-512 loops when 32-bit byte offsets reach the whole source. Every path builds the same
 * BackwardTables and SourceBounds, walks the destination in 32-row by 64-column tiles, and never
 * writes a destination pixel whose source position falls outside the source area.
 */
#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "ImagingKit/SimdLevel.h"
#include "RotateKernels.h"

namespace imagingkit::rotate {

namespace {

// Positions this close outside the source still count as inside, so that
// rounding in the back-mapping does not drop pixels that lie on the edge.
constexpr double kEdgeTolerance = 1e-7;

// The back-mapping split per axis, computed once per call: a destination
// pixel (X, Y) comes from source position
//   (columnCos[X] - rowSin[Y], columnSin[X] + rowCos[Y]).
struct BackwardTables {
  // Indexed by destination column (columnCos, columnSin) or destination row (rowSin, rowCos), so a
  // pixel's position costs one subtraction and one addition instead of four multiplications.
  std::vector<double> columnCos, columnSin, rowSin, rowCos;

  // Example with cosA 0, sinA 1 and no shift: destination (3, 5) gives columnCos 0 and rowSin 5,
  // columnSin 3 and rowCos 0, so the source position is (-5, 3).
  BackwardTables(const Turn& turn, const Rect& dstRect) {
    const auto columns = static_cast<std::size_t>(dstRect.width);
    const auto rows = static_cast<std::size_t>(dstRect.height);
    columnCos.resize(columns);
    columnSin.resize(columns);
    rowSin.resize(rows);
    rowCos.resize(rows);
    for (std::size_t i = 0; i < columns; ++i) {
      // Columns are counted from dstRect.x, so index i is the destination column dstRect.x + i
      // measured from the turn's shift point.
      const double x = (static_cast<double>(dstRect.x) + static_cast<double>(i)) - turn.shiftX;
      columnCos[i] = turn.cosA * x;
      columnSin[i] = turn.sinA * x;
    }
    for (std::size_t j = 0; j < rows; ++j) {
      const double y = (static_cast<double>(dstRect.y) + static_cast<double>(j)) - turn.shiftY;
      rowSin[j] = turn.sinA * y;
      rowCos[j] = turn.cosA * y;
    }
  }
};

struct SourceBounds {
  double left, right, top, bottom;  // first and last pixel centres

  // Example: an area at x 10 of width 4 gives left 10 and right 13, the centres of its first and
  // last columns.
  explicit SourceBounds(const Rect& area)
      : left(area.x),
        right(static_cast<double>(area.x) + (area.width - 1)),
        top(area.y),
        bottom(static_cast<double>(area.y) + (area.height - 1)) {}

  // Both ends are inclusive and widened by kEdgeTolerance, so x = left - 1e-8 still counts as
  // inside and is pulled back onto the edge by the writers' clamps.
  bool Contains(double x, double y) const {
    return x >= left - kEdgeTolerance && x <= right + kEdgeTolerance &&
           y >= top - kEdgeTolerance && y <= bottom + kEdgeTolerance;
  }
};

// Whole-pixel moves: the position is a whole number within the bounds.
// The per-pixel steps are inlined into each caller, so the AVX2 copy of the
// fill below gets single-instruction floors instead of library calls.
#define IMAGINGKIT_ROTATE_INLINE __attribute__((always_inline)) inline

template <int Channels>
struct CopyPixel {
  IMAGINGKIT_ROTATE_INLINE static void Write(const RotatePlanes& planes, const SourceBounds& bounds, double x, double y,
                    std::uint8_t* out) {
    // The clamp pulls positions that passed Contains only through the tolerance back onto the
    // edge, so the truncating cast never yields a column or row outside the area.
    const auto column = static_cast<std::ptrdiff_t>(std::clamp(x, bounds.left, bounds.right));
    const auto row = static_cast<std::ptrdiff_t>(std::clamp(y, bounds.top, bounds.bottom));
    // Copies exactly Channels bytes, so any bytes after the pixel in the destination row stay as
    // they were.
    std::copy_n(planes.src + row * planes.srcStep + column * Channels, Channels, out);
  }
};

template <int Channels>
struct MixPixels {
  IMAGINGKIT_ROTATE_INLINE static void Write(const RotatePlanes& planes, const SourceBounds& bounds, double x, double y,
                    std::uint8_t* out) {
    // Clamping first keeps a position that is inside only by the tolerance from producing a
    // neighbour outside the area or a negative fraction.
    x = std::clamp(x, bounds.left, bounds.right);
    y = std::clamp(y, bounds.top, bounds.bottom);
    // The lower neighbour stops one short of the last pixel so that both
    // neighbours lie in the source; the fraction then reaches 1 there.
    const double column = std::min(std::floor(x), bounds.right - 1.0);
    const double row = std::min(std::floor(y), bounds.bottom - 1.0);
    // Example: x 11.25 gives column 11 and fx 0.25; x 13 with right 13 gives column 12 and fx 1,
    // so the result is wholly the last column.
    const double fx = x - column;
    const double fy = y - row;
    const std::uint8_t* upper = planes.src + static_cast<std::ptrdiff_t>(row) * planes.srcStep +
                                static_cast<std::ptrdiff_t>(column) * Channels;
    // The lower neighbours are one row step further on, in the row that row + 1 names.
    const std::uint8_t* lower = upper + planes.srcStep;
    for (int c = 0; c < Channels; ++c) {
      // Mixes left to right in each row, then top to bottom; the vector loops repeat this order of
      // operations.
      const double top = upper[c] + fx * (upper[Channels + c] - upper[c]);
      const double bottom = lower[c] + fx * (lower[Channels + c] - lower[c]);
      out[c] = RoundToByte(top + fy * (bottom - top));
    }
  }
};

// Walks every destination pixel once and asks Writer to fill those whose back-mapped position lies
// in the source; the rest keep their bytes. Writer is CopyPixel or MixPixels, and both are
// always_inline, so each pixel step is compiled with whatever target the caller has.
template <class Writer, int Channels>
IMAGINGKIT_ROTATE_INLINE void Fill(const RotatePlanes& planes, const Turn& turn) {
  const BackwardTables tables(turn, planes.dstRect);
  const SourceBounds bounds(planes.srcArea);
  // Every destination pixel is computed on its own, so the walk goes tile by
  // tile: a whole destination row maps back to a slanted line across
  // hundreds of source rows, a tile to a small patch that stays in cache.
  constexpr int kTileRows = 32;
  constexpr int kTileColumns = 64;
  // Example: a width of 150 gives tiles starting at columns 0, 64 and 128, and the last is cut to
  // 22 columns by columnEnd.
  for (int tileY = 0; tileY < planes.dstRect.height; tileY += kTileRows) {
    const int rowEnd = std::min(tileY + kTileRows, planes.dstRect.height);
    for (int tileX = 0; tileX < planes.dstRect.width; tileX += kTileColumns) {
      const int columnEnd = std::min(tileX + kTileColumns, planes.dstRect.width);
      for (int j = tileY; j < rowEnd; ++j) {
        // out points at the tile's first pixel in destination row dstRect.y + j and moves forward
        // Channels bytes per column.
        std::uint8_t* out = planes.dst +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.y) + j) * planes.dstStep +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.x) + tileX) * Channels;
        const double rowSin = tables.rowSin[static_cast<std::size_t>(j)];
        const double rowCos = tables.rowCos[static_cast<std::size_t>(j)];
        for (int i = tileX; i < columnEnd; ++i, out += Channels) {
          const double x = tables.columnCos[static_cast<std::size_t>(i)] - rowSin;
          const double y = tables.columnSin[static_cast<std::size_t>(i)] + rowCos;
          if (bounds.Contains(x, y)) Writer::Write(planes, bounds, x, y, out);
        }
      }
    }
  }
}

template <int Channels>
void FillFor(const RotatePlanes& planes, const Turn& turn) {
  // MovesWholePixels selects plain copying; any other turn mixes four neighbours.
  if (turn.MovesWholePixels()) {
    Fill<CopyPixel<Channels>, Channels>(planes, turn);
  } else {
    Fill<MixPixels<Channels>, Channels>(planes, turn);
  }
}

// Four destination pixels at a time, the same operations on the same doubles
// as MixPixels: max/min stand for the clamps with their operands placed so
// that ties return the position itself, as std::clamp and std::min do. The
// two neighbours' bytes come from 32-bit gathers that stay within the two
// pixels. Offsets are 32-bit, so the caller checks the source fits.
template <int Channels>
__attribute__((target("avx2"))) void FillMixedAvx2(const RotatePlanes& planes, const Turn& turn) {
  static_assert(Channels == 3 || Channels == 4, "pixels of 3 or 4 bytes");
  const BackwardTables tables(turn, planes.dstRect);
  const SourceBounds bounds(planes.srcArea);
  const __m256d left = _mm256_set1_pd(bounds.left);
  const __m256d right = _mm256_set1_pd(bounds.right);
  const __m256d top = _mm256_set1_pd(bounds.top);
  const __m256d bottom = _mm256_set1_pd(bounds.bottom);
  const __m256d insideLeft = _mm256_set1_pd(bounds.left - kEdgeTolerance);
  const __m256d insideRight = _mm256_set1_pd(bounds.right + kEdgeTolerance);
  const __m256d insideTop = _mm256_set1_pd(bounds.top - kEdgeTolerance);
  const __m256d insideBottom = _mm256_set1_pd(bounds.bottom + kEdgeTolerance);
  const __m256d lastColumn = _mm256_set1_pd(bounds.right - 1.0);
  const __m256d lastRow = _mm256_set1_pd(bounds.bottom - 1.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d largest = _mm256_set1_pd(255.0);
  const __m256d half = _mm256_set1_pd(0.5);
  // Byte offsets are built in 32-bit lanes as row * srcStep + column * Channels; GatherOffsetsFit
  // is checked before this function is reached.
  const __m128i step = _mm_set1_epi32(planes.srcStep);
  const __m128i pixelBytes = _mm_set1_epi32(Channels);
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  // The gathers index bytes (scale 1) from these bases; lowerBase is one row further on, so the
  // same offsets reach the lower neighbours.
  const auto* upperBase = reinterpret_cast<const int*>(planes.src);
  const auto* lowerBase = reinterpret_cast<const int*>(planes.src + planes.srcStep);
  // The second gather starts within the pixel for 3 bytes so that it ends
  // with the neighbour's last byte.
  constexpr int kNextAt = Channels == 3 ? 2 : 4;
  // Right shift that brings the neighbour's first byte down to bit 0: for 3 bytes the second read
  // starts two bytes into the pixel, so the neighbour's bytes sit one byte up.
  constexpr int kNextShift = Channels == 3 ? 8 : 0;

  constexpr int kTileRows = 32;
  constexpr int kTileColumns = 64;
  for (int tileY = 0; tileY < planes.dstRect.height; tileY += kTileRows) {
    const int rowEnd = std::min(tileY + kTileRows, planes.dstRect.height);
    for (int tileX = 0; tileX < planes.dstRect.width; tileX += kTileColumns) {
      const int columnEnd = std::min(tileX + kTileColumns, planes.dstRect.width);
      for (int j = tileY; j < rowEnd; ++j) {
        std::uint8_t* out = planes.dst +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.y) + j) * planes.dstStep +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.x) + tileX) * Channels;
        const double rowSinValue = tables.rowSin[static_cast<std::size_t>(j)];
        const double rowCosValue = tables.rowCos[static_cast<std::size_t>(j)];
        const __m256d rowSin = _mm256_set1_pd(rowSinValue);
        const __m256d rowCos = _mm256_set1_pd(rowCosValue);
        int i = tileX;
        // Handles four destination columns per step; columns left over at the tile's end are done
        // one at a time by the scalar loop below.
        for (; i + 4 <= columnEnd; i += 4, out += 4 * Channels) {
          const __m256d x = _mm256_sub_pd(_mm256_loadu_pd(tables.columnCos.data() + i), rowSin);
          const __m256d y = _mm256_add_pd(_mm256_loadu_pd(tables.columnSin.data() + i), rowCos);
          const __m256d inside = _mm256_and_pd(
              _mm256_and_pd(_mm256_cmp_pd(x, insideLeft, _CMP_GE_OQ), _mm256_cmp_pd(x, insideRight, _CMP_LE_OQ)),
              _mm256_and_pd(_mm256_cmp_pd(y, insideTop, _CMP_GE_OQ), _mm256_cmp_pd(y, insideBottom, _CMP_LE_OQ)));
          // Bit k is set when pixel i + k lies inside the source; it decides both whether the
          // group is skipped and which pixels are stored.
          const int lanes = _mm256_movemask_pd(inside);
          // A group wholly outside the source writes nothing and gathers nothing.
          if (lanes == 0) continue;
          // Lanes that are outside are clamped too, so their gather offsets still land inside the
          // area; their results are then dropped by the store mask.
          const __m256d xHeld = _mm256_min_pd(right, _mm256_max_pd(left, x));
          const __m256d yHeld = _mm256_min_pd(bottom, _mm256_max_pd(top, y));
          // After floor these are whole numbers, so the truncating conversion to 32-bit below is
          // exact.
          const __m256d column = _mm256_min_pd(lastColumn, _mm256_floor_pd(xHeld));
          const __m256d row = _mm256_min_pd(lastRow, _mm256_floor_pd(yHeld));
          const __m256d fx = _mm256_sub_pd(xHeld, column);
          const __m256d fy = _mm256_sub_pd(yHeld, row);
          const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(row), step),
                                               _mm_mullo_epi32(_mm256_cvttpd_epi32(column), pixelBytes));
          // Each gather reads four bytes per lane: the pixel itself and, for 4 bytes, the
          // neighbour one pixel to the right.
          const __m128i upperHere = _mm_i32gather_epi32(upperBase, offset, 1);
          const __m128i upperNext = _mm_i32gather_epi32(upperBase, _mm_add_epi32(offset, _mm_set1_epi32(kNextAt)), 1);
          const __m128i lowerHere = _mm_i32gather_epi32(lowerBase, offset, 1);
          const __m128i lowerNext = _mm_i32gather_epi32(lowerBase, _mm_add_epi32(offset, _mm_set1_epi32(kNextAt)), 1);
          __m128i packed = _mm_setzero_si128();
          // Each pass pulls channel c out of the four gathered words, mixes it in doubles and puts
          // the rounded byte back at bits 8c of the lane.
          for (int c = 0; c < Channels; ++c) {
            const __m128i here = _mm_set1_epi64x(8 * c);
            const __m128i next = _mm_set1_epi64x(8 * c + kNextShift);
            // Shift by 8c and mask to leave channel c of the pixel; for example c 2 takes bits 16
            // to 23.
            const __m128i a = _mm_and_si128(_mm_srl_epi32(upperHere, here), byteMask);
            // For 3 bytes the word starts two bytes into the pixel, so the extra 8-bit shift lands
            // on the neighbour's channel c.
            const __m128i b = _mm_and_si128(_mm_srl_epi32(upperNext, next), byteMask);
            const __m128i d = _mm_and_si128(_mm_srl_epi32(lowerHere, here), byteMask);
            const __m128i e = _mm_and_si128(_mm_srl_epi32(lowerNext, next), byteMask);
            const __m256d upperMix = _mm256_add_pd(_mm256_cvtepi32_pd(a),
                                                   _mm256_mul_pd(fx, _mm256_cvtepi32_pd(_mm_sub_epi32(b, a))));
            const __m256d lowerMix = _mm256_add_pd(_mm256_cvtepi32_pd(d),
                                                   _mm256_mul_pd(fx, _mm256_cvtepi32_pd(_mm_sub_epi32(e, d))));
            __m256d value = _mm256_add_pd(upperMix, _mm256_mul_pd(fy, _mm256_sub_pd(lowerMix, upperMix)));
            // The result is held to 0..255 and then has 0.5 added and is truncated, so 254.5
            // becomes 255 and 3.49 becomes 3.
            value = _mm256_min_pd(_mm256_max_pd(value, zero), largest);
            const __m128i rounded = _mm256_cvttpd_epi32(_mm256_add_pd(value, half));
            // Each 32-bit lane now holds one pixel with channel c at byte c; for 3 bytes its top
            // byte stays zero.
            packed = _mm_or_si128(packed, _mm_sll_epi32(rounded, here));
          }
          // With all four pixels inside, one direct store writes the group; otherwise only the
          // pixels whose bit is set are copied.
          if (lanes == 0xF) {
            if constexpr (Channels == 4) {
              _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
            } else {
              // For 3 bytes the 32-bit lanes are packed down so the group fills 12 bytes.
              const __m128i tight = _mm_shuffle_epi8(
                  packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
              // Writes eight bytes and then four, 12 in total, so nothing past the group's last
              // pixel is touched.
              _mm_storel_epi64(reinterpret_cast<__m128i*>(out), tight);
              const int last = _mm_extract_epi32(tight, 2);
              std::memcpy(out + 8, &last, 4);
            }
            continue;
          }
          // The packed lanes are spilled to the stack so that each inside pixel can be copied on
          // its own; pixel k starts at byte 4k.
          alignas(16) std::uint8_t pixels[16];
          _mm_store_si128(reinterpret_cast<__m128i*>(pixels), packed);
          for (int k = 0; k < 4; ++k) {
            if (lanes & (1 << k)) std::memcpy(out + k * Channels, pixels + 4 * k, Channels);
          }
        }
        // Columns of the tile that do not fill a group of four, for example the last 2 of a
        // 22-column tile, go through MixPixels.
        for (; i < columnEnd; ++i, out += Channels) {
          const double x = tables.columnCos[static_cast<std::size_t>(i)] - rowSinValue;
          const double y = tables.columnSin[static_cast<std::size_t>(i)] + rowCosValue;
          if (bounds.Contains(x, y)) MixPixels<Channels>::Write(planes, bounds, x, y, out);
        }
      }
    }
  }
}

// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the
// unused merge operand, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define IMAGINGKIT_ROTATE_AVX512 \
  __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl")))

// The AVX2 loop below with eight pixels per vector: the same operations on
// the same doubles, lane by lane.
template <int Channels>
IMAGINGKIT_ROTATE_AVX512 void FillMixedAvx512(const RotatePlanes& planes, const Turn& turn) {
  static_assert(Channels == 3 || Channels == 4, "pixels of 3 or 4 bytes");
  const BackwardTables tables(turn, planes.dstRect);
  const SourceBounds bounds(planes.srcArea);
  const __m512d left = _mm512_set1_pd(bounds.left);
  const __m512d right = _mm512_set1_pd(bounds.right);
  const __m512d top = _mm512_set1_pd(bounds.top);
  const __m512d bottom = _mm512_set1_pd(bounds.bottom);
  const __m512d insideLeft = _mm512_set1_pd(bounds.left - kEdgeTolerance);
  const __m512d insideRight = _mm512_set1_pd(bounds.right + kEdgeTolerance);
  const __m512d insideTop = _mm512_set1_pd(bounds.top - kEdgeTolerance);
  const __m512d insideBottom = _mm512_set1_pd(bounds.bottom + kEdgeTolerance);
  const __m512d lastColumn = _mm512_set1_pd(bounds.right - 1.0);
  const __m512d lastRow = _mm512_set1_pd(bounds.bottom - 1.0);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d largest = _mm512_set1_pd(255.0);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m256i step = _mm256_set1_epi32(planes.srcStep);
  const __m256i pixelBytes = _mm256_set1_epi32(Channels);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const auto* upperBase = reinterpret_cast<const int*>(planes.src);
  const auto* lowerBase = reinterpret_cast<const int*>(planes.src + planes.srcStep);
  // The second gather starts within the pixel for 3 bytes so that it ends
  // with the neighbour's last byte.
  constexpr int kNextAt = Channels == 3 ? 2 : 4;
  constexpr int kNextShift = Channels == 3 ? 8 : 0;

  constexpr int kTileRows = 32;
  constexpr int kTileColumns = 64;
  for (int tileY = 0; tileY < planes.dstRect.height; tileY += kTileRows) {
    const int rowEnd = std::min(tileY + kTileRows, planes.dstRect.height);
    for (int tileX = 0; tileX < planes.dstRect.width; tileX += kTileColumns) {
      const int columnEnd = std::min(tileX + kTileColumns, planes.dstRect.width);
      for (int j = tileY; j < rowEnd; ++j) {
        std::uint8_t* out = planes.dst +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.y) + j) * planes.dstStep +
                            (static_cast<std::ptrdiff_t>(planes.dstRect.x) + tileX) * Channels;
        const double rowSinValue = tables.rowSin[static_cast<std::size_t>(j)];
        const double rowCosValue = tables.rowCos[static_cast<std::size_t>(j)];
        const __m512d rowSin = _mm512_set1_pd(rowSinValue);
        const __m512d rowCos = _mm512_set1_pd(rowCosValue);
        int i = tileX;
        // Eight destination columns per step; a 64-column tile takes eight steps and no scalar
        // tail.
        for (; i + 8 <= columnEnd; i += 8, out += 8 * Channels) {
          const __m512d x = _mm512_sub_pd(_mm512_loadu_pd(tables.columnCos.data() + i), rowSin);
          const __m512d y = _mm512_add_pd(_mm512_loadu_pd(tables.columnSin.data() + i), rowCos);
          // The comparisons give a bit mask directly, with bit k for pixel i + k, with no movemask
          // step.
          const int lanes = _mm512_cmp_pd_mask(x, insideLeft, _CMP_GE_OQ) & _mm512_cmp_pd_mask(x, insideRight, _CMP_LE_OQ) &
                            _mm512_cmp_pd_mask(y, insideTop, _CMP_GE_OQ) & _mm512_cmp_pd_mask(y, insideBottom, _CMP_LE_OQ);
          if (lanes == 0) continue;
          const __m512d xHeld = _mm512_min_pd(right, _mm512_max_pd(left, x));
          const __m512d yHeld = _mm512_min_pd(bottom, _mm512_max_pd(top, y));
          const __m512d column = _mm512_min_pd(lastColumn, _mm512_floor_pd(xHeld));
          const __m512d row = _mm512_min_pd(lastRow, _mm512_floor_pd(yHeld));
          const __m512d fx = _mm512_sub_pd(xHeld, column);
          const __m512d fy = _mm512_sub_pd(yHeld, row);
          const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm512_cvttpd_epi32(row), step),
                                               _mm256_mullo_epi32(_mm512_cvttpd_epi32(column), pixelBytes));
          const __m256i upperHere = _mm256_i32gather_epi32(upperBase, offset, 1);
          const __m256i upperNext = _mm256_i32gather_epi32(upperBase, _mm256_add_epi32(offset, _mm256_set1_epi32(kNextAt)), 1);
          const __m256i lowerHere = _mm256_i32gather_epi32(lowerBase, offset, 1);
          const __m256i lowerNext = _mm256_i32gather_epi32(lowerBase, _mm256_add_epi32(offset, _mm256_set1_epi32(kNextAt)), 1);
          __m256i packed = _mm256_setzero_si256();
          for (int c = 0; c < Channels; ++c) {
            const __m128i here = _mm_set1_epi64x(8 * c);
            const __m128i next = _mm_set1_epi64x(8 * c + kNextShift);
            const __m256i a = _mm256_and_si256(_mm256_srl_epi32(upperHere, here), byteMask);
            const __m256i b = _mm256_and_si256(_mm256_srl_epi32(upperNext, next), byteMask);
            const __m256i d = _mm256_and_si256(_mm256_srl_epi32(lowerHere, here), byteMask);
            const __m256i e = _mm256_and_si256(_mm256_srl_epi32(lowerNext, next), byteMask);
            const __m512d upperMix = _mm512_add_pd(_mm512_cvtepi32_pd(a),
                                                   _mm512_mul_pd(fx, _mm512_cvtepi32_pd(_mm256_sub_epi32(b, a))));
            const __m512d lowerMix = _mm512_add_pd(_mm512_cvtepi32_pd(d),
                                                   _mm512_mul_pd(fx, _mm512_cvtepi32_pd(_mm256_sub_epi32(e, d))));
            __m512d value = _mm512_add_pd(upperMix, _mm512_mul_pd(fy, _mm512_sub_pd(lowerMix, upperMix)));
            value = _mm512_min_pd(_mm512_max_pd(value, zero), largest);
            const __m256i rounded = _mm512_cvttpd_epi32(_mm512_add_pd(value, half));
            packed = _mm256_or_si256(packed, _mm256_sll_epi32(rounded, here));
          }
          // 0xFF means all eight pixels are inside.
          if (lanes == 0xFF) {
            if constexpr (Channels == 4) {
              _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
            } else {
              // The shuffle works within each 128-bit half, so each half packs its own four pixels
              // into its low 12 bytes.
              const __m256i tight = _mm256_shuffle_epi8(
                  packed, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
              const __m128i first = _mm256_castsi256_si128(tight);
              const __m128i second = _mm256_extracti128_si256(tight, 1);
              _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
              const int firstLast = _mm_extract_epi32(first, 2);
              std::memcpy(out + 8, &firstLast, 4);
              // The second half's four pixels follow the first half's 12 bytes, for 24 bytes in
              // total, eight pixels of 3 bytes.
              _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), second);
              const int secondLast = _mm_extract_epi32(second, 2);
              std::memcpy(out + 20, &secondLast, 4);
            }
            continue;
          }
          // As in the AVX2 loop, pixel k of the spilled lanes starts at byte 4k.
          alignas(32) std::uint8_t pixels[32];
          _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), packed);
          for (int k = 0; k < 8; ++k) {
            if (lanes & (1 << k)) std::memcpy(out + k * Channels, pixels + 4 * k, Channels);
          }
        }
        // Up to seven columns per row left at a tile's end are mixed one at a time.
        for (; i < columnEnd; ++i, out += Channels) {
          const double x = tables.columnCos[static_cast<std::size_t>(i)] - rowSinValue;
          const double y = tables.columnSin[static_cast<std::size_t>(i)] + rowCosValue;
          if (bounds.Contains(x, y)) MixPixels<Channels>::Write(planes, bounds, x, y, out);
        }
      }
    }
  }
}

#pragma GCC diagnostic pop

// Gather offsets from the source's first pixel must fit 32 bits.
bool GatherOffsetsFit(const RotatePlanes& planes) {
  const Rect& a = planes.srcArea;
  // An upper bound on the gather offsets: it counts to the row and column just past the area,
  // which covers the lower-row base one step on. Example: y 0, height 1000, step 4000, x 0, width
  // 1000, 4 bytes gives 4,004,000.
  const std::int64_t reach = (static_cast<std::int64_t>(a.y) + a.height) * planes.srcStep +
                             (static_cast<std::int64_t>(a.x) + a.width) * planes.channels;
  return reach < INT_MAX;
}

// Declared here because FillForAvx2 calls it before its definition below.
bool UseAvx512();

// The same loops compiled for AVX2: the same operations on the same doubles.
template <int Channels>
__attribute__((target("avx2"))) void FillForAvx2(const RotatePlanes& planes, const Turn& turn) {
  // The target attribute lets the always_inline Fill and its writers compile with AVX2, even for
  // the whole-pixel path and for 1-byte pixels.
  if (turn.MovesWholePixels()) {
    Fill<CopyPixel<Channels>, Channels>(planes, turn);
  } else if constexpr (Channels != 1) {
    if (GatherOffsetsFit(planes)) {
      if (UseAvx512()) {
        FillMixedAvx512<Channels>(planes, turn);
      } else {
        FillMixedAvx2<Channels>(planes, turn);
      }
    } else {
      // A source too large for 32-bit offsets still mixes, one pixel at a time.
      Fill<MixPixels<Channels>, Channels>(planes, turn);
    }
  } else {
    Fill<MixPixels<Channels>, Channels>(planes, turn);
  }
}

// The processor's features are looked up once; the kit's SIMD cap is read on
// every call.
bool UseAvx2() {
  // The static is set on first call, so later calls skip the processor query.
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported && SimdLevelAllowed(SimdLevel::Avx2);
}

bool UseAvx512() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  // Requires all four AVX-512 subsets that the AVX-512 loop's target names.
  return supported && SimdLevelAllowed(SimdLevel::Avx512);
}

}  // namespace

void FillTurnedArea(const RotatePlanes& planes, const Turn& turn) {
  // Checked once per call, so changing the cap between calls takes effect on the next call.
  const bool avx2 = UseAvx2();
  switch (planes.channels) {
    case 1: return avx2 ? FillForAvx2<1>(planes, turn) : FillFor<1>(planes, turn);
    case 3: return avx2 ? FillForAvx2<3>(planes, turn) : FillFor<3>(planes, turn);
    case 4: return avx2 ? FillForAvx2<4>(planes, turn) : FillFor<4>(planes, turn);
    // Channel counts other than 1, 3 and 4 return without writing anything.
    default: return;
  }
}

}  // namespace imagingkit::rotate
