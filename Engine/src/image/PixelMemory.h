// Zero-filled pixel buffers. Large buffers are mapped straight from the
// system so that freeing one gives its memory back at once: the heap would
// keep it, and a trail pass at 1080p frees hundreds of megabytes. Buffers of
// 2 MB and more start on a huge-page boundary and ask for huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drelix {

// A zero-filled buffer of at least one byte, 64-byte aligned; null when the
// memory cannot be had.
std::uint8_t* AllocateZeroedPixels(std::size_t bytes);

// Frees a buffer from AllocateZeroedPixels; null is ignored.
void FreePixels(std::uint8_t* pixels);

}  // namespace drelix
