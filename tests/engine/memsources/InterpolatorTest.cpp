/*
 * Checks that TInterpolator cannot be copied, that deleting it frees all storage for counts of
 * zero, one and a thousand and for the default constructor, and that deleting a derived object
 * through a TInterpolator pointer runs the derived destructor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Interpolator.h"

namespace {

// A copy would share the storage and free it twice.
static_assert(!std::is_copy_constructible_v<TInterpolator>);
static_assert(!std::is_copy_assignable_v<TInterpolator>);

// The sanitizer build reports whatever a deletion leaves behind.
TEST(InterpolatorTest, DeletionThroughItsPointerReleasesAllStorage) {
  for (std::size_t count : {0u, 1u, 1000u}) {
    TInterpolator* interpolator = new TInterpolator(count);
    // Even a count of 0 must leave thirdBlock non-null.
    ASSERT_NE(interpolator->thirdBlock, nullptr);
    ASSERT_EQ(interpolator->thirdArray.size(), count);
    delete interpolator;
  }
  delete new TInterpolator();
}

int derivedDestructions = 0;

struct DerivedInterpolator : TInterpolator {
  DerivedInterpolator() : TInterpolator(8), extra(64) {}
  ~DerivedInterpolator() override { ++derivedDestructions; }
  std::vector<float> extra;
};

TEST(InterpolatorTest, DeletionThroughTheClassPointerReachesADerivedDestructor) {
  derivedDestructions = 0;
  std::unique_ptr<TInterpolator> interpolator = std::make_unique<DerivedInterpolator>();
  // Deletes through the base-class pointer, so a count of one shows the destructor was dispatched
  // to the derived class.
  interpolator.reset();
  EXPECT_EQ(derivedDestructions, 1);
}

}  // namespace
