#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "HostApp/RgbaImage.h"

namespace hostapp_test {

// A fresh folder under the test temp folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments in `workingFolder`, no shell involved, and
// waits for it.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workingFolder);

// An opaque frame of a small moving pattern; differs from frame to frame.
drelix::host::RgbaImage makePatternFrame(int width, int height, int frame, int seed);

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file);
void writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Registration resource bytes, property by property.
class PiplBuilder {
 public:
  PiplBuilder& fourChar(const char* key, const char* code);
  PiplBuilder& pascal(const char* key, const std::string& text);
  PiplBuilder& cString(const char* key, const std::string& text);
  PiplBuilder& int32(const char* key, std::uint32_t value);
  PiplBuilder& raw(const char* key, const std::vector<std::uint8_t>& data,
                   std::int32_t lengthField);
  std::vector<std::uint8_t> bytes() const;

  // The effect's full resource of 12 properties.
  static std::vector<std::uint8_t> effectResource();

 private:
  struct Property {
    std::uint32_t key;
    std::vector<std::uint8_t> data;
    std::int32_t lengthField;
  };
  std::vector<Property> properties_;
};

// An ELF file holding a null section, a section-name table and one section
// of the given name and contents. Field offsets are exposed for tests that
// damage the file.
struct ElfImage {
  std::vector<std::uint8_t> bytes;
  std::size_t sectionTableOffset = 0;
  std::size_t sectionHeaderSize = 0;
  std::size_t payloadSectionIndex = 2;
};
ElfImage buildElf(bool is64, const std::string& sectionName,
                  const std::vector<std::uint8_t>& payload);

}  // namespace hostapp_test
