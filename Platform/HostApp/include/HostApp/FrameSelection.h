#pragma once

#include <string_view>
#include <vector>

namespace drelix::host {

// Parses a frame list such as "10-20,5,3" into frame indices in the order
// given. The list names frames by their numbers, firstNumber up to
// firstNumber + frameCount - 1; the result counts from 0 at firstNumber.
// Single frames and ranges (a range from a higher to a lower frame runs
// backwards); every frame must lie in the clip and appear once. An empty
// text selects every frame in order.
std::vector<int> parseFrameSelection(std::string_view text, int firstNumber, int frameCount);

}  // namespace drelix::host
