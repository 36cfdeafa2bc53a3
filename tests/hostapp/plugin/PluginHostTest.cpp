// The host driving small fake plug-ins, one per misbehaviour the host must catch.
#include <gtest/gtest.h>

#include <cstring>

#include "HostApp/EffectPlugin.h"
#include "HostApp/HostError.h"
#include "HostApp/PluginHost.h"
#include "TestSupport.h"

using namespace drelix::host;
using hostapp_test::refusal;

namespace {

// Three 5 x 4 pattern frames, each made with its own index, so the bytes of a render show which
// frame it used.
std::shared_ptr<const Layer> smallLayer() {
  std::vector<RgbaImage> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(hostapp_test::makePatternFrame(5, 4, i, 3));
  return std::make_shared<const Layer>("clip", std::move(frames), 3);
}

// Runs the commands up to and including a render of frame 1.
void renderOnce(const char* pluginFile, int outWidth = 5, int outHeight = 4) {
  // Builds a fresh host for each call and runs the full command sequence in order; each
  // misbehaving plug-in is expected to be refused at some step, and refusal turns that into the
  // message the parameterised test searches.
  const EffectPlugin plugin(pluginFile);
  PluginHost host(plugin, PF_APPL_ID_AFTER_EFFECTS, Timeline(3, 30, 1), smallLayer());
  host.about();
  host.globalSetup();
  host.paramsSetup();
  host.sequenceSetup();
  PixelWorld output(outWidth, outHeight, 5);
  // Frame 1 is the frame named in the expected message of the "throws" case.
  host.render(1, output);
  host.setdown();
}

TEST(PluginHost, DrivesAWellBehavedPlugin) {
  const EffectPlugin plugin(HOSTAPP_FAKE_OK);
  EXPECT_EQ(plugin.pipl().entryPoint, "FakeMain");
  const auto layer = smallLayer();
  PluginHost host(plugin, PF_APPL_ID_AFTER_EFFECTS, Timeline(3, 30, 1), layer);
  EXPECT_EQ(host.about(), "Fake effect 0");
  EXPECT_EQ(host.globalSetup(), "");
  EXPECT_EQ(versionText(host.pluginVersion()), "1.2.0 build 3");
  host.paramsSetup();
  EXPECT_EQ(host.effect().findParam("Gain"), 1);
  host.sequenceSetup();

  // Same size: a plain copy of the frame; another size: scaled.
  PixelWorld same(5, 4, 5);
  host.render(2, same);
  // When the output has the layer's size, the rendered world must equal frame 2 byte for byte.
  EXPECT_EQ(imageFromWorld(same).rgba, imageFromWorld(*layer->frame(2)).rgba);
  PixelWorld larger(10, 8, 5);
  host.render(0, larger);
  // Going from 5 x 4 to 10 x 8, each source pixel covers 2 x 2 output pixels, so output pixel 9,7
  // (byte offset 9 * 4 in row 7) must hold source pixel 4,3, the last pixel of frame 0.
  EXPECT_EQ(std::memcmp(larger.row(7) + 9 * 4, layer->frame(0)->row(3) + 4 * 4, 4), 0);
  host.setdown();
  // Every suite the plug-in acquired must have been released by the end of setdown.
  EXPECT_TRUE(host.suites().unreleasedSuites().empty());
}

// One refusal case: what names the test instance, plugin is the file that is loaded, and expected
// is a substring the refusal message must contain.
struct Misbehaviour {
  const char* what;
  const char* plugin;
  const char* expected;
};

// Lets googletest print a case by its name instead of by its raw bytes.
void PrintTo(const Misbehaviour& c, std::ostream* os) { *os << c.what; }

class MisbehavingPlugins : public testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehavingPlugins, AreRefusedWithReason) {
  const std::string message = refusal([] { renderOnce(GetParam().plugin); });
  // The full message is printed whenever the expected substring is missing.
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// The last two cases load files that are not plug-ins: a path that does not exist, and the engine
// library, which has no PIPL section; the name generator titles each instance after what.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisbehavingPlugins,
    testing::Values(
        Misbehaviour{"wrongKind", HOSTAPP_FAKE_WRONG_KIND, "not an effect"},
        Misbehaviour{"missingEntry", HOSTAPP_FAKE_MISSING_ENTRY,
                     "does not export its entry point 'NoSuchMain'"},
        Misbehaviour{"throws", HOSTAPP_FAKE_THROWS,
                     "exception escape from render of frame 1: fake failure"},
        Misbehaviour{"leavesCheckout", HOSTAPP_FAKE_LEAVES_CHECKOUT,
                     "left 1 parameters checked out"},
        Misbehaviour{"writesOutside", HOSTAPP_FAKE_WRITES_OUTSIDE, "wrote outside the pixels"},
        Misbehaviour{"failsRender", HOSTAPP_FAKE_FAILS, "error 42: fake render refused"},
        Misbehaviour{"noSuchFile", "/nonexistent/plugin.aex", "does not exist"},
        Misbehaviour{"noPipl", HOSTAPP_ENGINE_FILE, "no PIPL section"}),
    [](const testing::TestParamInfo<Misbehaviour>& info) { return std::string(info.param.what); });

}  // namespace
