// Helpers for feeding mutated PNG data to a reader that insists on valid
// checksums: without them nearly every mutation would stop at the first CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drelix::fuzz {

// A copy of the data with the CRC of every complete chunk recomputed. Bytes
// that do not form a chunk are copied unchanged.
std::vector<std::uint8_t> WithChunkCrcsRepaired(const std::uint8_t* data, std::size_t size);

// True when the data starts with a PNG signature and an IHDR chunk declaring
// more than maxPixels pixels. A reader refuses any other first chunk before
// it allocates, so only this header can make it allocate much.
bool DeclaresMoreThan(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

}  // namespace drelix::fuzz
