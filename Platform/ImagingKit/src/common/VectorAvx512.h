// Double-precision vector steps of the Avx512 level, shared by the traits
// types of its loops. Included only by files compiled for that level.
#pragma once

#include <immintrin.h>

namespace imagingkit::avx512 {

struct Doubles8 {
  static constexpr int kLanes = 8;
  using Doubles = __m512d;

  static Doubles Set(double value) { return _mm512_set1_pd(value); }
  static Doubles Load(const double* at) { return _mm512_loadu_pd(at); }
  static Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm512_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
  static Doubles Min(Doubles a, Doubles b) { return _mm512_min_pd(a, b); }
  static Doubles Max(Doubles a, Doubles b) { return _mm512_max_pd(a, b); }
  static Doubles Floor(Doubles a) { return _mm512_floor_pd(a); }
  static __m256i Truncate(Doubles a) { return _mm512_cvttpd_epi32(a); }
};

}  // namespace imagingkit::avx512
