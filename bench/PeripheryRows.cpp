#include "EffectRows.h"

namespace drelix::bench {

// The image operations' rows join once they are built.
void RegisterPeripheryRows() {}

}  // namespace drelix::bench
