// Frames written on the worker threads: a failure there names the frame and
// its cause, and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "HostApp/FrameWriter.h"
#include "HostApp/HostError.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace drelix::host;
using hostapp_test::TempFolder;

namespace {

TEST(FrameWriter, RunningOutOfMemoryNamesTheFrameAndLeavesNoTemporary) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  // A fresh process: no freed memory from earlier tests to serve the
  // encoder's buffers in place of new address space.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  EXPECT_EXIT(
      {
        WorkerPool pool(1);
        FrameWriter writer(pool, 1, false, PngSettings{});
        auto frame = std::make_unique<PixelWorld>(64, 64, 0);
        // Too little for the encoder's output buffer.
        hostapp_test::limitAddressSpace(64u << 10);
        writer.write(std::move(frame), folder / "0001.png");
        try {
          writer.finish();
        } catch (const HostError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::_Exit(fs::is_empty(folder.path()) ? 0 : 4);
        }
        std::_Exit(2);
      },
      testing::ExitedWithCode(0), "out of memory writing '.*/0001.png'");
#endif
}

}  // namespace
