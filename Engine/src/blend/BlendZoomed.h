// The zoomed blend: every pixel of a target frame is mixed with the running
// composite read at a position pulled toward the zoom centre.
#pragma once

#include <cstdint>
#include <vector>

#include "BlendKernels.h"
#include "IppiImage.h"
#include "TrailDerivation.h"

namespace drelix {

enum class BlendPrecision {
  Double,          // v = (1 - w) g + w t, all in double precision
  SingleProducts,  // v = f((1 - w) g) + f(w t), the products rounded to float
};

struct BlendOptions {
  BlendPrecision precision;
  // Leave the target unchanged when the source has fewer rows than the frame.
  bool rowGuard;
};

// Where a blend's plan lives: which source column each target column reads,
// and one row of gathered source pixels. Made once for a frame width before
// a frame's first blend, so that planning each blend allocates nothing: a
// frame that runs out of memory does so before its blends change anything.
class BlendPlanStorage {
 public:
  explicit BlendPlanStorage(int frameWidth);

 private:
  friend class ZoomedBlend;
  // A source column depends only on the target column: runs of target
  // columns that have a source column, and within them segments whose
  // source columns are consecutive, so a row's source pixels are gathered
  // with a few block moves.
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
  // Each holds room for one entry per column, the most a plan can have.
  std::vector<Run> runs_;
  std::vector<Segment> segments_;  // of the runs that are not contiguous
  std::vector<std::uint8_t> gathered_;  // one row of gathered source pixels
  int frameWidth_;
};

// One blend of source (the running composite) into target, a frame of
// frameWidth x frameHeight Rgb8 pixels, planned once in the storage given:
// which source column each target column reads, the form of the arithmetic
// and its kernel. The caller owns the loop over the rows, so it can fill a
// target row just before it is blended and pass it on just after, while it
// is still in cache. Target pixels whose source position lies outside the
// frame or outside the source stay unchanged. Both images and the storage
// must outlive the plan, the images keep their buffers while it is used,
// and one storage serves one plan at a time. Nothing here allocates.
class ZoomedBlend {
 public:
  ZoomedBlend(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
              const BlendValues& values, BlendOptions options, BlendPlanStorage& storage);

  // Blends memory row `row` of the target; rows outside the frame are left.
  void BlendRow(int row);
  // The same blend of a target whose pixels before the blend are those of
  // `unblended`, a frame of the target's size: its row is copied into the
  // target first, so the target may be any buffer that is free.
  void BlendRowFrom(const TIppiImage& unblended, int row);

 private:
  void PlanColumns(int frameWidth, double centerX);

  TIppiImage& target_;
  const TIppiImage& source_;
  int frameWidth_;
  int frameHeight_;
  bool blends_;
  double zoom_;
  // The zoom centre's row counted from the bottom of the frame.
  double centerRowFromBottom_;
  BlendPlanStorage& plan_;
  BlendTerms terms_;
  BlendChannelsFn kernel_;
};

// The whole blend, row after row, with storage of its own.
void BlendZoomed(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
                 const BlendValues& values, BlendOptions options);

}  // namespace drelix
