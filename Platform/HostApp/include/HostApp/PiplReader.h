#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace drelix::host {

// One property of a registration resource: key as a four-character code
// (first character in the most significant byte) and its data bytes, without
// the padding that follows them.
struct PiplProperty {
  std::uint32_t key = 0;
  std::vector<std::uint8_t> data;
};

// What the host takes from a plug-in's registration resource.
struct PiplInfo {
  std::vector<PiplProperty> properties;  // in resource order
  std::uint32_t kind = 0;
  std::string entryPoint;  // wx86
  std::string name;        // empty when absent
  std::string category;
  std::string matchName;
  std::optional<std::uint32_t> version;  // eVER

  const PiplProperty* find(std::uint32_t key) const;
};

// "kind" for 'kind'; non-printable bytes as \xNN.
std::string fourCharText(std::uint32_t code);

// Parses the resource bytes. Refuses, with a HostError saying why, a resource
// that is truncated, whose counts or lengths point outside it, whose
// properties are not 8BIM properties, or that lacks the kind or the entry
// point name. The kind is not checked here: see requireEffect().
PiplInfo parsePipl(const std::vector<std::uint8_t>& resource);

// Reads the plug-in file, finds its PIPL section and parses it.
PiplInfo readPluginPipl(const std::filesystem::path& pluginFile);

// Refuses a plug-in whose kind is not an effect (eFKT).
void requireEffect(const PiplInfo& info, const std::filesystem::path& pluginFile);

}  // namespace drelix::host
