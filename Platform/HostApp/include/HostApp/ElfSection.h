#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace drelix::host {

// Finds the section called `name` in the bytes of an ELF file (32 or 64 bit,
// little-endian) and returns a copy of its contents, or nothing when the file
// has no such section. Every offset and size read from the file is checked
// against the file's length; a file that is not ELF or whose headers point
// outside it is refused with a HostError saying what is wrong.
std::optional<std::vector<std::uint8_t>> findElfSection(const std::vector<std::uint8_t>& file,
                                                        std::string_view name);

}  // namespace drelix::host
