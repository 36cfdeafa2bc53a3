/*
 * Finds a section by name in an ELF file held in memory and returns a copy of its bytes, or
 * nothing when no section has that name. findElfSection checks the identification bytes first.
 * SectionTable then reads the file header of either ELF class into one common form and resolves
 * the extended section count and name-table index. It bounds-checks the whole table once, so every
 * later header read by index stays inside the file. Each inconsistency throws a HostError through
 * malformed.
 */
#include "HostApp/ElfSection.h"

#include <elf.h>

#include <cstring>
#include <string>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

// The fields the lookup needs, read from either ELF class.
struct FileHeader {
  std::uint64_t sectionTableOffset;
  std::uint64_t sectionHeaderSize;
  std::uint64_t sectionCount;
  std::uint64_t nameTableIndex;
};

struct SectionHeader {
  std::uint32_t name;
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t link;
};

[[noreturn]] void malformed(const std::string& why) {
  throw HostError("malformed ELF file: " + why);
}

// True when [offset, offset + size) lies inside a file of `length` bytes.
bool fits(std::uint64_t offset, std::uint64_t size, std::size_t length) {
  // Tests size against the room left instead of computing offset + size, which could overflow:
  // offset 10, size 5 and length 12 fail because 5 exceeds 12 - 10.
  return offset <= length && size <= length - offset;
}

template <class T>
T readAt(const std::vector<std::uint8_t>& file, std::uint64_t offset) {
  T value;
  // memcpy reads at any offset regardless of alignment; the caller must already know that
  // sizeof(T) bytes lie inside the file.
  std::memcpy(&value, file.data() + offset, sizeof value);
  return value;
}

template <class Ehdr>
FileHeader readFileHeader(const std::vector<std::uint8_t>& file) {
  if (file.size() < sizeof(Ehdr)) malformed("the file header is truncated");
  const auto h = readAt<Ehdr>(file, 0);
  return {h.e_shoff, h.e_shentsize, h.e_shnum, h.e_shstrndx};
}

template <class Shdr>
SectionHeader readSectionHeader(const std::vector<std::uint8_t>& file, std::uint64_t offset) {
  const auto s = readAt<Shdr>(file, offset);
  return {s.sh_name, s.sh_type, s.sh_offset, s.sh_size, s.sh_link};
}

class SectionTable {
 public:
  SectionTable(const std::vector<std::uint8_t>& file, bool is64) : file_(file), is64_(is64) {
    header_ = is64 ? readFileHeader<Elf64_Ehdr>(file) : readFileHeader<Elf32_Ehdr>(file);
    // A declared header size below the struct size would make each readSectionHeader read past its
    // entry.
    const std::uint64_t minimum = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    if (header_.sectionTableOffset == 0) malformed("the file has no section table");
    if (header_.sectionHeaderSize < minimum) malformed("section headers are too small");
    // Section 0 carries the real count and name-table index when they do not fit the file header.
    if (!fits(header_.sectionTableOffset, header_.sectionHeaderSize, file.size())) {
      malformed("the section table lies outside the file");
    }
    // at(0) is readable here because the check above placed one header size at the table offset
    // inside the file.
    const SectionHeader first = at(0);
    count_ = header_.sectionCount != 0 ? header_.sectionCount : first.size;
    nameIndex_ = header_.nameTableIndex == SHN_XINDEX ? first.link : header_.nameTableIndex;
    // The room after the table offset divided by the header size is the most headers that fit, so
    // every at(i) with i below count_ stays inside the file.
    if (count_ == 0 ||
        count_ > (file.size() - header_.sectionTableOffset) / header_.sectionHeaderSize) {
      malformed("the section table lies outside the file");
    }
    // Index 0 is the undefined section, which cannot hold the names.
    if (nameIndex_ == SHN_UNDEF || nameIndex_ >= count_)
      malformed("the section name table index is invalid");
  }

  std::uint64_t count() const { return count_; }

  SectionHeader at(std::uint64_t index) const {
    // No bounds check here; the constructor's count check covers every index below count().
    const std::uint64_t offset = header_.sectionTableOffset + index * header_.sectionHeaderSize;
    return is64_ ? readSectionHeader<Elf64_Shdr>(file_, offset)
                 : readSectionHeader<Elf32_Shdr>(file_, offset);
  }

  std::uint64_t nameIndex() const { return nameIndex_; }

 private:
  const std::vector<std::uint8_t>& file_;
  bool is64_;
  FileHeader header_{};
  std::uint64_t count_ = 0;
  std::uint64_t nameIndex_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> findElfSection(const std::vector<std::uint8_t>& file,
                                                        std::string_view name) {
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
    throw HostError("not an ELF file");
  }
  const std::uint8_t elfClass = file[EI_CLASS];
  if (elfClass != ELFCLASS32 && elfClass != ELFCLASS64) malformed("unknown ELF class");
  // Fields are copied as they lie in memory, so only little-endian files are accepted.
  if (file[EI_DATA] != ELFDATA2LSB) throw HostError("not a little-endian ELF file");

  const SectionTable table(file, elfClass == ELFCLASS64);
  const SectionHeader names = table.at(table.nameIndex());
  // A SHT_NOBITS section takes no bytes in the file, so its offset cannot be read as names.
  if (names.type == SHT_NOBITS || !fits(names.offset, names.size, file.size())) {
    malformed("the section name table lies outside the file");
  }
  const char* nameTable = reinterpret_cast<const char*>(file.data() + names.offset);

  // Starts at 1 because section 0 is the null section, which has no name.
  for (std::uint64_t i = 1; i < table.count(); ++i) {
    const SectionHeader section = table.at(i);
    if (section.name >= names.size) malformed("a section name lies outside the name table");
    const std::size_t room = static_cast<std::size_t>(names.size - section.name);
    const char* sectionName = nameTable + section.name;
    const std::size_t length = strnlen(sectionName, room);
    // strnlen stops at the end of the name table, so a name running to that end with no NUL is
    // rejected instead of read past.
    if (length == room) malformed("a section name is not terminated");
    // The first section with a matching name is returned; later sections with the same name are
    // never examined.
    if (std::string_view(sectionName, length) != name) continue;

    if (section.type == SHT_NOBITS) malformed("section " + std::string(name) + " holds no data");
    if (!fits(section.offset, section.size, file.size())) {
      malformed("section " + std::string(name) + " lies outside the file");
    }
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(section.offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(section.size));
  }
  return std::nullopt;
}

}  // namespace drelix::host
