#include "BlendZoomed.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {

namespace {

// A source column depends only on the target column, so the columns are
// mapped once per blend: runs of target columns that have a source column,
// and within them segments whose source columns are consecutive, so a row's
// source pixels are gathered with a few block moves.
struct ColumnPlan {
  struct Run {
    int x;
    int length;
    bool contiguous;  // one segment: the source pixels can be read in place
    int sourceX;      // first source column when contiguous
  };
  struct Segment {
    int x;
    int length;
    int sourceX;
    std::size_t run;
  };
  std::vector<Run> runs;
  std::vector<Segment> segments;
};

std::int32_t SourceColumn(int x, double zoom, double centerX) {
  const float dx = RoundToFloat(static_cast<double>(x) - centerX);
  const float offset = RoundToFloat(-static_cast<double>(dx) * zoom);
  return TruncToInt32(static_cast<double>(x) + offset);
}

void PlanColumns(ColumnPlan& plan, int frameWidth, int sourceWidth, double zoom, double centerX) {
  plan.runs.clear();
  plan.segments.clear();
  int previous = -2;
  for (int x = 0; x < frameWidth; ++x) {
    const std::int32_t sx = SourceColumn(x, zoom, centerX);
    if (sx < 0 || sx > frameWidth - 1 || sx >= sourceWidth) {
      previous = -2;
      continue;
    }
    if (previous == -2) {
      plan.runs.push_back({x, 0, true, sx});
      plan.segments.push_back({x, 0, sx, plan.runs.size() - 1});
    } else if (sx != previous + 1) {
      plan.runs.back().contiguous = false;
      plan.segments.push_back({x, 0, sx, plan.runs.size() - 1});
    }
    ++plan.runs.back().length;
    ++plan.segments.back().length;
    previous = sx;
  }
  // Contiguous runs read the source in place and need no gathering.
  std::vector<ColumnPlan::Segment> toGather;
  for (const ColumnPlan::Segment& segment : plan.segments) {
    if (!plan.runs[segment.run].contiguous) toGather.push_back(segment);
  }
  plan.segments.swap(toGather);
}

// Copies a short run of bytes with a few fixed-size moves that overlap
// inside the run: the runs here are tens of bytes, where a call to the
// library's copy costs more than the copy.
inline void CopyRun(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
    if (i < n) std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

}  // namespace

void BlendZoomed(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
                 const BlendValues& values, BlendOptions options, RowDone rowDone,
                 RowDone rowReady) {
  const int sourceHeight = source.height;
  const bool blends = !(options.rowGuard && sourceHeight < frameHeight) && frameWidth > 0 &&
                      frameHeight > 0 && source.data != nullptr && target.data != nullptr &&
                      target.width >= frameWidth && target.height >= frameHeight;

  // Made once per blend: the columns' plan and one row of gathered pixels.
  ColumnPlan plan;
  std::vector<std::uint8_t> gathered;
  if (blends) {
    PlanColumns(plan, frameWidth, source.width, values.zoomFactor, values.zoomCenterX);
    gathered.resize(static_cast<std::size_t>(frameWidth) * 3);
  }
  const BlendChannelsFn blendChannels = SelectedBlendKernel();
  const double weight = values.trailWeight;
  const BlendCoefficients coefficients{1.0 - weight, weight,
                                       options.precision == BlendPrecision::SingleProducts};

  const double zoom = values.zoomFactor;
  // The zoom centre's row counted from the bottom of the frame.
  const double centerRowFromBottom =
      (static_cast<double>(frameHeight) - static_cast<double>(values.zoomCenterY)) - 1.0;

  for (int row = 0; row < frameHeight; ++row) {
    if (rowReady.function != nullptr) rowReady.function(rowReady.context, row);
    // u counts rows from the bottom; the bounds test truncates the source row
    // counted from the bottom while the read truncates it counted from the top.
    const int u = frameHeight - 1 - row;
    const float du = RoundToFloat(static_cast<double>(u) - centerRowFromBottom);
    const float oy = RoundToFloat(-static_cast<double>(du) * zoom);
    const std::int32_t sy = TruncToInt32(static_cast<double>(u) + oy);
    const std::int32_t sourceRow =
        TruncToInt32((static_cast<double>(sourceHeight) - u) - static_cast<double>(oy) - 1.0);
    const bool rowInside =
        blends && sy >= 0 && sy <= frameHeight - 1 && sourceRow >= 0 && sourceRow < sourceHeight;

    if (rowInside) {
      std::uint8_t* out = target.Row(row);
      const std::uint8_t* in = source.Row(sourceRow);
      for (const ColumnPlan::Segment& segment : plan.segments) {
        CopyRun(gathered.data() + static_cast<std::size_t>(segment.x) * 3,
                in + static_cast<std::size_t>(segment.sourceX) * 3,
                static_cast<std::size_t>(segment.length) * 3);
      }
      for (const ColumnPlan::Run& run : plan.runs) {
        const std::uint8_t* g = run.contiguous ? in + static_cast<std::size_t>(run.sourceX) * 3
                                               : gathered.data() + static_cast<std::size_t>(run.x) * 3;
        std::uint8_t* t = out + static_cast<std::size_t>(run.x) * 3;
        blendChannels(g, t, t, static_cast<std::size_t>(run.length) * 3, coefficients);
      }
    }
    if (rowDone.function != nullptr) rowDone.function(rowDone.context, row);
  }
}

}  // namespace drelix
