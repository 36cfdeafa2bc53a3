// A fresh fake host and engine, and the plug-in's process-wide state reset,
// for every test.
#ifndef DRELIX_TESTS_PLUGIN_FIXTURE_H
#define DRELIX_TESTS_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "FakeEffectHost.h"
#include "TamsorDrelixLite/Plugin.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeengine::Reset();
    pluginId = 0;
    storedWidth = 0;
    storedHeight = 0;
    storedRowBytes = 0;
  }
  void TearDown() override { fakeengine::Reset(); }

  fakehost::FakeEffectHost host;
};

#endif
