// The built plug-in file, loaded as a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "FakeEffectHost.h"
#include "TamsorDrelixLite/Plugin.h"

namespace {

// Loads the built plug-in once for the whole suite and reaches it only through its exported entry
// point, as a host would.
class LoadedPlugin : public ::testing::Test {
 protected:
  // RTLD_NOW resolves every undefined symbol at load, so a missing engine symbol fails here.
  // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
  static void SetUpTestSuite() {
    library = dlopen(DRELIX_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // A missing export leaves entry null rather than failing the suite; SetUp then fails each test
    // on its own.
    entry = reinterpret_cast<PF_EntryPointFunc>(dlsym(library, "EntryPointFunc"));
  }
  // Kept loaded: the engine's process-wide state lives as long as the process.

  void SetUp() override { ASSERT_NE(entry, nullptr); }

  static void* library;
  static PF_EntryPointFunc entry;
  fakehost::FakeEffectHost host;
};

void* LoadedPlugin::library = nullptr;
PF_EntryPointFunc LoadedPlugin::entry = nullptr;

TEST_F(LoadedPlugin, ExportsOnlyItsEntryPoint) {
  for (const char* hidden : {"About", "GlobalSetup", "ParamsSetup", "Render", "GetSourceFrame",
                             "ReleaseSourceFrame", "GetFrameParameters", "AllocateLockedHandle",
                             "FreeLockedHandle", "pluginId", "AEFX_AcquireSuite"}) {
    // dlsym returns null for a name the file does not export, so each internal function and global
    // must stay hidden.
    EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
  }
}

TEST_F(LoadedPlugin, LoadingThePluginLoadsTheEngineBesideIt) {
  // RTLD_NOLOAD returns a handle only when the library is already in the process, which shows the
  // plug-in pulled it in. That handle adds a reference, hence the dlclose.
  void* engine = dlopen("libTamsorDrelixLiteLib.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(engine, nullptr) << "found through $ORIGIN";
  if (engine != nullptr) dlclose(engine);
}

TEST_F(LoadedPlugin, RendersThroughTheEngineAndTheHostsCopy) {
  ASSERT_EQ(entry(PF_Cmd_GLOBAL_SETUP, &host.in_data, &host.out_data, nullptr, nullptr), 0);
  EXPECT_EQ(host.out_data.my_version, 0x00180001u);
  ASSERT_EQ(entry(PF_Cmd_PARAMS_SETUP, &host.in_data, &host.out_data, nullptr, nullptr), 0);
  ASSERT_EQ(host.declared.size(), 4u);

  constexpr int kWidth = 8, kHeight = 6;
  PF_Pixel source[kWidth * kHeight];
  for (int i = 0; i < kWidth * kHeight; ++i) {
    source[i] = PF_Pixel{255, static_cast<A_u_char>(i * 5), static_cast<A_u_char>(i), 200};
  }
  PF_ParamDef defs[NUM_PARAMS]{};
  PF_ParamDef* params[NUM_PARAMS];
  for (int i = 0; i < NUM_PARAMS; ++i) params[i] = &defs[i];
  // Row bytes are width times four, one four-byte pixel per column. The source layer shares the
  // input's buffer.
  defs[INPUT_LAYER].u.ld = PF_LayerDef{0, source, kWidth * 4, kWidth, kHeight, {}, 0};
  defs[SOURCE_LAYER].u.ld = defs[INPUT_LAYER].u.ld;
  defs[INTENSITY_SLIDER].u.fs_d.value = static_cast<double>(0.8f);
  // These are fixed 16.16 values: 4 << 16 is 4.0 pixels and 3 << 16 is 3.0, the middle of the 8 by
  // 6 frame.
  defs[ZOOM_CENTER].u.td = PF_PointDef{4 << 16, 3 << 16, 1, 0, 0};
  // Earlier frames and parameters come from the same records.
  for (int i = 1; i < NUM_PARAMS; ++i) host.checkoutValues[i] = defs[i];

  PF_Pixel out[kWidth * kHeight];
  std::memset(out, 0, sizeof out);
  // Same size and stride as the input, so these renders take the engine path.
  PF_LayerDef output{0, out, kWidth * 4, kWidth, kHeight, {}, 0};
  host.in_data.time_step = 10;
  host.in_data.total_time = 1000;
  // With a step of 10 these are frames 0, 1, 2 and 5 out of 100, so one render skips frames.
  for (A_long time : {0, 10, 20, 50}) {
    host.in_data.current_time = time;
    ASSERT_EQ(entry(PF_Cmd_RENDER, &host.in_data, &host.out_data, params, &output), 0);
    for (const PF_Pixel& pixel : out) ASSERT_EQ(pixel.alpha, 255) << "at time " << time;
  }
  EXPECT_TRUE(host.checkedOut.empty()) << "every checkout was checked in";

  // An output of another size is the host's copy of the input.
  PF_Pixel small[4 * 4];
  std::memset(small, 0, sizeof small);
  // The 4 by 4 output no longer matches the 8 by 6 input. Its 16 row bytes fit four pixels.
  PF_LayerDef smallOutput{0, small, 4 * 4, 4, 4, {}, 0};
  ASSERT_EQ(entry(PF_Cmd_RENDER, &host.in_data, &host.out_data, params, &smallOutput), 0);
  // Row 1 of the copy starts with the first four pixels of source row 1, which begins at index
  // kWidth.
  EXPECT_EQ(std::memcmp(&small[4], &source[kWidth], 4 * sizeof(PF_Pixel)), 0);
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

}  // namespace
