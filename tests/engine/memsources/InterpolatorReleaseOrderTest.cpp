/*
 * Deletes one TInterpolator while release_recorder records, then checks the released addresses in
 * order: ownedArray, each array before its block from third down to first, and the object itself
 * last.
 */
#include <gtest/gtest.h>

#include "Interpolator.h"
#include "ReleaseRecorder.h"

namespace {

TEST(InterpolatorReleaseOrderTest, ReleasesLastDeclaredStorageFirstAndTheObjectLast) {
  TInterpolator* interpolator = new TInterpolator(4);
  // Taken before the delete, while the members can still be read.
  const void* expected[] = {
      interpolator->ownedArray.get(),  interpolator->thirdArray.data(),
      interpolator->thirdBlock.get(),  interpolator->secondArray.data(),
      interpolator->secondBlock.get(), interpolator->firstArray.data(),
      interpolator->firstBlock.get(),  interpolator,
  };

  release_recorder::Start();
  delete interpolator;
  release_recorder::Stop();

  ASSERT_EQ(release_recorder::Count(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(release_recorder::At(i), expected[i]) << "release " << i;
  }
}

}  // namespace
