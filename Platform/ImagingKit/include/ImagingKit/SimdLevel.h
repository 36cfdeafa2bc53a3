// The one answer to which vector instructions this processor runs. Each level
// is one fixed set of processor features, the same for every operation of the
// kit and for the engine's kernels; a loop written for a level uses no
// feature outside its set.
//
//   Plain   no vector instructions beyond the x86-64 baseline
//   Ssse3   SSSE3 (16-byte byte shuffles)
//   Avx2    Ssse3 + SSE4.1, SSE4.2, AVX, AVX2 and FMA
//   Avx512  Avx2 + AVX-512 F, BW, DQ and VL
//
// A cap narrows the level for later calls, for tests and diagnosis: with the
// cap lowered every operation takes the loops it would take on a processor
// of that level, so the vector loops can be checked against the plain ones on
// one machine. It only ever narrows the choice, and a level the processor
// does not run counts as the widest one it does. The setting is process-wide;
// change it only while no call that reads it is running.
#pragma once

namespace imagingkit {

// Ordered: each level holds every feature of the levels below it.
enum class SimdLevel : int {
  Plain = 0,
  Ssse3 = 1,
  Avx2 = 2,
  Avx512 = 3,
};

// The widest level this processor runs, looked up once.
SimdLevel WidestSupportedSimdLevel();

// Caps the loops of later calls at level, held to WidestSupportedSimdLevel().
void SetMaximumSimdLevel(SimdLevel level);

// The cap in force: WidestSupportedSimdLevel() until set.
SimdLevel MaximumSimdLevel();

// Whether loops of this level may be chosen now.
inline bool SimdLevelAllowed(SimdLevel level) {
  return static_cast<int>(level) <= static_cast<int>(MaximumSimdLevel());
}

}  // namespace imagingkit
