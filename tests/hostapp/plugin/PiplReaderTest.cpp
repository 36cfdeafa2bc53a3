/*
 * Checks that PIPL resources are parsed and that named sections are found in ELF files. A builder
 * yields a reference effect resource, which must read back field by field, while every shorter
 * prefix of it must throw. Parameterised cases then damage one field at a time and expect a
 * message fragment from the text that refusal returns. ELF images are built in both classes with
 * the resource in a section named "PIPL"; truncations and damaged header fields must be refused.
 * The last tests read real files whose paths come from build macros.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "HostApp/ElfSection.h"
#include "HostApp/HostError.h"
#include "HostApp/PiplReader.h"
#include "HostSdk/PiplFormat.h"
#include "TestSupport.h"

using drelix::host::findElfSection;
using drelix::host::HostError;
using drelix::host::parsePipl;
using drelix::host::PiplInfo;
using hostapp_test::buildElf;
using hostapp_test::ElfImage;
using hostapp_test::PiplBuilder;
using hostapp_test::refusal;

namespace {

// The reference resource is 298 bytes and holds 12 properties, with eGLO at index 8 and aeFL last.
TEST(PiplResource, EffectResourceReadsBack) {
  const std::vector<std::uint8_t> bytes = PiplBuilder::effectResource();
  ASSERT_EQ(bytes.size(), 298u);
  const PiplInfo info = parsePipl(bytes);
  EXPECT_EQ(info.kind, PIPL_KIND_EFFECT);
  EXPECT_EQ(info.entryPoint, "EntryPointFunc");
  EXPECT_EQ(info.name, "TamsorDrelixLite");
  EXPECT_EQ(info.category, "Tamsor");
  EXPECT_EQ(info.matchName, "TamsorDrelixLite");
  ASSERT_TRUE(info.version.has_value());
  EXPECT_EQ(*info.version, 0x00180001u);
  ASSERT_EQ(info.properties.size(), 12u);
  // eINF's length counts 2 bytes though 4 are stored; the next property must still line up.
  const auto* flags = info.find(PIPL_KEY_INFO_FLAGS);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->data.size(), 2u);
  EXPECT_EQ(drelix::host::fourCharText(info.properties[8].key), "eGLO");
  EXPECT_EQ(drelix::host::fourCharText(info.properties.back().key), "aeFL");
}

// Every prefix shorter than the full resource, down to the empty one, must throw rather than read
// past its end.
TEST(PiplResource, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> bytes = PiplBuilder::effectResource();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
    EXPECT_THROW(parsePipl(cut), HostError) << "length " << length;
  }
}

// One malformed case: a label, a function that builds the bytes, and a fragment the message must
// contain.
struct MalformedCase {
  const char* what;
  std::function<std::vector<std::uint8_t>()> make;
  const char* expected;  // part of the message
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.what; }

class MalformedPipl : public testing::TestWithParam<MalformedCase> {};

// Each case's bytes are built fresh, then parsed. The text of the refusal must contain the
// expected fragment.
TEST_P(MalformedPipl, IsRefusedWithReason) {
  const std::vector<std::uint8_t> bytes = GetParam().make();
  EXPECT_NE(refusal([&] { parsePipl(bytes); }).find(GetParam().expected), std::string::npos);
}

// Overwrites the four bytes at offset 6, in host byte order, with the given count. The cases below
// treat that field as the property count: 13 claims one more property than the 12 stored.
std::vector<std::uint8_t> withCount(std::int32_t count) {
  std::vector<std::uint8_t> b = PiplBuilder::effectResource();
  std::memcpy(&b[6], &count, 4);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPipl,
    testing::Values(
        MalformedCase{"negative count", [] { return withCount(-1); }, "property count"},
        MalformedCase{"huge count", [] { return withCount(0x7fffffff); }, "property count"},
        MalformedCase{"count past the data", [] { return withCount(13); },
                      "property 13 is truncated"},
        MalformedCase{"wrong header version",
                      [] {
                        // Byte 0 is altered, which the case expects to be read as the header
                        // version.
                        auto b = PiplBuilder::effectResource();
                        b[0] = 2;
                        return b;
                      },
                      "header version"},
        MalformedCase{
            "negative length",
            [] {
              // The property's length is declared as -4, although 4 bytes follow.
              return PiplBuilder().fourChar("kind", "eFKT").raw("wx86", {'F', 0, 0, 0}, -4).bytes();
            },
            "length -4"},
        MalformedCase{"length past the end",
                      [] {
                        return PiplBuilder()
                            .fourChar("kind", "eFKT")
                            .raw("wx86", {'F', 0, 0, 0}, 400)
                            .bytes();
                      },
                      "past the end"},
        MalformedCase{"wrong vendor",
                      [] {
                        auto b = PiplBuilder::effectResource();
                        // Byte 10 is altered, which the case expects to be reported as the vendor.
                        b[10] = 'X';
                        return b;
                      },
                      "vendor"},
        MalformedCase{"no kind",
                      [] { return PiplBuilder().cString("wx86", "EntryPointFunc").bytes(); },
                      "'kind'"},
        MalformedCase{"no entry point",
                      [] { return PiplBuilder().fourChar("kind", "eFKT").bytes(); }, "'wx86'"},
        MalformedCase{"unterminated entry point",
                      [] {
                        return PiplBuilder()
                            .fourChar("kind", "eFKT")
                            .raw("wx86", {'E', 'n', 't', 'r'}, 4)
                            .bytes();
                      },
                      "unterminated"},
        MalformedCase{
            "entry point not a name",
            [] { return PiplBuilder().fourChar("kind", "eFKT").cString("wx86", "a b;").bytes(); },
            "not a function name"},
        MalformedCase{"Pascal string longer than its data",
                      [] {
                        return PiplBuilder()
                            .fourChar("kind", "eFKT")
                            .cString("wx86", "Main")
                            .raw("name", {200, 'a', 'b', 'c'}, 4)
                            .bytes();
                      },
                      "Pascal string"}),
    [](const testing::TestParamInfo<MalformedCase>& info) {
      // gtest names may hold only letters, digits and underscores, so every other character of the
      // label becomes '_'.
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A resource of kind AEGP still parses. requireEffect refuses it with a message naming both the
// kind found and eFKT.
TEST(PiplResource, OtherKindIsRefusedByName) {
  const PiplInfo info =
      parsePipl(PiplBuilder().fourChar("kind", "AEGP").cString("wx86", "Main").bytes());
  const std::string message = refusal([&] { drelix::host::requireEffect(info, "x.aex"); });
  EXPECT_NE(message.find("'AEGP'"), std::string::npos) << message;
  EXPECT_NE(message.find("eFKT"), std::string::npos) << message;
}

// The parameter chooses the ELF class: true builds a 64-bit image, false a 32-bit one.
class ElfSections : public testing::TestWithParam<bool> {};

// The section's bytes must equal the payload exactly. Names match whole, so neither "PIP" nor a
// section named "NOTPIPL" counts as "PIPL".
TEST_P(ElfSections, FindsTheNamedSection) {
  const std::vector<std::uint8_t> payload = PiplBuilder::effectResource();
  const ElfImage elf = buildElf(GetParam(), "PIPL", payload);
  const auto found = findElfSection(elf.bytes, "PIPL");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, payload);
  EXPECT_FALSE(findElfSection(elf.bytes, "PIP").has_value());
  EXPECT_FALSE(findElfSection(buildElf(GetParam(), "NOTPIPL", payload).bytes, "PIPL").has_value());
}

// Every prefix of the image must throw, not just fail to find the section.
TEST_P(ElfSections, EveryTruncationIsRefusedOrMissesTheSection) {
  const ElfImage elf = buildElf(GetParam(), "PIPL", PiplBuilder::effectResource());
  for (std::size_t length = 0; length < elf.bytes.size(); ++length) {
    const std::vector<std::uint8_t> cut(elf.bytes.begin(),
                                        elf.bytes.begin() + static_cast<long>(length));
    // The section table sits at the end: any cut loses part of it.
    EXPECT_THROW(findElfSection(cut, "PIPL"), HostError) << "length " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ElfSections, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Elf64" : "Elf32";
                         });

// Damages one field of the 64-bit image and expects a refusal naming the fault.
struct ElfDamage {
  // The damage applied to a fresh 64-bit image, and the fragment its refusal must contain.
  const char* what;
  std::function<void(ElfImage&)> damage;
  const char* expected;
};

void PrintTo(const ElfDamage& c, std::ostream* os) { *os << c.what; }

class DamagedElf : public testing::TestWithParam<ElfDamage> {};

// Copies the value's raw bytes at the offset in host byte order, matching the little-endian image
// the reader requires.
template <class T>
void put(ElfImage& elf, std::size_t offset, T value) {
  std::memcpy(elf.bytes.data() + offset, &value, sizeof value);
}

// Returns the file offset of a field in section header number index. The cases treat index 1 as
// the name table and index 2 as the PIPL section.
std::size_t sectionField(const ElfImage& elf, std::size_t index, std::size_t fieldOffset) {
  return elf.sectionTableOffset + index * elf.sectionHeaderSize + fieldOffset;
}

// Every case damages a 64-bit image.
TEST_P(DamagedElf, IsRefusedWithReason) {
  ElfImage elf = buildElf(true, "PIPL", PiplBuilder::effectResource());
  GetParam().damage(elf);
  const std::string message = refusal([&] { findElfSection(elf.bytes, "PIPL"); });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedElf,
    testing::Values(
        ElfDamage{"not ELF", [](ElfImage& e) { e.bytes[1] = 'X'; }, "not an ELF file"},
        ElfDamage{"big endian", [](ElfImage& e) { e.bytes[EI_DATA] = ELFDATA2MSB; },
                  "little-endian"},
        ElfDamage{"unknown class", [](ElfImage& e) { e.bytes[EI_CLASS] = 9; }, "unknown ELF class"},
        ElfDamage{"no section table",
                  [](ElfImage& e) { put<Elf64_Off>(e, offsetof(Elf64_Ehdr, e_shoff), 0); },
                  "no section table"},
        ElfDamage{"section table past the end",
                  [](ElfImage& e) {
                    // The section table offset is placed far beyond the file's size.
                    put<Elf64_Off>(e, offsetof(Elf64_Ehdr, e_shoff), 0xFFFFFFFFFFFF0000ull);
                  },
                  "outside the file"},
        ElfDamage{"too many sections",
                  [](ElfImage& e) { put<Elf64_Half>(e, offsetof(Elf64_Ehdr, e_shnum), 500); },
                  "outside the file"},
        ElfDamage{"small section headers",
                  [](ElfImage& e) { put<Elf64_Half>(e, offsetof(Elf64_Ehdr, e_shentsize), 8); },
                  "too small"},
        ElfDamage{"name table index out of range",
                  [](ElfImage& e) { put<Elf64_Half>(e, offsetof(Elf64_Ehdr, e_shstrndx), 3); },
                  "name table index"},
        ElfDamage{"name table past the end",
                  [](ElfImage& e) {
                    // A name table of 1 << 30 bytes runs past the end of the file.
                    put<Elf64_Xword>(e, sectionField(e, 1, offsetof(Elf64_Shdr, sh_size)),
                                     1u << 30);
                  },
                  "name table"},
        ElfDamage{"section name past the table",
                  [](ElfImage& e) {
                    // A name offset of 5000 lies beyond the built name table.
                    put<Elf64_Word>(e, sectionField(e, 2, offsetof(Elf64_Shdr, sh_name)), 5000);
                  },
                  "section name"},
        ElfDamage{"section data past the end",
                  [](ElfImage& e) {
                    // This offset plus the 298-byte size goes past 2^64. The refusal must still
                    // say "outside", not accept a wrapped sum.
                    put<Elf64_Off>(e, sectionField(e, 2, offsetof(Elf64_Shdr, sh_offset)),
                                   0xFFFFFFFFFFFFFF00ull);
                  },
                  "PIPL lies outside the file"},
        ElfDamage{"section size past the end",
                  [](ElfImage& e) {
                    // An all-ones size is past the end from any offset.
                    put<Elf64_Xword>(e, sectionField(e, 2, offsetof(Elf64_Shdr, sh_size)),
                                     0xFFFFFFFFFFFFFFFFull);
                  },
                  "PIPL lies outside the file"},
        ElfDamage{"section without data",
                  [](ElfImage& e) {
                    // SHT_NOBITS marks a section with no bytes in the file, so the reader must
                    // refuse it rather than return bytes.
                    put<Elf64_Word>(e, sectionField(e, 2, offsetof(Elf64_Shdr, sh_type)),
                                    SHT_NOBITS);
                  },
                  "holds no data"}),
    [](const testing::TestParamInfo<ElfDamage>& info) {
      // As above, the label is turned into a legal gtest name.
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The plug-in built with the tests must carry the same fields as the reference resource.
TEST(PluginFile, ReadsTheBuiltPlugin) {
  const PiplInfo info = drelix::host::readPluginPipl(HOSTAPP_PLUGIN_FILE);
  EXPECT_EQ(info.kind, PIPL_KIND_EFFECT);
  EXPECT_EQ(info.entryPoint, "EntryPointFunc");
  EXPECT_EQ(info.name, "TamsorDrelixLite");
  EXPECT_EQ(info.properties.size(), 12u);
}

// This ELF file reads without error, but its kind is AEGP, so requireEffect throws.
TEST(PluginFile, ReadsALinkedFileWithAnotherKind) {
  const PiplInfo info = drelix::host::readPluginPipl(HOSTAPP_FAKE_WRONG_KIND);
  EXPECT_EQ(drelix::host::fourCharText(info.kind), "AEGP");
  EXPECT_THROW(drelix::host::requireEffect(info, HOSTAPP_FAKE_WRONG_KIND), HostError);
}

// This file is valid ELF but has no PIPL section, and the message must say so.
TEST(PluginFile, RefusesAFileWithoutPipl) {
  const std::string message = refusal([] { drelix::host::readPluginPipl(HOSTAPP_ENGINE_FILE); });
  EXPECT_NE(message.find("no PIPL section"), std::string::npos) << message;
}

// A five-byte text file fails the ELF check before any section is looked for.
TEST(PluginFile, RefusesAFileThatIsNotElf) {
  hostapp_test::TempFolder folder;
  hostapp_test::writeFileBytes(folder / "text.aex", {'h', 'e', 'l', 'l', 'o'});
  const std::string message = refusal([&] { drelix::host::readPluginPipl(folder / "text.aex"); });
  EXPECT_NE(message.find("not an ELF file"), std::string::npos) << message;
}

}  // namespace
