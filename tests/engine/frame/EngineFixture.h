// Puts the engine's process-wide state back to just after the library was
// loaded, so each test starts where a host starts.
#pragma once

#include <gtest/gtest.h>

#include "EngineState.h"

namespace drelix::testing {

class FreshEngine : public ::testing::Test {
 protected:
  void SetUp() override { Engine().ResetToLoaded(); }
  void TearDown() override { Engine().ResetToLoaded(); }
};

}  // namespace drelix::testing
