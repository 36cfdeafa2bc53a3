// A cap on the instruction sets the kit's pixel loops may choose, as a hook
// for tests and diagnosis: with the cap lowered, every operation takes the
// loops it would take on a processor that lacks the wider instructions, so
// the vector loops can be checked byte for byte against the plain ones on
// one machine. The cap is read once per call, at the point where each
// operation picks its loops; it only ever narrows that choice, and a level the
// processor does not run counts as the widest one it does.
//
// The default is the widest level the processor supports, which is what the
// kit ships with. The setting is process-wide; change it only while no kit
// call is running.
#pragma once

namespace imagingkit {

// Ordered: each level allows the loops of every level below it.
enum class SimdLevel : int {
  Plain = 0,   // the C++ loops only
  Ssse3 = 1,   // 16-byte byte shuffles (mirror of 3-byte pixels)
  Avx2 = 2,    // 256-bit loops
  Avx512 = 3,  // 512-bit loops (AVX-512 F, BW, DQ and VL; some loops want more)
};

// The widest level this processor supports.
SimdLevel WidestSupportedSimdLevel();

// Caps the loops of later calls at level, held to WidestSupportedSimdLevel().
void SetMaximumSimdLevel(SimdLevel level);

// The cap in force: WidestSupportedSimdLevel() until set.
SimdLevel MaximumSimdLevel();

// Whether loops of this level may be chosen. Each operation still checks the
// processor features its own loops need.
inline bool SimdLevelAllowed(SimdLevel level) {
  return static_cast<int>(level) <= static_cast<int>(MaximumSimdLevel());
}

}  // namespace imagingkit
