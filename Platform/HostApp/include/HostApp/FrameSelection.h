#pragma once

#include <string_view>
#include <vector>

namespace drelix::host {

// Parses a frame list such as "10-20,5,3" into frame indices in the order
// given: single frames and ranges (a range from a higher to a lower frame
// runs backwards). Every frame must lie in 0..frameCount-1 and appear once.
// An empty text selects every frame in order.
std::vector<int> parseFrameSelection(std::string_view text, int frameCount);

}  // namespace drelix::host
