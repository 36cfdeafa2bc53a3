/*
 * Drives EntryPointFunc, the plug-in's single dispatch point, with every kind of command. It
 * checks which handler each command reaches, what idle commands leave alone and which records each
 * handled command needs. It also checks how an exception thrown inside the engine call turns into
 * a host error code. Render cases run against the fake engine, whose SetParameters hook is where
 * the exceptions are raised, and every render case also checks that no host suite stays acquired,
 * however the call ends.
 */
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "PluginFixture.h"

namespace {

class IdleCommand : public PluginTest, public ::testing::WithParamInterface<PF_Cmd> {};

TEST_P(IdleCommand, ReturnsZeroAndTouchesNothing) {
  // Filling the out record with 0xA5 bytes makes any field the dispatcher writes, even one set to
  // zero, show up in the byte compare below.
  std::memset(&host.out_data, 0xA5, sizeof host.out_data);
  PF_OutData before;
  std::memcpy(&before, &host.out_data, sizeof before);
  // Plug-in globals are set to odd values, so a handler resetting them would be seen.
  pluginId = 9;
  storedWidth = 7;

  EXPECT_EQ(EntryPointFunc(GetParam(), &host.in_data, &host.out_data, nullptr, nullptr),
            PF_Err_NONE);
  EXPECT_EQ(std::memcmp(&before, &host.out_data, sizeof before), 0);
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(fakeengine::Recorded().initPlugin.empty());
  EXPECT_TRUE(fakeengine::Recorded().setParameters.empty());
  EXPECT_EQ(fakeengine::Recorded().finalizePlugin, 0);
  EXPECT_EQ(pluginId, 9);
  EXPECT_EQ(storedWidth, 7);
}

// The values lie outside the handled set, the int extremes and negatives among them; each must
// fall through to a plain PF_Err_NONE.
INSTANTIATE_TEST_SUITE_P(Dispatch, IdleCommand,
                         ::testing::Values(2, PF_Cmd_GLOBAL_SETDOWN, 5, 6, 7, 8, 9, 10, 12, 13,
                                           1000, INT_MAX, -1, -11, INT_MIN));

TEST_F(PluginTest, IdleCommandNeedsNoRecords) {
  // An idle command reaches no handler, so its null records are never read; handled commands
  // refuse nulls, as the test below shows.
  EXPECT_EQ(EntryPointFunc(PF_Cmd_FRAME_SETUP, nullptr, nullptr, nullptr, nullptr), PF_Err_NONE);
}

// Each handled command is told apart by a side effect only its handler has: the about text, one
// engine start, the parameter count and the render's suite error.
TEST_F(PluginTest, RoutesEachHandledCommandToItsHandler) {
  EXPECT_EQ(EntryPointFunc(PF_Cmd_ABOUT, &host.in_data, &host.out_data, nullptr, nullptr), 0);
  EXPECT_STREQ(host.out_data.return_msg, "Tamsor Drelix FX v 1.0");

  EXPECT_EQ(EntryPointFunc(PF_Cmd_GLOBAL_SETUP, &host.in_data, &host.out_data, nullptr, nullptr), 0);
  EXPECT_EQ(fakeengine::Recorded().initPlugin.size(), 1u);

  EXPECT_EQ(EntryPointFunc(PF_Cmd_PARAMS_SETUP, &host.in_data, &host.out_data, nullptr, nullptr), 0);
  EXPECT_EQ(host.out_data.num_params, NUM_PARAMS);

  // Without a basic suite the render stops at once; its 516 shows the route.
  host.RemoveBasicSuite();
  EXPECT_EQ(EntryPointFunc(PF_Cmd_RENDER, &host.in_data, &host.out_data, nullptr, nullptr),
            PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(PluginTest, HandlersRefuseMissingRecords) {
  // Each handled command checks its in and out records before any use and answers
  // PF_Err_INTERNAL_STRUCT_DAMAGED.
  for (PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP, PF_Cmd_RENDER}) {
    EXPECT_EQ(EntryPointFunc(cmd, nullptr, nullptr, nullptr, nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED)
        << "command " << cmd;
  }
}

// Render with complete records, so the fake engine's hooks are reached.
struct RenderRecords {
  PF_ParamDef defs[NUM_PARAMS]{};
  PF_ParamDef* params[NUM_PARAMS]{};
  PF_Pixel pixels[4]{};
  PF_LayerDef output{};
  RenderRecords() {
    // Every params slot points at its own def, so the render may index any parameter.
    for (int i = 0; i < NUM_PARAMS; ++i) params[i] = &defs[i];
    defs[INPUT_LAYER].u.ld = PF_LayerDef{0, pixels, 8, 2, 2, {}, 0};
    // The output record is a copy of the input layer's record, so both cover the same four pixels.
    output = defs[INPUT_LAYER].u.ld;
  }
};

struct Escape {
  const char* name;
  std::function<void()> raise;
  PF_Err expected;
};

void PrintTo(const Escape& c, std::ostream* os) { *os << c.name; }

class EscapingException : public PluginTest, public ::testing::WithParamInterface<Escape> {};

TEST_P(EscapingException, BecomesAnErrorCodeAndSuitesAreReleased) {
  RenderRecords records;
  // The hook runs inside Filter_SetParameters, so the throw passes out through the engine call
  // into the render handler.
  fakeengine::Recorded().duringSetParameters = [this] {
    AEGP_SuiteHandler extra(&host.basic);  // holds a suite while the exception passes
    extra.MemorySuite1();
    GetParam().raise();
  };
  EXPECT_EQ(EntryPointFunc(PF_Cmd_RENDER, &host.in_data, &host.out_data, records.params,
                           &records.output),
            GetParam().expected);
  // Zero outstanding suites shows that both the handler held in the hook and the plug-in's own
  // suites were released while the exception unwound.
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

// The suite exception keeps its own code, bad_alloc becomes out of memory, and anything else, a
// thrown int included, becomes PF_Err_INTERNAL_STRUCT_DAMAGED.
INSTANTIATE_TEST_SUITE_P(
    Boundary, EscapingException,
    ::testing::Values(
        Escape{"SuiteError", [] { throw AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM); },
               PF_Err_BAD_CALLBACK_PARAM},
        Escape{"OutOfMemory", [] { throw std::bad_alloc(); }, PF_Err_OUT_OF_MEMORY},
        Escape{"AnythingElse", [] { throw std::runtime_error("x"); },
               PF_Err_INTERNAL_STRUCT_DAMAGED},
        Escape{"NotEvenAnException", [] { throw 42; }, PF_Err_INTERNAL_STRUCT_DAMAGED}),
    [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

TEST_F(PluginTest, MissingWorldTransformSuiteBecomes516) {
  RenderRecords records;
  records.output.width = 1;  // copy path
  // Without this suite the render answers PF_Err_BAD_CALLBACK_PARAM and still leaves nothing
  // acquired.
  host.missingSuites.insert(kPFWorldTransformSuite);
  EXPECT_EQ(EntryPointFunc(PF_Cmd_RENDER, &host.in_data, &host.out_data, records.params,
                           &records.output),
            PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

}  // namespace
