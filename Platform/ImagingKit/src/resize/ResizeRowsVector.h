// The resize's row mixing written once for every vector width, included only
// by the files of a vector level, each with its own traits type V:
//   V::kLanes              doubles per vector
//   V::Doubles             kLanes doubles
//   Set, Load, Add, Mul, Max, Min, Truncate (to 32-bit integers)
//   StoreBytes(out, a, b, c, d)  4 kLanes integers of 0..255 as bytes
//   StoreFloats(out, a)          kLanes doubles narrowed as IEEE does
#pragma once

#include <cstddef>
#include <cstdint>

namespace imagingkit::resize {

// Rounded to nearest and held to 0..255 as the plain store does: max
// returns its second operand for a NaN, as the plain store's !(value > 0).
template <class V>
auto RoundToInts(typename V::Doubles value) {
  value = V::Max(value, V::Set(0.0));
  value = V::Min(value, V::Set(255.0));
  return V::Truncate(V::Add(value, V::Set(0.5)));
}

// Byte sums start at the first product instead of at 0.0 + it: the two
// differ only in the sign of a zero, which the rounding to a byte drops.
// Taps is the count most rows read, spelled out; others take the loop.
template <class V, int Taps>
std::size_t MixByteRows(const double* const* rows, const double* weights, int count, std::size_t values,
                        std::uint8_t* out) {
  using D = typename V::Doubles;
  constexpr std::size_t kLanes = V::kLanes;
  const int taps = Taps > 0 ? Taps : count;
  std::size_t v = 0;
  for (; v + 4 * kLanes <= values; v += 4 * kLanes) {
    D w = V::Set(weights[0]);
    D a0 = V::Mul(w, V::Load(rows[0] + v));
    D a1 = V::Mul(w, V::Load(rows[0] + v + kLanes));
    D a2 = V::Mul(w, V::Load(rows[0] + v + 2 * kLanes));
    D a3 = V::Mul(w, V::Load(rows[0] + v + 3 * kLanes));
    for (int t = 1; t < taps; ++t) {
      w = V::Set(weights[t]);
      const double* row = rows[t] + v;
      a0 = V::Add(a0, V::Mul(w, V::Load(row)));
      a1 = V::Add(a1, V::Mul(w, V::Load(row + kLanes)));
      a2 = V::Add(a2, V::Mul(w, V::Load(row + 2 * kLanes)));
      a3 = V::Add(a3, V::Mul(w, V::Load(row + 3 * kLanes)));
    }
    V::StoreBytes(out + v, RoundToInts<V>(a0), RoundToInts<V>(a1), RoundToInts<V>(a2), RoundToInts<V>(a3));
  }
  return v;
}

// Floats keep the 0.0 + first product: the sign of a zero sum is stored.
template <class V>
std::size_t MixFloatRows(const double* const* rows, const double* weights, int count, std::size_t values,
                         std::uint8_t* out) {
  using D = typename V::Doubles;
  constexpr std::size_t kLanes = V::kLanes;
  std::size_t v = 0;
  for (; v + 2 * kLanes <= values; v += 2 * kLanes) {
    D a0 = V::Set(0.0);
    D a1 = V::Set(0.0);
    for (int t = 0; t < count; ++t) {
      const D w = V::Set(weights[t]);
      const double* row = rows[t] + v;
      a0 = V::Add(a0, V::Mul(w, V::Load(row)));
      a1 = V::Add(a1, V::Mul(w, V::Load(row + kLanes)));
    }
    V::StoreFloats(out + v * 4, a0);
    V::StoreFloats(out + (v + kLanes) * 4, a1);
  }
  return v;
}

template <class V, class Sample>
std::size_t MixRows(const double* const* rows, const double* weights, int count, std::size_t values,
                    std::uint8_t* out) {
  if constexpr (sizeof(Sample) == 1) {
    switch (count) {
      case 1: return MixByteRows<V, 1>(rows, weights, count, values, out);
      case 2: return MixByteRows<V, 2>(rows, weights, count, values, out);
      case 3: return MixByteRows<V, 3>(rows, weights, count, values, out);
      case 4: return MixByteRows<V, 4>(rows, weights, count, values, out);
      case 6: return MixByteRows<V, 6>(rows, weights, count, values, out);
      default: return MixByteRows<V, 0>(rows, weights, count, values, out);
    }
  } else {
    return MixFloatRows<V>(rows, weights, count, values, out);
  }
}

}  // namespace imagingkit::resize
