// Double-precision vector steps of the Avx2 level, shared by the traits
// types of its loops. Included only by files compiled for that level.
#pragma once

#include <immintrin.h>

namespace imagingkit::avx2 {

struct Doubles4 {
  static constexpr int kLanes = 4;
  using Doubles = __m256d;

  static Doubles Set(double value) { return _mm256_set1_pd(value); }
  static Doubles Load(const double* at) { return _mm256_loadu_pd(at); }
  static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  static Doubles Min(Doubles a, Doubles b) { return _mm256_min_pd(a, b); }
  static Doubles Max(Doubles a, Doubles b) { return _mm256_max_pd(a, b); }
  static Doubles Floor(Doubles a) { return _mm256_floor_pd(a); }
  static __m128i Truncate(Doubles a) { return _mm256_cvttpd_epi32(a); }
};

}  // namespace imagingkit::avx2
