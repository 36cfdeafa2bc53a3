// A host whose callbacks call back into the engine (as one does when the
// source layer itself carries the effect): every nested call is refused and
// changes nothing, the outer frame comes out as it would have without it, and
// the engine takes the next frame.
#include <cerrno>
#include <string>

#include "EngineFixture.h"
#include "FakeFrameHost.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 5;
constexpr float kIntensity = 0.02f;  // a trail of 4 frames

enum class Nested { InitPlugin, LargerSetParameters, ProcessFrame, FinalizePlugin };
enum class Pass { InOrder, Trail };

struct ReentryCase {
  Nested nested;
  CallRecord::Kind during;
  Pass pass;
};

std::string Name(const ::testing::TestParamInfo<ReentryCase>& info) {
  static const char* const nested[] = {"InitPlugin", "LargerSetParameters", "ProcessFrame",
                                       "FinalizePlugin"};
  static const char* const during[] = {"GetSource", "Release", "GetParams"};
  return std::string(nested[static_cast<int>(info.param.nested)]) + "In" +
         during[info.param.during] +
         (info.param.pass == Pass::InOrder ? "OfInOrderFrame" : "OfTrailPass");
}

class Reentry : public FreshEngine, public ::testing::WithParamInterface<ReentryCase> {
 protected:
  void SetUp() override {
    FreshEngine::SetUp();
    source = HostFrame(kWidth, kHeight, 8);
    source.FillRandom(11);
    host.sourceFrame = [this](int) { return &source; };
    host.params = [](int) { return FrameParams{kIntensity, 0.4f, 2.0f * 65536, 1.0f * 65536}; };
  }

  // Frames 5 and 6 of a clip, the second in order (feedback) or not (trail).
  int RenderPair(HostFrame& out, Pass pass) {
    EXPECT_EQ(Frame(5, out), 0);
    return Frame(pass == Pass::InOrder ? 6 : 3, out);
  }

  int Frame(int frame, HostFrame& out) {
    if (Filter_SetParameters(kWidth, kHeight, 0, kIntensity, 0.4f, 2.0f * 65536, 1.0f * 65536) != 0)
      return -1;
    HostFrame in(kWidth, kHeight, 4);
    in.FillRandom(static_cast<std::uint32_t>(frame));
    return ProcessWith(host, in, out, frame, 100);
  }

  int CallNested(Nested nested) {
    switch (nested) {
      case Nested::InitPlugin: return Filter_InitPlugin(0);
      case Nested::LargerSetParameters:
        return Filter_SetParameters(kWidth * 40, kHeight * 40, 0, 1.0f, 0, 0, 0);
      case Nested::ProcessFrame: {
        HostFrame in(kWidth, kHeight), out(kWidth, kHeight);
        return ProcessWith(host, in, out, 7, 100);
      }
      case Nested::FinalizePlugin: return Filter_FinalizePlugin();
    }
    return 0;
  }

  HostFrame source;
  FakeFrameHost host;
};

TEST_P(Reentry, NestedCallIsRefusedAndChangesNothing) {
  const ReentryCase c = GetParam();

  // The same frames without the nested call.
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  HostFrame expected(kWidth, kHeight);
  ASSERT_EQ(RenderPair(expected, c.pass), 0);

  Engine().ResetToLoaded();
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  HostFrame out(kWidth, kHeight);
  ASSERT_EQ(Frame(5, out), 0);
  int nestedCalls = 0;
  std::vector<int> nestedResults;
  std::vector<int> nestedErrors;
  host.duringCallback = [&](const CallRecord& call) {
    if (call.kind != c.during || nestedCalls++ > 0) return;
    errno = 0;
    nestedResults.push_back(CallNested(c.nested));
    nestedErrors.push_back(errno);
  };
  host.calls.clear();
  const int outer = Frame(c.pass == Pass::InOrder ? 6 : 3, out);
  host.duringCallback = nullptr;

  ASSERT_EQ(nestedResults.size(), 1u) << "the callback was not called";
  EXPECT_EQ(nestedResults[0], -1);
  EXPECT_EQ(nestedErrors[0], EBUSY);
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(out.bytes, expected.bytes);
  EXPECT_EQ(host.outstandingFrames, 0);

  // The engine goes on: the next frame is accepted.
  EXPECT_EQ(Frame(c.pass == Pass::InOrder ? 7 : 4, out), 0);
}

std::vector<ReentryCase> AllCases() {
  std::vector<ReentryCase> cases;
  for (const Nested nested : {Nested::InitPlugin, Nested::LargerSetParameters,
                              Nested::ProcessFrame, Nested::FinalizePlugin}) {
    // An in-order frame asks for its source frame but for no parameters.
    for (const CallRecord::Kind during : {CallRecord::GetSource, CallRecord::Release})
      cases.push_back({nested, during, Pass::InOrder});
    for (const CallRecord::Kind during :
         {CallRecord::GetSource, CallRecord::Release, CallRecord::GetParams})
      cases.push_back({nested, during, Pass::Trail});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCallInEveryCallback, Reentry, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace drelix::testing
