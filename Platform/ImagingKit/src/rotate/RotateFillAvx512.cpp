// The rotation's tile loops for the Avx512 level: eight pixels per vector.

// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the
// unused merge operand, which -Wmaybe-uninitialized reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>
#include <cstring>

#include "RotateFillVector.h"
#include "VectorAvx512.h"

namespace imagingkit::rotate {

namespace {

// Traits for MixTileVector at eight doubles per vector; the eight matching 32-bit integers sit in
// one 256-bit register, so integer lane k pairs with double lane k.
struct Avx512 : avx512::Doubles8 {
  using Ints = __m256i;

  static int Inside(Doubles value, Doubles low, Doubles high) {
    // The compare masks already hold one bit per lane, so their AND is the inside set; a NaN lane
    // fails both ordered compares and counts as outside.
    return _mm512_cmp_pd_mask(value, low, _CMP_GE_OQ) & _mm512_cmp_pd_mask(value, high, _CMP_LE_OQ);
  }
  static Doubles ToDoubles(Ints a) { return _mm512_cvtepi32_pd(a); }
  static Ints SetInts(int value) { return _mm256_set1_epi32(value); }
  static Ints ZeroInts() { return _mm256_setzero_si256(); }
  static Ints AddInts(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
  static Ints SubInts(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
  static Ints MulInts(Ints a, Ints b) { return _mm256_mullo_epi32(a, b); }
  static Ints AndInts(Ints a, Ints b) { return _mm256_and_si256(a, b); }
  static Ints OrInts(Ints a, Ints b) { return _mm256_or_si256(a, b); }
  // The count comes from a register, and a count above 31 clears every lane.
  static Ints ShiftRight(Ints a, int bits) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(bits)); }
  static Ints ShiftLeft(Ints a, int bits) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(bits)); }
  // Scale 1 makes the offsets byte offsets; each of the eight lanes reads 4 unaligned bytes.
  static Ints Gather(const int* base, Ints offsets) { return _mm256_i32gather_epi32(base, offsets, 1); }
  static void StoreInts(std::uint8_t* at, Ints a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), a); }
  static void StoreTight3(std::uint8_t* at, Ints packed) {
    // The byte shuffle works within each 128-bit half, so the pattern repeats per half, and each
    // half packs its four pixels into its own low 12 bytes with a 4-byte gap after them.
    const __m256i tight = _mm256_shuffle_epi8(
        packed, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                 12, 13, 14, -1, -1, -1, -1));
    const __m128i first = _mm256_castsi256_si128(tight);
    const __m128i second = _mm256_extracti128_si256(tight, 1);
    // The halves go back to back at 0 and 12, each as 8 then 4 bytes, closing the gap: exactly 24
    // bytes, eight 3-byte pixels, change.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), first);
    const int firstLast = _mm_extract_epi32(first, 2);
    std::memcpy(at + 8, &firstLast, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 12), second);
    const int secondLast = _mm_extract_epi32(second, 2);
    std::memcpy(at + 20, &secondLast, 4);
  }
};

}  // namespace

template <int Channels>
int MixTileAvx512(const TurnedArea& area, const Tile& tile) {
  return MixTileAt<Avx512, Avx512Loops, Channels>(area, tile);
}

// Gray pixels (1) go to the plain steps inside MixTileAt; 3 and 4 take the vector loop.
template int MixTileAvx512<1>(const TurnedArea&, const Tile&);
template int MixTileAvx512<3>(const TurnedArea&, const Tile&);
template int MixTileAvx512<4>(const TurnedArea&, const Tile&);

}  // namespace imagingkit::rotate
