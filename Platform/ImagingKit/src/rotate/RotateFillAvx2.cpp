// The rotation's tile loops for the Avx2 level: four pixels per vector.
#include <cstdint>
#include <cstring>

#include "RotateFillVector.h"
#include "VectorAvx2.h"

namespace imagingkit::rotate {

namespace {

// Traits for MixTileVector at four doubles per vector; the four matching 32-bit integers sit in
// one 128-bit register, so integer lane k pairs with double lane k.
struct Avx2 : avx2::Doubles4 {
  using Ints = __m128i;

  static int Inside(Doubles value, Doubles low, Doubles high) {
    // Gives a 4-bit mask, bit k set when lane k lies within low..high inclusive; the ordered
    // compares make a NaN lane count as outside.
    return _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(value, low, _CMP_GE_OQ), _mm256_cmp_pd(value, high, _CMP_LE_OQ)));
  }
  static Doubles ToDoubles(Ints a) { return _mm256_cvtepi32_pd(a); }
  static Ints SetInts(int value) { return _mm_set1_epi32(value); }
  static Ints ZeroInts() { return _mm_setzero_si128(); }
  static Ints AddInts(Ints a, Ints b) { return _mm_add_epi32(a, b); }
  static Ints SubInts(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
  static Ints MulInts(Ints a, Ints b) { return _mm_mullo_epi32(a, b); }
  static Ints AndInts(Ints a, Ints b) { return _mm_and_si128(a, b); }
  static Ints OrInts(Ints a, Ints b) { return _mm_or_si128(a, b); }
  // The count comes from a register, and a count above 31 clears every lane.
  static Ints ShiftRight(Ints a, int bits) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(bits)); }
  static Ints ShiftLeft(Ints a, int bits) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(bits)); }
  // Scale 1 makes the offsets byte offsets; each lane reads 4 unaligned bytes.
  static Ints Gather(const int* base, Ints offsets) { return _mm_i32gather_epi32(base, offsets, 1); }
  static void StoreInts(std::uint8_t* at, Ints a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), a); }
  static void StoreTight3(std::uint8_t* at, Ints packed) {
    // The shuffle drops each lane's fourth byte, packing four 3-byte pixels into the low 12 bytes.
    const __m128i tight =
        _mm_shuffle_epi8(packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    // Written as 8 then 4 bytes, so exactly 12 bytes change and the bytes after the fourth pixel
    // stay as they were.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), tight);
    const int last = _mm_extract_epi32(tight, 2);
    std::memcpy(at + 8, &last, 4);
  }
};

}  // namespace

template <int Channels>
int MixTileAvx2(const TurnedArea& area, const Tile& tile) {
  return MixTileAt<Avx2, Avx2Loops, Channels>(area, tile);
}

// Gray pixels (1) go to the plain steps inside MixTileAt; 3 and 4 take the vector loop.
template int MixTileAvx2<1>(const TurnedArea&, const Tile&);
template int MixTileAvx2<3>(const TurnedArea&, const Tile&);
template int MixTileAvx2<4>(const TurnedArea&, const Tile&);

}  // namespace imagingkit::rotate
