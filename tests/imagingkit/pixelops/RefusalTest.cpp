// Every pixel operation refuses bad regions, steps and addresses before it
// writes a byte.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "GuardedPixels.h"
#include "ImagingKit/ChannelSwap.h"
#include "ImagingKit/ColorConvert.h"
#include "ImagingKit/Mirror.h"
#include "ImagingKit/PixelCopy.h"
#include "ImagingKit/Transpose.h"

namespace {

using imagingkit::Size;
using imagingkit::Status;

// The arguments every wrapped operation receives; each refusal spoils one field of a fresh copy.
struct CallArgs {
  const std::uint8_t* src;
  int srcStep;
  std::uint8_t* dst;
  int dstStep;
  Size size;
};

// One operation seen through a common signature. In-place operations work on
// dst alone.
struct Operation {
  const char* name;
  // Bytes per pixel on each side, used to build the images and to compute a step one byte short of
  // a row.
  int srcPixelBytes;
  int dstPixelBytes;
  // In-place operations ignore src, so refusals that alter only the source are skipped for them.
  bool inPlace;
  // Transposing operations write a destination of height x width pixels, so their destination row
  // holds size.height pixels.
  bool transposes;
  std::function<Status(const CallArgs&)> call;
};

// Byte orders for the swaps and the gray conversion; RgbaToGray8 takes kRgbOrder as the bytes that
// hold red, green and blue.
const int kRgbOrder[3] = {2, 1, 0};
const int kRgbaOrder[4] = {2, 1, 0, 3};

const Operation kOperations[] = {
    {"TransposeGray8", 1, 1, false, true,
     [](const CallArgs& a) { return imagingkit::TransposeGray8(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"TransposeRgb8", 3, 3, false, true,
     [](const CallArgs& a) { return imagingkit::TransposeRgb8(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"TransposeRgba8", 4, 4, false, true,
     [](const CallArgs& a) { return imagingkit::TransposeRgba8(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"MirrorGray8InPlace", 1, 1, true, false,
     [](const CallArgs& a) {
       return imagingkit::MirrorGray8InPlace(a.dst, a.dstStep, a.size, imagingkit::MirrorAxisHorizontal);
     }},
    {"MirrorRgb8InPlace", 3, 3, true, false,
     [](const CallArgs& a) {
       return imagingkit::MirrorRgb8InPlace(a.dst, a.dstStep, a.size, imagingkit::MirrorAxisVertical);
     }},
    {"MirrorRgba8InPlace", 4, 4, true, false,
     [](const CallArgs& a) {
       return imagingkit::MirrorRgba8InPlace(a.dst, a.dstStep, a.size, imagingkit::MirrorAxisVertical);
     }},
    {"SwapChannelsRgb8", 3, 3, false, false,
     [](const CallArgs& a) {
       return imagingkit::SwapChannelsRgb8(a.src, a.srcStep, a.dst, a.dstStep, a.size, kRgbOrder);
     }},
    {"SwapChannelsRgba8InPlace", 4, 4, true, false,
     [](const CallArgs& a) {
       return imagingkit::SwapChannelsRgba8InPlace(a.dst, a.dstStep, a.size, kRgbaOrder);
     }},
    {"CopyPlanarToRgb8", 1, 3, false, false,
     [](const CallArgs& a) {
       // The single source plane feeds all three channels, so spoiling a.src nulls every plane.
       const std::uint8_t* const planes[3] = {a.src, a.src, a.src};
       return imagingkit::CopyPlanarToRgb8(planes, a.srcStep, a.dst, a.dstStep, a.size);
     }},
    {"CopyRgb8", 3, 3, false, false,
     [](const CallArgs& a) { return imagingkit::CopyRgb8(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"CopyRgbaToRgb8", 4, 3, false, false,
     [](const CallArgs& a) { return imagingkit::CopyRgbaToRgb8(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"CopyRgbKeepAlpha", 4, 4, false, false,
     [](const CallArgs& a) { return imagingkit::CopyRgbKeepAlpha(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"CopyRgb8ToRgba", 3, 4, false, false,
     [](const CallArgs& a) { return imagingkit::CopyRgb8ToRgba(a.src, a.srcStep, a.dst, a.dstStep, a.size); }},
    {"RgbaToGray8", 4, 1, false, false,
     [](const CallArgs& a) {
       return imagingkit::RgbaToGray8(a.src, a.srcStep, a.dst, a.dstStep, a.size, kRgbOrder);
     }},
};

// One way to spoil the arguments and the status it must produce; touchesSource marks the cases
// that alter only the source.
struct Refusal {
  const char* what;
  bool touchesSource;
  Status expected;
  void (*spoil)(CallArgs&, const Operation&);
};

const Refusal kRefusals[] = {
    {"null source", true, imagingkit::StatusNullPointerError, [](CallArgs& a, const Operation&) { a.src = nullptr; }},
    {"null destination", false, imagingkit::StatusNullPointerError,
     [](CallArgs& a, const Operation&) { a.dst = nullptr; }},
    {"width 0", false, imagingkit::StatusSizeError, [](CallArgs& a, const Operation&) { a.size.width = 0; }},
    {"height 0", false, imagingkit::StatusSizeError, [](CallArgs& a, const Operation&) { a.size.height = 0; }},
    {"negative width", false, imagingkit::StatusSizeError, [](CallArgs& a, const Operation&) { a.size.width = -3; }},
    {"negative height", false, imagingkit::StatusSizeError,
     [](CallArgs& a, const Operation&) { a.size.height = -1; }},
    {"source step 0", true, imagingkit::StatusStepError, [](CallArgs& a, const Operation&) { a.srcStep = 0; }},
    {"negative source step", true, imagingkit::StatusStepError,
     [](CallArgs& a, const Operation&) { a.srcStep = -a.srcStep; }},
    {"source step shorter than a row", true, imagingkit::StatusStepError,
     [](CallArgs& a, const Operation& op) { a.srcStep = a.size.width * op.srcPixelBytes - 1; }},
    {"destination step 0", false, imagingkit::StatusStepError, [](CallArgs& a, const Operation&) { a.dstStep = 0; }},
    {"negative destination step", false, imagingkit::StatusStepError,
     [](CallArgs& a, const Operation&) { a.dstStep = -a.dstStep; }},
    {"destination step shorter than a row", false, imagingkit::StatusStepError,
     [](CallArgs& a, const Operation& op) {
       // A transposed destination row holds size.height pixels. With size 5 x 3 and TransposeRgb8
       // that row is 3 * 3 = 9 bytes and the spoiled step is 8, while CopyRgb8 gets 5 * 3 - 1 =
       // 14.
       const int rowPixels = op.transposes ? a.size.height : a.size.width;
       a.dstStep = rowPixels * op.dstPixelBytes - 1;
     }},
    {"source overlapping the destination", true, imagingkit::StatusBadArgumentError,
     [](CallArgs& a, const Operation&) { a.src = a.dst + 1; }},
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

class PixelOperationRefusal : public testing::TestWithParam<Operation> {};

TEST_P(PixelOperationRefusal, BadArgumentsAreRefusedAndNothingIsWritten) {
  const Operation& op = GetParam();
  const Size size{5, 3};
  // Transposes swap the destination sides, so 5 x 3 becomes 3 x 5, and the destination image fits
  // the unspoiled call.
  const Size dstSize = op.transposes ? Size{size.height, size.width} : size;
  std::mt19937 random(23);
  GuardedPixels src(size.width, size.height, op.srcPixelBytes);
  src.FillRandom(random);
  GuardedPixels dst(dstSize.width, dstSize.height, op.dstPixelBytes);
  dst.FillRandom(random);
  // The snapshots are taken once while src and dst are shared across all refusals, so a write by
  // any case also fails every later one.
  const auto srcBefore = src.AllBytes();
  const auto dstBefore = dst.AllBytes();

  for (const Refusal& refusal : kRefusals) {
    // In-place operations read only dst, so spoiling src would not reach them.
    if (refusal.touchesSource && op.inPlace) continue;
    SCOPED_TRACE(refusal.what);
    // Fresh arguments on each pass, so each refusal differs from a valid call in one field only.
    CallArgs args{src.Data(), src.Step(), dst.Data(), dst.Step(), size};
    refusal.spoil(args, op);

    EXPECT_EQ(op.call(args), refusal.expected);
    EXPECT_EQ(dst.AllBytes(), dstBefore);
    // The source is compared too, since the overlap case points src into dst.
    EXPECT_EQ(src.AllBytes(), srcBefore);
  }
}

// The same arguments unspoiled are accepted, so each refusal above is caused
// by the one argument it changes.
TEST_P(PixelOperationRefusal, UnspoiledArgumentsAreAccepted) {
  const Operation& op = GetParam();
  const Size size{5, 3};
  const Size dstSize = op.transposes ? Size{size.height, size.width} : size;
  GuardedPixels src(size.width, size.height, op.srcPixelBytes);
  // The images are left unfilled here; only the status and the guards are checked.
  GuardedPixels dst(dstSize.width, dstSize.height, op.dstPixelBytes);

  EXPECT_EQ(op.call({src.Data(), src.Step(), dst.Data(), dst.Step(), size}), imagingkit::StatusOk);
  EXPECT_TRUE(dst.GuardsIntact());
}

// Instance names come from op.name, so each instance is reported by its operation.
INSTANTIATE_TEST_SUITE_P(AllOperations, PixelOperationRefusal, testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
