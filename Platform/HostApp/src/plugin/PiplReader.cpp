/*
 * Reads the PIPL resource of an ELF plug-in file. readWholeFile loads the file under a size cap,
 * findElfSection extracts the PIPL section, and parsePipl walks its little-endian property list
 * into a PiplInfo. The kind and entry point are required; name, category, match name and version
 * are taken when present. Malformed input throws a HostError, which readPluginPipl rewords to name
 * the file. requireEffect then refuses any kind other than an effect.
 */
#include "HostApp/PiplReader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>

#include "HostApp/ElfSection.h"
#include "HostApp/HostError.h"
#include "HostSdk/PiplFormat.h"

namespace drelix::host {
namespace {

// A plug-in file larger than this is not read at all.
constexpr std::uintmax_t kMaxPluginFileBytes = 512u * 1024u * 1024u;

[[noreturn]] void malformed(const std::string& why) {
  throw HostError("malformed PIPL resource: " + why);
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Assembles four bytes least significant first; the caller must ensure at + 3 lies inside the
  // vector.
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t dataAsUint32(const PiplProperty& p) {
  if (p.data.size() != 4) malformed("property '" + fourCharText(p.key) + "' should hold 4 bytes");
  return le32(p.data, 0);
}

std::string pascalString(const PiplProperty& p) {
  // The first byte is the length: {3, 'a', 'b', 'c'} gives "abc", while {5, 'a'} is refused; bytes
  // after the string are ignored.
  if (p.data.empty() || p.data[0] + 1u > p.data.size()) {
    malformed("property '" + fourCharText(p.key) + "' holds a truncated Pascal string");
  }
  return std::string(p.data.begin() + 1, p.data.begin() + 1 + p.data[0]);
}

std::string cString(const PiplProperty& p) {
  std::size_t length = 0;
  while (length < p.data.size() && p.data[length] != 0) ++length;
  if (length == p.data.size())
    malformed("property '" + fourCharText(p.key) + "' holds an unterminated C string");
  return std::string(p.data.begin(), p.data.begin() + static_cast<std::ptrdiff_t>(length));
}

bool isSymbolName(const std::string& s) {
  // Accepts only C-identifier shapes: letters, digits and underscores, not starting with a digit.
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw HostError("cannot read plug-in '" + file.string() + "': " + ec.message());
  if (size > kMaxPluginFileBytes)
    throw HostError("plug-in '" + file.string() + "' is too large to be a plug-in");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // errno is cleared so the message cites only an error set while opening or reading.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    const int error = errno;
    throw HostError("cannot read plug-in '" + file.string() + "'" +
                    (error != 0 ? ": " + std::generic_category().message(error) : ""));
  }
  return bytes;
}

}  // namespace

const PiplProperty* PiplInfo::find(std::uint32_t key) const {
  for (const PiplProperty& p : properties) {
    // With duplicate keys, the first property wins.
    if (p.key == key) return &p;
  }
  return nullptr;
}

std::string fourCharText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<unsigned char>(code >> shift);
    // Bytes go most significant first and unprintable ones become \xNN, so 0x41420043 gives
    // "AB\x00C".
    if (std::isprint(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

PiplInfo parsePipl(const std::vector<std::uint8_t>& resource) {
  if (resource.size() < PIPL_HEADER_SIZE) malformed("shorter than its 10-byte header");
  const auto headerVersion = static_cast<std::int16_t>(resource[0] | resource[1] << 8);
  if (headerVersion != PIPL_HEADER_VERSION)
    malformed("unknown header version " + std::to_string(headerVersion));
  const auto count = static_cast<std::int32_t>(le32(resource, 6));
  // Every property takes at least its 16-byte header, which bounds a sane count.
  if (count < 0 || static_cast<std::size_t>(count) >
                       (resource.size() - PIPL_HEADER_SIZE) / PIPL_PROPERTY_HEADER_SIZE) {
    malformed("property count " + std::to_string(count) + " does not fit the resource");
  }

  PiplInfo info;
  std::size_t at = PIPL_HEADER_SIZE;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string which = "property " + std::to_string(i + 1);
    // The property header must fit in what is left before any of it is read.
    if (resource.size() - at < PIPL_PROPERTY_HEADER_SIZE) malformed(which + " is truncated");
    const std::uint32_t vendor = le32(resource, at);
    if (vendor != PIPL_VENDOR_8BIM)
      malformed(which + " has vendor '" + fourCharText(vendor) + "', not '8BIM'");
    PiplProperty p;
    p.key = le32(resource, at + 4);
    const auto length = static_cast<std::int32_t>(le32(resource, at + 12));
    at += PIPL_PROPERTY_HEADER_SIZE;
    // Data is padded to a multiple of 4: a length of 5 occupies 8 bytes, and the next property
    // starts after the padding.
    const std::size_t padded =
        (static_cast<std::size_t>(length) + 3) & ~static_cast<std::size_t>(3);
    // length < 0 is tested first, so a wrapped padded value never passes; requiring the padded
    // size to fit keeps the padding inside the resource too.
    if (length < 0 || padded > resource.size() - at) {
      malformed(which + " ('" + fourCharText(p.key) + "') has length " + std::to_string(length) +
                ", past the end of the resource");
    }
    p.data.assign(
        resource.begin() + static_cast<std::ptrdiff_t>(at),
        resource.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(length)));
    // at never passes resource.size(), because padded was checked against the room left.
    at += padded;
    info.properties.push_back(std::move(p));
  }

  const PiplProperty* kind = info.find(PIPL_KEY_KIND);
  if (kind == nullptr) malformed("no 'kind' property");
  info.kind = dataAsUint32(*kind);
  const PiplProperty* entry = info.find(PIPL_KEY_ENTRY_POINT);
  if (entry == nullptr) malformed("no 'wx86' property naming the entry point");
  info.entryPoint = cString(*entry);
  if (!isSymbolName(info.entryPoint))
    malformed("entry point name '" + info.entryPoint + "' is not a function name");
  if (const PiplProperty* p = info.find(PIPL_KEY_NAME)) info.name = pascalString(*p);
  if (const PiplProperty* p = info.find(PIPL_KEY_CATEGORY)) info.category = pascalString(*p);
  if (const PiplProperty* p = info.find(PIPL_KEY_MATCH_NAME)) info.matchName = pascalString(*p);
  if (const PiplProperty* p = info.find(PIPL_KEY_EFFECT_VERSION)) info.version = dataAsUint32(*p);
  return info;
}

PiplInfo readPluginPipl(const std::filesystem::path& pluginFile) {
  const std::vector<std::uint8_t> bytes = readWholeFile(pluginFile);
  try {
    const std::optional<std::vector<std::uint8_t>> section =
        findElfSection(bytes, PIPL_SECTION_NAME);
    if (!section) throw HostError("it has no PIPL section: not a plug-in");
    return parsePipl(*section);
  } catch (const HostError& e) {
    // Only HostError is reworded with the file name; other exceptions, such as std::bad_alloc,
    // pass through unchanged.
    throw HostError("cannot use plug-in '" + pluginFile.string() + "': " + e.what());
  }
}

void requireEffect(const PiplInfo& info, const std::filesystem::path& pluginFile) {
  // info.kind was read by parsePipl from the required 'kind' property.
  if (info.kind != PIPL_KIND_EFFECT) {
    throw HostError("cannot use plug-in '" + pluginFile.string() + "': its kind is '" +
                    fourCharText(info.kind) + "', not an effect ('eFKT')");
  }
}

}  // namespace drelix::host
