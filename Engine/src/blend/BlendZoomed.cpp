/*
 * Blends a zoomed copy of a source image into a target image row by row, mixing each target pixel
 * with the source pixel the zoom maps it to. The constructor decides once whether blending can run
 * and plans the columns into runs of consecutive target columns whose source columns lie in range,
 * with segments wherever the source columns jump. BlendRow gathers those segments into the
 * storage's buffer, then runs the selected kernel over each run in place on the target row. The
 * blend keeps a reference to its storage, which a later blend of a frame no wider than the storage
 * may reuse.
 */
#include "BlendZoomed.h"

#include <algorithm>
#include <cstring>

#include "NumericConversions.h"

namespace drelix {

namespace {

// Source column x - zoom (x - centerX), with the offset and the product rounded to float first;
// for x = 10, centerX = 5 and zoom 0.5: dx = 5, offset = -2.5, and trunc(7.5) = 7.
std::int32_t SourceColumn(int x, double zoom, double centerX) {
  const float dx = RoundToFloat(static_cast<double>(x) - centerX);
  const float offset = RoundToFloat(-static_cast<double>(dx) * zoom);
  return TruncToInt32(static_cast<double>(x) + offset);
}

// Copies a short run of bytes with a few fixed-size moves that overlap
// inside the run: the runs here are tens of bytes, where a call to the
// library's copy costs more than the copy.
inline void CopyRun(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
    // The last move ends at n and overlaps bytes already copied with the same values; for n = 20
    // it copies bytes 0..15, then 4..19.
    if (i < n) std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    // Runs here are whole pixels, so this path sees only 0 or 3 bytes.
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

BlendCoefficients CoefficientsFor(const BlendValues& values, BlendOptions options) {
  const double weight = values.trailWeight;
  return BlendCoefficients{1.0 - weight, weight, options.precision == BlendPrecision::SingleProducts};
}

}  // namespace

// A negative width counts as 0. Reserving one run and one segment per column means PlanColumns
// never grows these vectors; gathered_ holds 3 bytes per target column.
BlendPlanStorage::BlendPlanStorage(int frameWidth) : frameWidth_(std::max(frameWidth, 0)) {
  const auto columns = static_cast<std::size_t>(frameWidth_);
  runs_.reserve(columns);
  segments_.reserve(columns);
  gathered_.resize(columns * 3);
}

// Blending is refused for empty frames, missing pixel data, a target smaller than the frame, a
// frame wider than the storage, or, under rowGuard, a source shorter than the frame.
ZoomedBlend::ZoomedBlend(TIppiImage& target, const TIppiImage& source, int frameWidth,
                         int frameHeight, const BlendValues& values, BlendOptions options,
                         BlendPlanStorage& storage)
    : target_(target),
      source_(source),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      blends_(!(options.rowGuard && source.height < frameHeight) && frameWidth > 0 &&
              frameHeight > 0 && frameWidth <= storage.frameWidth_ && source.data != nullptr &&
              target.data != nullptr && target.width >= frameWidth && target.height >= frameHeight),
      zoom_(values.zoomFactor),
      centerRowFromBottom_((static_cast<double>(frameHeight) - static_cast<double>(values.zoomCenterY)) -
                           1.0),
      plan_(storage),
      terms_(CoefficientsFor(values, options)),
      kernel_(SelectedBlendKernels().For(terms_.form)) {
  // Without a plan, BlendRow returns at once for every row.
  if (!blends_) return;
  PlanColumns(frameWidth, values.zoomCenterX);
}

void ZoomedBlend::PlanColumns(int frameWidth, double centerX) {
  // At most one run and one segment start at each column, within the room
  // the storage holds for as many columns.
  auto& runs = plan_.runs_;
  auto& segments = plan_.segments_;
  runs.clear();
  segments.clear();
  // -2 marks that no run is open.
  int previous = -2;
  for (int x = 0; x < frameWidth; ++x) {
    const std::int32_t sx = SourceColumn(x, zoom_, centerX);
    // A column whose source falls outside the frame or the source image closes the open run.
    if (sx < 0 || sx > frameWidth - 1 || sx >= source_.width) {
      previous = -2;
      continue;
    }
    if (previous == -2) {
      runs.push_back({x, 0, true, sx});
      segments.push_back({x, 0, sx, runs.size() - 1});
    } else if (sx != previous + 1) {
      runs.back().contiguous = false;
      segments.push_back({x, 0, sx, runs.size() - 1});
    }
    ++runs.back().length;
    ++segments.back().length;
    previous = sx;
  }
  // Contiguous runs read the source in place and need no gathering.
  segments.erase(std::remove_if(segments.begin(), segments.end(),
                                [&runs](const BlendPlanStorage::Segment& segment) {
                                  return runs[segment.run].contiguous;
                                }),
                 segments.end());
}

void ZoomedBlend::BlendRow(int row) {
  // A refused blend or a row outside the frame leaves the target row as it is.
  if (!blends_ || row < 0 || row >= frameHeight_) return;
  // u counts rows from the bottom; the bounds test truncates the source row
  // counted from the bottom while the read truncates it counted from the top.
  const int u = frameHeight_ - 1 - row;
  const float du = RoundToFloat(static_cast<double>(u) - centerRowFromBottom_);
  const float oy = RoundToFloat(-static_cast<double>(du) * zoom_);
  // Example: frameHeight 100, zoomCenterY 50, zoom 0.5, row 0: centerRowFromBottom_ = 49, u = 99,
  // du = 50, oy = -25, sy = 74, and with a 100-row source sourceRow = 100 - 99 + 25 - 1 = 25.
  const std::int32_t sy = TruncToInt32(static_cast<double>(u) + oy);
  const std::int32_t sourceRow =
      TruncToInt32((static_cast<double>(source_.height) - u) - static_cast<double>(oy) - 1.0);
  // A row whose source lies outside is skipped and keeps its target bytes.
  if (sy < 0 || sy > frameHeight_ - 1 || sourceRow < 0 || sourceRow >= source_.height) return;

  std::uint8_t* out = target_.Row(row);
  const std::uint8_t* in = source_.Row(sourceRow);
  std::uint8_t* gathered = plan_.gathered_.data();
  // Each segment's source pixels are copied to its target column's place in the buffer, so a
  // gathered run reads its bytes at run.x.
  for (const BlendPlanStorage::Segment& segment : plan_.segments_) {
    CopyRun(gathered + static_cast<std::size_t>(segment.x) * 3,
            in + static_cast<std::size_t>(segment.sourceX) * 3, static_cast<std::size_t>(segment.length) * 3);
  }
  for (const BlendPlanStorage::Run& run : plan_.runs_) {
    const std::uint8_t* g = run.contiguous ? in + static_cast<std::size_t>(run.sourceX) * 3
                                           : gathered + static_cast<std::size_t>(run.x) * 3;
    std::uint8_t* t = out + static_cast<std::size_t>(run.x) * 3;
    // The count is in channels, 3 per pixel, and the result overwrites the target bytes it reads.
    kernel_(g, t, t, static_cast<std::size_t>(run.length) * 3, terms_);
  }
}

// The row is first reset from the unblended image over the narrowest of the three widths, so the
// result does not depend on what the target held; a row BlendRow skips keeps that copy.
void ZoomedBlend::BlendRowFrom(const TIppiImage& unblended, int row) {
  if (row < 0 || row >= frameHeight_ || row >= target_.height || row >= unblended.height ||
      target_.data == nullptr || unblended.data == nullptr) {
    return;
  }
  const int columns = std::min({frameWidth_, target_.width, unblended.width});
  if (columns > 0) {
    std::memcpy(target_.Row(row), unblended.Row(row), static_cast<std::size_t>(columns) * 3);
  }
  BlendRow(row);
}

void BlendZoomed(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
                 const BlendValues& values, BlendOptions options) {
  // The storage lives on the stack for this one blend and holds only its plan.
  BlendPlanStorage storage(frameWidth);
  ZoomedBlend blend(target, source, frameWidth, frameHeight, values, options, storage);
  for (int row = 0; row < frameHeight; ++row) blend.BlendRow(row);
}

}  // namespace drelix
