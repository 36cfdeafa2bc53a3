// Turns the readable property table of a registration resource into a C++
// source file that places the resource's bytes in an ELF section named PIPL.
//
//   PiplGenerator <description> <output.cpp> <symbol>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostSdk/PiplFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Property {
  std::string key;   // four characters as written in the table
  Bytes data;        // unpadded data
  uint32_t length;   // value of the length field
  std::string line;  // the table line, echoed into the output
};

[[noreturn]] void Fail(int lineNumber, const std::string& message) {
  std::ostringstream text;
  text << "line " << lineNumber << ": " << message;
  throw std::runtime_error(text.str());
}

void AppendLE16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLE32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t FourCC(const std::string& code, int lineNumber) {
  if (code.size() != 4) Fail(lineNumber, "four-character code expected: '" + code + "'");
  return PF_FOURCC(code[0], code[1], code[2], code[3]);
}

long ParseInteger(const std::string& text, long minimum, long maximum, int lineNumber) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || value < minimum || value > maximum) {
    Fail(lineNumber, "integer out of range: '" + text + "'");
  }
  return static_cast<long>(value);
}

// Strings are padded here because their length field counts the padding.
Bytes PaddedString(Bytes bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  return bytes;
}

Property ParseProperty(const std::string& line, int lineNumber) {
  std::istringstream fields(line);
  Property property;
  std::string type;
  fields >> property.key >> type;
  FourCC(property.key, lineNumber);
  property.line = line;

  std::string rest;
  std::getline(fields, rest);
  const auto first = rest.find_first_not_of(" \t");
  rest = first == std::string::npos ? std::string() : rest.substr(first);
  std::istringstream values(rest);

  if (type == "fourcc") {
    AppendLE32(property.data, FourCC(rest, lineNumber));
  } else if (type == "pstring") {
    if (rest.empty() || rest.size() > 255) Fail(lineNumber, "Pascal string of 1 to 255 characters");
    Bytes bytes{static_cast<uint8_t>(rest.size())};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    property.data = PaddedString(bytes);
  } else if (type == "cstring") {
    if (rest.empty()) Fail(lineNumber, "empty C string");
    Bytes bytes(rest.begin(), rest.end());
    bytes.push_back(0);
    property.data = PaddedString(bytes);
  } else if (type == "int16" || type == "int16x2") {
    const int count = type == "int16" ? 1 : 2;
    for (int i = 0; i < count; ++i) {
      std::string value;
      if (!(values >> value)) Fail(lineNumber, type + " needs " + std::to_string(count) + " values");
      AppendLE16(property.data, static_cast<uint16_t>(ParseInteger(value, -32768, 65535, lineNumber)));
    }
  } else if (type == "int32") {
    std::string value;
    values >> value;
    AppendLE32(property.data,
               static_cast<uint32_t>(ParseInteger(value, INT32_MIN, UINT32_MAX, lineNumber)));
  } else {
    Fail(lineNumber, "unknown data type '" + type + "'");
  }
  property.length = static_cast<uint32_t>(property.data.size());
  return property;
}

std::vector<Property> ReadDescription(std::istream& in) {
  std::vector<Property> properties;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const auto last = line.find_last_not_of(" \t\r");
    properties.push_back(ParseProperty(line.substr(first, last - first + 1), lineNumber));
  }
  if (properties.empty()) throw std::runtime_error("no properties");
  return properties;
}

Bytes Encode(const std::vector<Property>& properties) {
  Bytes out;
  AppendLE16(out, PIPL_HEADER_VERSION);
  AppendLE32(out, 0);
  AppendLE32(out, static_cast<uint32_t>(properties.size()));
  for (const Property& property : properties) {
    AppendLE32(out, PIPL_VENDOR_8BIM);
    AppendLE32(out, FourCC(property.key, 0));
    AppendLE32(out, 0);
    AppendLE32(out, property.length);
    out.insert(out.end(), property.data.begin(), property.data.end());
    // A lone int16 is padded after the two bytes its length counts.
    for (std::size_t size = property.data.size(); size % 4 != 0; ++size) out.push_back(0);
  }
  return out;
}

void WriteSource(std::ostream& out, const std::vector<Property>& properties, const Bytes& bytes,
                 const std::string& symbol, const std::string& descriptionName) {
  out << "// Generated by PiplGenerator from " << descriptionName << ". Do not edit.\n//\n";
  for (const Property& property : properties) out << "//   " << property.line << "\n";
  out << "\n";
  out << "// The host reads the registration from this section of the plug-in file;\n"
         "// byte alignment keeps the section exactly the resource's size.\n";
  out << "__attribute__((section(\"" << PIPL_SECTION_NAME << "\"), used, aligned(1)))\n"
      << "static const unsigned char " << symbol << "[" << bytes.size() << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << std::setw(2)
        << std::setfill('0') << static_cast<unsigned>(bytes[i]) << std::dec << ",";
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: PiplGenerator <description> <output.cpp> <symbol>\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::vector<Property> properties = ReadDescription(in);
    const Bytes bytes = Encode(properties);

    std::string descriptionName = argv[1];
    descriptionName = descriptionName.substr(descriptionName.find_last_of('/') + 1);
    std::ostringstream source;
    WriteSource(source, properties, bytes, argv[3], descriptionName);

    std::ofstream out(argv[2], std::ios::trunc);
    out << source.str();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "PiplGenerator: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
