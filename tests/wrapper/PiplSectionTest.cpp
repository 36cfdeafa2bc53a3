/*
 * Reads the built plug-in file and finds its PIPL section through the 64-bit ELF section headers.
 * It then checks the section three ways: against a full expected image, by walking each property's
 * header and padded length to the end, and by reading two values that GlobalSetup and the exported
 * entry point must agree with. Keys are stored reversed in the file, so they are read as
 * little-endian words and printed most significant byte first.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TamsorDrelixLite/Plugin.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Finds a section by name through the ELF section headers.
bool ReadSection(const Bytes& file, const std::string& name, Bytes* contents) {
  // Only 64-bit ELF files are accepted. A file shorter than the header, or with another magic or
  // class, reads as having no section.
  if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
      file[EI_CLASS] != ELFCLASS64) {
    return false;
  }
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  // Each header offset is checked against the file size before it is copied, so a damaged table
  // returns false instead of reading past the buffer.
  auto sectionHeader = [&](size_t index, Elf64_Shdr* out) {
    const size_t offset = header.e_shoff + index * header.e_shentsize;
    if (header.e_shentsize < sizeof *out || offset + sizeof *out > file.size()) return false;
    std::memcpy(out, file.data() + offset, sizeof *out);
    return true;
  };
  Elf64_Shdr names;
  // e_shstrndx picks the section holding every section's name; each sh_name is an offset into it.
  if (!sectionHeader(header.e_shstrndx, &names)) return false;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!sectionHeader(i, &section) || section.sh_name >= names.sh_size) return false;
    const char* sectionName =
        reinterpret_cast<const char*>(file.data() + names.sh_offset + section.sh_name);
    if (name != sectionName) continue;
    if (section.sh_offset + section.sh_size > file.size()) return false;
    contents->assign(file.begin() + section.sh_offset,
                     file.begin() + section.sh_offset + section.sh_size);
    return true;
  }
  return false;
}

uint32_t LE32(const Bytes& bytes, size_t offset) {
  return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
         uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

// A key read as a little-endian value, written most significant byte first.
std::string KeyText(uint32_t key) {
  // For example, stored bytes 'd','n','i','k' read by LE32 put 'k' in the top byte, so the text is
  // "kind".
  return {static_cast<char>(key >> 24), static_cast<char>(key >> 16), static_cast<char>(key >> 8),
          static_cast<char>(key)};
}

class PiplSection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadSection(ReadFile(DRELIX_PLUGIN_FILE), "PIPL", &pipl))
        << "no PIPL section in " << DRELIX_PLUGIN_FILE;
  }
  Bytes pipl;
};

// Takes an explicit size because the literals contain NUL bytes.
Bytes Literal(const char* text, size_t size) { return Bytes(text, text + size); }

TEST_F(PiplSection, HoldsExactlyTheRegistrationBytes) {
  // Header, then each property: "MIB8", reversed key, 0, length, padded data.
  Bytes expected = Literal("\x01\x00" "\x00\x00\x00\x00" "\x0C\x00\x00\x00", 10);
  auto add = [&](const char* storedKey, uint32_t length, const char* data, size_t dataSize) {
    const Bytes head = Literal("MIB8", 4);
    expected.insert(expected.end(), head.begin(), head.end());
    expected.insert(expected.end(), storedKey, storedKey + 4);
    // Only the low byte of the length is written, which holds for lengths below 256.
    const unsigned char fields[8] = {0, 0, 0, 0, static_cast<unsigned char>(length), 0, 0, 0};
    expected.insert(expected.end(), fields, fields + 8);
    expected.insert(expected.end(), data, data + dataSize);
  };
  add("dnik", 4, "TKFe", 4);
  add("eman", 20, "\x10TamsorDrelixLite\0\0\0", 20);
  add("gtac", 8, "\x06Tamsor\0", 8);
  add("68xw", 16, "EntryPointFunc\0\0", 16);
  add("RVPe", 4, "\x02\x00\x00\x00", 4);
  add("RVSe", 4, "\x0C\x00\x0A\x00", 4);
  add("REVe", 4, "\x01\x00\x18\x00", 4);
  // Length 2 with four data bytes: the data is padded up to a multiple of four.
  add("FNIe", 2, "\x00\x00\x00\x00", 4);
  add("OLGe", 4, "\x00\x00\x00\x00", 4);
  add("2LGe", 4, "\x00\x00\x00\x00", 4);
  add("ANMe", 20, "\x10TamsorDrelixLite\0\0\0", 20);
  add("LFea", 4, "\x08\x00\x00\x00", 4);

  ASSERT_EQ(expected.size(), 298u);
  EXPECT_EQ(pipl, expected);
}

TEST_F(PiplSection, PropertiesWalkToTheEndWithTheirKeysInOrder) {
  ASSERT_EQ(pipl.size(), 298u);
  // The word at offset 6 is the property count, which matches the twelve properties walked below.
  ASSERT_EQ(LE32(pipl, 6), 12u);
  std::vector<std::string> keys;
  size_t offset = 10;
  for (int i = 0; i < 12; ++i) {
    ASSERT_LE(offset + 16, pipl.size());
    EXPECT_EQ(KeyText(LE32(pipl, offset)), "8BIM");
    keys.push_back(KeyText(LE32(pipl, offset + 4)));
    EXPECT_EQ(LE32(pipl, offset + 8), 0u);
    const uint32_t length = LE32(pipl, offset + 12);
    // For example, eINF has length 2, padded to 4, so the step is 20; name has length 20, so its
    // step is 36.
    offset += 16 + (length + 3) / 4 * 4;
  }
  EXPECT_EQ(offset, pipl.size());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "name", "catg", "wx86", "ePVR", "eSVR", "eVER",
                                            "eINF", "eGLO", "eGL2", "eMNA", "aeFL"}));
}

TEST_F(PiplSection, AgreesWithGlobalSetup) {
  // Offsets: the header, then kind 20, name 36, catg 24, wx86 32, ePVR 20, eSVR 20 bytes.
  EXPECT_EQ(LE32(pipl, 10 + 20 + 36 + 24 + 32 + 20 + 20 + 16), DRELIX_PLUGIN_VERSION);
  // The string stops at the first NUL inside the padded wx86 data.
  const std::string entry(reinterpret_cast<const char*>(pipl.data()) + 10 + 20 + 36 + 24 + 16);
  EXPECT_EQ(entry, "EntryPointFunc");
}

}  // namespace
