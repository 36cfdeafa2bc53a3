/*
 * Registers the timing rows for the engine and measures its resident memory. Before timing
 * anything, each engine row compares the engine's output with the reference model on a small
 * frame. If any byte differs, the row reports FAIL instead of a time; otherwise it times renders
 * of a BenchLayer at 1080p or 2160p. Further rows time a plain memcpy of an ARGB frame and the
 * zoomed blend in its engine and literal forms. MeasureMemory reads the process's resident size
 * from /proc around a run of playback and a run of jumps.
 */
#include "EffectRows.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchFrames.h"
#include "BlendZoomed.h"
#include "EngineState.h"
#include "ReferenceCompositor.h"

namespace drelix::bench {

namespace {

using testing::HostFrame;

struct FrameSize {
  const char* name;
  int width;
  int height;
};
constexpr FrameSize k1080p{"1080p", 1920, 1080};
constexpr FrameSize k2160p{"2160p", 3840, 2160};

// Before a row is timed, the engine's output for the same kind of render
// is compared with the literal model on a small frame.
enum class RenderKind { Feedback, Trail, First };

bool MatchesLiteralPath(RenderKind kind, float intensity) {
  const int width = 61, height = 37;
  // Both layers are built with the same seeds, so engine and reference read identical sources,
  // while each host keeps its own call record.
  BenchLayer engineLayer(width, height, 5), referenceLayer(width, height, 5);
  testing::ReferenceEngine reference;
  FreshEngine();
  reference.InitPlugin();
  // Consecutive frames come first, then jumps forward and back. Feedback and Trail check the same
  // sequence, and First stops after frame 0.
  const int frames[] = {0, 1, 2, 9, 10, 4};
  for (const int frame : frames) {
    const HostFrame& in = engineLayer.frames[static_cast<std::size_t>(frame) % 5];
    Filter_SetParameters(width, height, 0, intensity, 0.5f, 30.0f * 65536, 18.0f * 65536);
    reference.SetParameters(width, height, intensity, 0.5f, 30.0f * 65536, 18.0f * 65536);
    HostFrame engineOut(width, height), referenceOut(width, height);
    engineLayer.current = referenceLayer.current = frame;
    testing::ProcessWith(engineLayer.host, in, engineOut, frame, 1 << 20);
    reference.ProcessFrame(in, referenceOut, referenceLayer.host, frame, 1 << 20);
    // Equality is checked byte for byte over the whole frame.
    if (engineOut.bytes != referenceOut.bytes) return false;
    if (kind == RenderKind::First) break;
  }
  return true;
}

// A row whose output differs from the literal path reports FAIL, not a time.
bool CheckedAgainstLiteralPath(benchmark::State& state, RenderKind kind, float intensity) {
  if (MatchesLiteralPath(kind, intensity)) return true;
  state.SkipWithError("FAIL: output differs from the literal path");
  return false;
}

// Times a copy of one frame's worth of four-byte pixels, as a reference for the per-frame rows.
void MemcpyArgb(benchmark::State& state, FrameSize size) {
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes, 0);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void FeedbackFrame(benchmark::State& state, FrameSize size, float intensity) {
  if (!CheckedAgainstLiteralPath(state, RenderKind::Feedback, intensity)) return;
  BenchLayer layer(size.width, size.height, 4);
  HostFrame out(size.width, size.height);
  FreshEngine();
  // Frame 0 is rendered untimed, so every timed render follows the frame just before it.
  RenderFrame(layer, out, 0, intensity);
  int frame = 1;
  for (auto _ : state) {
    RenderFrame(layer, out, frame++, intensity);
    benchmark::ClobberMemory();
  }
}

void TrailFrame(benchmark::State& state, FrameSize size, float intensity) {
  if (!CheckedAgainstLiteralPath(state, RenderKind::Trail, intensity)) return;
  BenchLayer layer(size.width, size.height, 4);
  HostFrame out(size.width, size.height);
  FreshEngine();
  RenderFrame(layer, out, 500, intensity);
  // A first render holds only the trail frames it needs; the first jump
  // after it allocates the rest, which every later jump reuses.
  RenderFrame(layer, out, 900, intensity);
  int frame = 1000;
  for (auto _ : state) {
    frame += 7;  // a jump every time
    RenderFrame(layer, out, frame, intensity);
    benchmark::ClobberMemory();
  }
  // This is read after the loop, so it reports the trail held after the last timed jump.
  state.counters["trail_frames"] = Engine().trailCount;
}

void FirstRender(benchmark::State& state, FrameSize size, float intensity) {
  if (!CheckedAgainstLiteralPath(state, RenderKind::First, intensity)) return;
  BenchLayer layer(size.width, size.height, 4);
  HostFrame out(size.width, size.height);
  for (auto _ : state) {
    // The reset is inside the timed loop, so each measured time includes restarting the engine.
    FreshEngine();
    RenderFrame(layer, out, 5, intensity);
    benchmark::ClobberMemory();
  }
}

testing::RefImage RandomRefImage(int width, int height, std::uint32_t seed) {
  testing::RefImage image = testing::RefImage::Black(width, height);
  // Each byte takes the top eight bits of a linear congruential state started from seed, so equal
  // seeds give equal images.
  std::uint32_t x = seed;
  for (auto& b : image.pixels) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return image;
}

std::unique_ptr<TIppiImage> ToEngineImage(const testing::RefImage& ref) {
  auto image = std::make_unique<TIppiImage>(Rgb8);
  image->Allocate(ref.width, ref.height);
  for (int r = 0; r < ref.height; ++r) {
    // Copied row by row, ref.width × 3 bytes each.
    std::memcpy(image->Row(r), ref.At(0, r), static_cast<std::size_t>(ref.width) * 3);
  }
  return image;
}

constexpr BlendValues kBlendValues{0.11151399f, 0.05f, 960.5f, 540.25f};

void BlendKernel(benchmark::State& state, BlendPrecision precision) {
  const auto target = ToEngineImage(RandomRefImage(1920, 1080, 1));
  const auto source = ToEngineImage(RandomRefImage(1920, 1080, 2));
  for (auto _ : state) {
    // The target is blended in place, so each iteration works on the previous iteration's result.
    BlendZoomed(*target, *source, 1920, 1080, kBlendValues, BlendOptions{precision, true});
    benchmark::ClobberMemory();
  }
}

void BlendLiteral(benchmark::State& state, bool singleProducts) {
  testing::RefImage target = RandomRefImage(1920, 1080, 1);
  const testing::RefImage source = RandomRefImage(1920, 1080, 2);
  for (auto _ : state) {
    testing::ReferenceBlendZoomed(target, source, 1920, 1080, kBlendValues.trailWeight,
                                  kBlendValues.zoomFactor, kBlendValues.zoomCenterX,
                                  kBlendValues.zoomCenterY, singleProducts, true);
    benchmark::ClobberMemory();
  }
}

// Args is deduced from both fn and the trailing arguments, so their types must match exactly:
// 0.8f, not 0.8. Arguments are captured by value, and rows are timed in milliseconds of wall-clock
// time.
template <typename... Args>
void Register(const std::string& name, void (*fn)(benchmark::State&, Args...), Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { fn(state, args...); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

long ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line such as "VmRSS:  2048 kB" gives 2048, since stol skips the spaces and stops at the
    // unit. A missing field gives 0.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return 0;
}

}  // namespace

void RegisterEffectRows() {
  for (const FrameSize size : {k1080p, k2160p}) {
    const std::string tag = std::string("/") + size.name;
    Register("memcpy ARGB frame" + tag, MemcpyArgb, size);
    Register("feedback frame, intensity 0.8" + tag, FeedbackFrame, size, 0.8f);
    Register("feedback frame, intensity 1" + tag, FeedbackFrame, size, 1.0f);
  }
  Register("trail frame, 46 trail frames/1080p", TrailFrame, k1080p, 0.8f);
  Register("trail frame, 100 trail frames/1080p", TrailFrame, k1080p, 1.0f);
  Register("first render, 46 trail frames/1080p", FirstRender, k1080p, 0.8f);
  Register("trail frame, 46 trail frames/2160p", TrailFrame, k2160p, 0.8f);
  Register("first render, 46 trail frames/2160p", FirstRender, k2160p, 0.8f);
  Register("BlendZoomed, double form/1080p", BlendKernel, BlendPrecision::Double);
  Register("BlendZoomed, single-products form/1080p", BlendKernel, BlendPrecision::SingleProducts);
  Register("literal blend, double form/1080p", BlendLiteral, false);
  Register("literal blend, single-products form/1080p", BlendLiteral, true);
}

MemoryRows MeasureMemory() {
  MemoryRows rows;
  Engine().ResetToLoaded();
  BenchLayer layer(1920, 1080, 4);
  HostFrame out(1920, 1080);
  // The baseline is taken after the bench frames exist and before Filter_InitPlugin, so the figure
  // counts engine start-up and 300 consecutive renders.
  const long baseline = ResidentKb("VmRSS:");
  Filter_InitPlugin(0);
  for (int frame = 0; frame < 300; ++frame) RenderFrame(layer, out, frame, 1.0f);
  rows.steadyPlaybackMb = static_cast<double>(ResidentKb("VmRSS:") - baseline) / 1024.0;

  // The peak of resident memory restarts from here.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long beforeJumps = ResidentKb("VmRSS:");
  // Twenty renders 13 frames apart, starting at 1000, so each one is a jump from the one before.
  for (int jump = 0; jump < 20; ++jump) RenderFrame(layer, out, 1000 + 13 * jump, 1.0f);
  // The two differences add up to the peak since the reset minus the baseline.
  rows.peakDuringJumpsMb =
      static_cast<double>(ResidentKb("VmHWM:") - beforeJumps + (beforeJumps - baseline)) / 1024.0;
  // The engine is reset again so later rows begin from the loaded state.
  Engine().ResetToLoaded();
  return rows;
}

}  // namespace drelix::bench
