/*
 * Turns the input text into the ordered list of PNG frame files plus the number of the first
 * frame. A text holding '%' is a pattern: the files in its folder that match must number without
 * gaps, and each must be a regular file. A folder gives every regular .png file in it, sorted by
 * naturalLess; the first number comes from the names' trailing digits if those run without gaps,
 * and is 0 otherwise. A single file is refused with a hint. Directories are read with opendir and
 * readdir rather than the filesystem library.
 */
#include "HostApp/ImageSequence.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "HostApp/FrameFile.h"
#include "HostApp/FrameNamePattern.h"
#include "HostApp/HostError.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool hasPngExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".png";
}

[[noreturn]] void cannotList(const std::string& folder, int error) {
  throw HostError("cannot list folder '" + folder + "': " + std::generic_category().message(error));
}

// Calls `take` with the name of every entry of the folder but "." and "..".
// Read with the system's calls: the library's directory iterator allocates
// inside functions that may not throw, so memory running out there aborts.
template <class Take>
void forEachName(const std::string& folder, Take take) {
  // closedir is the deleter, so the folder is closed on every way out, including a throw from
  // take.
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) cannotList(folder, errno);
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") take(name);
    errno = 0;
  }
  if (errno != 0) cannotList(folder, errno);
}

ImageSequence listPattern(const std::string& sequenceText) {
  const fs::path patternPath(sequenceText);
  if (patternPath.parent_path().string().find('%') != std::string::npos) {
    throw HostError("'" + sequenceText +
                    "': only the file name may hold the %d conversion, not the folder");
  }
  const FrameNamePattern pattern(patternPath.filename().string(), sequenceText);
  // A bare pattern such as "%04d.png" has no folder part and is read in the current folder.
  const fs::path folder = patternPath.has_parent_path() ? patternPath.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw HostError("'" + sequenceText + "': folder '" + folder.string() + "' does not exist");

  std::map<int, fs::path> byNumber;
  forEachName(folder.string(), [&](const std::string& name) {
    // emplace keeps the first path found for a number; a later file with the same number is
    // dropped.
    if (const auto number = pattern.match(name)) byNumber.emplace(*number, folder / name);
  });
  if (byNumber.empty()) throw HostError("'" + sequenceText + "': no file matches the pattern");
  ImageSequence sequence;
  sequence.firstNumber = byNumber.begin()->first;
  // With int, ++expected after a file numbered INT_MAX would overflow.
  long long expected = sequence.firstNumber;  // passes the largest int after the last file
  for (const auto& [number, file] : byNumber) {
    // Example: files numbered 3, 4 and 6 fail at 6 with "frame number 5 is missing (the sequence
    // runs from 3 to 6)".
    if (number != expected) {
      throw HostError("'" + sequenceText + "': frame number " + std::to_string(expected) +
                      " is missing (the sequence runs from " +
                      std::to_string(byNumber.begin()->first) + " to " +
                      std::to_string(byNumber.rbegin()->first) + ")");
    }
    checkFrameFile(file);
    sequence.files.push_back(file);
    ++expected;
  }
  return sequence;
}

// The number that ends a file's stem ("shot_0101" gives 101), if any.
std::optional<int> trailingNumber(const fs::path& file) {
  const std::string stem = file.stem().string();
  std::size_t start = stem.size();
  while (start > 0 && isDigit(stem[start - 1])) --start;
  int value = 0;
  const auto [end, ec] = std::from_chars(stem.data() + start, stem.data() + stem.size(), value);
  // No trailing digits leaves start at the stem's size; a digit run too large for int makes
  // from_chars report out of range. Both give no number.
  if (start == stem.size() || ec != std::errc() || end != stem.data() + stem.size())
    return std::nullopt;
  return value;
}

// Frames keep the numbers their names end in when those run without gaps.
int folderFirstNumber(const std::vector<fs::path>& files) {
  const std::optional<int> first = trailingNumber(files.front());
  // Refuses a first number so close to INT_MAX that the later numbers, first + i, would overflow.
  if (!first || *first > std::numeric_limits<int>::max() - static_cast<int>(files.size())) return 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::optional<int> number = trailingNumber(files[i]);
    // One unnumbered file or one gap makes the folder start at 0.
    if (!number || *number != *first + static_cast<int>(i)) return 0;
  }
  return *first;
}

ImageSequence listFolder(const std::string& sequenceText) {
  ImageSequence sequence;
  sequence.isFolder = true;
  forEachName(sequenceText, [&](const std::string& name) {
    const fs::path file = fs::path(sequenceText) / name;
    std::error_code typeError;
    // Any error while checking the type counts as not a regular file, so that entry is skipped.
    if (hasPngExtension(file) && fs::is_regular_file(file, typeError))
      sequence.files.push_back(file);
  });
  if (sequence.files.empty()) throw HostError("folder '" + sequenceText + "' holds no .png files");
  // Natural order puts "f2.png" before "f10.png", which a plain string comparison would reverse.
  std::sort(sequence.files.begin(), sequence.files.end(), [](const fs::path& a, const fs::path& b) {
    return naturalLess(a.filename().string(), b.filename().string());
  });
  sequence.firstNumber = folderFirstNumber(sequence.files);
  return sequence;
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Compare digit runs by value: skip leading zeros, then longer is larger.
      std::size_t ai = i;
      std::size_t bj = j;
      while (ai < a.size() && a[ai] == '0') ++ai;
      while (bj < b.size() && b[bj] == '0') ++bj;
      std::size_t ae = ai;
      std::size_t be = bj;
      while (ae < a.size() && isDigit(a[ae])) ++ae;
      while (be < b.size() && isDigit(b[be])) ++be;
      // After leading zeros, a longer digit run is the larger number: "007" against "10" compares
      // lengths 1 and 2, so 7 < 10.
      if (ae - ai != be - bj) return ae - ai < be - bj;
      const int order = a.compare(ai, ae - ai, b, bj, be - bj);
      if (order != 0) return order < 0;
      i = ae;
      j = be;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // When one name runs out first, the one with less left comes first.
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Keeps a strict ordering for names that are equal by value: "01" and "1" fall back to string
  // order, so "01" comes first.
  return a < b;  // equal by value ("01" and "1"): any fixed order
}

ImageSequence listImageSequence(const std::string& sequenceText) {
  if (sequenceText.empty()) throw HostError("an empty input name was given");
  if (sequenceText.find('%') != std::string::npos) return listPattern(sequenceText);
  std::error_code ec;
  // An error while checking counts as not a folder, and the checks below decide the message.
  if (fs::is_directory(sequenceText, ec)) return listFolder(sequenceText);
  if (fs::exists(sequenceText, ec)) {
    throw HostError("'" + sequenceText +
                    "' is a file: give a folder of PNG files or a pattern such as frames/%04d.png");
  }
  throw HostError("'" + sequenceText + "' does not exist");
}

}  // namespace drelix::host
