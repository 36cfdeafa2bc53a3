// How much more memory this process can be given. Physical memory is not the
// answer: other processes hold some of it, a container's cgroup may allow far
// less, and the process's own address-space and data limits make allocations
// fail long before. Pages of a fresh buffer are only charged when touched, so
// a trail that does not fit is not refused by the allocator: the process is
// killed in the middle of the pass instead. The engine asks here first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace drelix {

// Each limit as it stands now; one that does not apply or cannot be read is
// absent.
struct MemoryFigures {
  std::optional<std::uint64_t> systemAvailable;        // MemAvailable
  std::optional<std::uint64_t> cgroupRemaining;        // tightest cgroup limit minus its usage
  std::optional<std::uint64_t> addressSpaceRemaining;  // address-space limit minus mapped size
  std::optional<std::uint64_t> dataRemaining;          // data limit minus data size
  std::optional<std::uint64_t> physical;               // all of RAM, when nothing else is known
};

// Where the figures are read from.
struct MemoryFigureSources {
  std::string procRoot = "/proc";
  std::string cgroupRoot = "/sys/fs/cgroup";
};

MemoryFigures ReadMemoryFigures(const MemoryFigureSources& sources = {});

// The most this process can still be given: the smallest figure that applies,
// or none when nothing is known.
std::optional<std::uint64_t> AvailableBytes(const MemoryFigures& figures);

// What a pass keeps free beyond its frames, for the host's own work and the
// engine's row buffers.
constexpr std::uint64_t kMemoryHeadroomBytes = 64ull << 20;

// Whether neededBytes more can be held with the headroom to spare. With no
// figure at all there is nothing to judge by, and the allocator decides.
bool FitsInMemory(std::uint64_t neededBytes, const MemoryFigures& figures);

}  // namespace drelix
