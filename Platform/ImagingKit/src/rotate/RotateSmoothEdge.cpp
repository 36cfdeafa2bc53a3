#include <algorithm>
#include <cmath>
#include <cstddef>

#include "RotateKernels.h"

namespace imagingkit::rotate {

namespace {

// A crossing this close to a pixel centre is taken as on it, so that the
// edge walk and the fill agree about which pixel is the last one inside.
constexpr double kSnap = 1e-9;

template <int Channels>
class EdgeBlender {
 public:
  explicit EdgeBlender(const RotatePlanes& planes) : planes_(planes) {}

  // One side from p to q of an outline whose inside contains `inside`.
  // A side nearer the horizontal is crossed by every column it spans, a
  // steeper one by every row; the crossing is measured along the other axis.
  void Side(Point p, Point q, Point inside) const {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double insideSide = dx * (inside.y - p.y) - dy * (inside.x - p.x);
    if (std::fabs(dx) >= std::fabs(dy)) {
      const bool insideAtHigherRows = (dx > 0.0) == (insideSide > 0.0);
      Walk(p.x, q.x, planes_.dstRect.x, planes_.dstRect.width, [&](long long column) {
        const double crossing = p.y + (static_cast<double>(column) - p.x) * (dy / dx);
        Blend(crossing, insideAtHigherRows, [&](long long row) { return PixelAt(column, row); },
              planes_.dstRect.y, planes_.dstRect.height);
      });
    } else {
      const bool insideAtHigherColumns = (-dy > 0.0) == (insideSide > 0.0);
      Walk(p.y, q.y, planes_.dstRect.y, planes_.dstRect.height, [&](long long row) {
        const double crossing = p.x + (static_cast<double>(row) - p.y) * (dx / dy);
        Blend(crossing, insideAtHigherColumns, [&](long long column) { return PixelAt(column, row); },
              planes_.dstRect.x, planes_.dstRect.width);
      });
    }
  }

 private:
  // Visits the whole coordinates from a to b that lie in [first, first + count).
  template <class Visit>
  static void Walk(double a, double b, int first, int count, Visit visit) {
    const double low = std::max(std::ceil(std::min(a, b)), static_cast<double>(first));
    const double high =
        std::min(std::floor(std::max(a, b)), static_cast<double>(first) + (count - 1));
    if (!(low <= high)) return;
    for (auto at = static_cast<long long>(low); at <= static_cast<long long>(high); ++at) visit(at);
  }

  // The pixel on the inner side of the crossing and its neighbour across it;
  // the one that the outline cuts takes the mix, each side weighted by the
  // part of that pixel it covers.
  template <class PixelOn>
  static void Blend(double crossing, bool insideAtHigher, PixelOn pixelOn, int first, int count) {
    const double nearest = std::round(crossing);
    if (std::fabs(crossing - nearest) < kSnap) crossing = nearest;
    // Far outside the rectangle there is nothing to blend, and the index
    // would not fit.
    if (!(crossing > first - 2.0 && crossing < static_cast<double>(first) + count + 1.0)) return;
    const double innerAt = insideAtHigher ? std::ceil(crossing) : std::floor(crossing);
    const double depth = std::fabs(crossing - innerAt);  // 0 <= depth < 1
    const auto inner = static_cast<long long>(innerAt);
    const long long outer = insideAtHigher ? inner - 1 : inner + 1;
    std::uint8_t* innerPixel = pixelOn(inner);
    std::uint8_t* outerPixel = pixelOn(outer);
    if (innerPixel == nullptr || outerPixel == nullptr) return;
    // Pixels span half a unit on each side of their centre: the inner one is
    // covered 0.5 + depth (cut while depth < 0.5), the outer one depth - 0.5.
    const bool cutInner = depth < 0.5;
    std::uint8_t* target = cutInner ? innerPixel : outerPixel;
    const double innerWeight = cutInner ? 0.5 + depth : depth - 0.5;
    for (int c = 0; c < Channels; ++c) {
      const double mixed = innerWeight * innerPixel[c] + (1.0 - innerWeight) * outerPixel[c];
      target[c] = RoundToByte(mixed);
    }
  }

  std::uint8_t* PixelAt(long long column, long long row) const {
    const Rect& r = planes_.dstRect;
    if (column < r.x || column >= static_cast<long long>(r.x) + r.width || row < r.y ||
        row >= static_cast<long long>(r.y) + r.height) {
      return nullptr;
    }
    return planes_.dst + static_cast<std::ptrdiff_t>(row) * planes_.dstStep +
           static_cast<std::ptrdiff_t>(column) * Channels;
  }

  const RotatePlanes& planes_;
};

template <int Channels>
void SmoothFor(const RotatePlanes& planes, const Turn& turn) {
  const Rect& a = planes.srcArea;
  const double left = a.x;
  const double right = static_cast<double>(a.x) + (a.width - 1);
  const double top = a.y;
  const double bottom = static_cast<double>(a.y) + (a.height - 1);
  const Point corners[4] = {turn.Forward({left, top}), turn.Forward({right, top}),
                            turn.Forward({right, bottom}), turn.Forward({left, bottom})};
  const Point centre{(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0,
                     (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0};
  const EdgeBlender<Channels> blender(planes);
  for (int k = 0; k < 4; ++k) blender.Side(corners[k], corners[(k + 1) % 4], centre);
}

}  // namespace

void SmoothSlantedEdges(const RotatePlanes& planes, const Turn& turn) {
  if (turn.AxisAligned()) return;
  switch (planes.channels) {
    case 1: return SmoothFor<1>(planes, turn);
    case 3: return SmoothFor<3>(planes, turn);
    case 4: return SmoothFor<4>(planes, turn);
    default: return;
  }
}

}  // namespace imagingkit::rotate
