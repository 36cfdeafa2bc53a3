/*
 * Turns an --input or --source text into the ordered list of a sequence's PNG files and reads
 * them. A text holding '%' is a printf-style pattern: its file name is split around the single %d
 * conversion, the folder is listed, and the names that the pattern formats exactly are ordered by
 * number, which must run without gaps. Any other text must name a folder, whose .png files are
 * taken in name order. readImageSequence then loads the files and requires every one to have the
 * first one's size.
 */
#include "HostApp/ImageSequence.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <system_error>

#include "HostApp/HostError.h"
#include "HostApp/PngIo.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

// A file-name pattern split around its one number conversion.
struct NamePattern {
  // prefix is the text before the conversion, suffix the text after it; zeroPad comes from a '0'
  // flag, and width is 0 when no width is given.
  std::string prefix;
  std::string suffix;
  bool zeroPad = false;
  int width = 0;
};

// '%%' stands for a literal percent. The conversion is '%', an optional '0', at most two width
// digits and then 'd'. For frame%04d.png this gives prefix "frame", zeroPad, width 4 and suffix
// ".png". A second conversion, any other letter, or a three-digit width (its third digit is not
// 'd') is refused.
NamePattern parseNamePattern(const std::string& name, const std::string& sequenceText) {
  NamePattern pattern;
  bool haveNumber = false;
  std::string* out = &pattern.prefix;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out->push_back(name[i]);
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      out->push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j < name.size() && name[j] == '0') {
      pattern.zeroPad = true;
      ++j;
    }
    const std::size_t digitsStart = j;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) &&
           j - digitsStart < 2)
      ++j;
    if (j > digitsStart) std::from_chars(name.data() + digitsStart, name.data() + j, pattern.width);
    if (j >= name.size() || name[j] != 'd' || haveNumber) {
      throw HostError("'" + sequenceText +
                      "': the file name must hold exactly one %d conversion (such as %04d)");
    }
    haveNumber = true;
    out = &pattern.suffix;
    // Skips past the 'd' so that scanning resumes in the suffix.
    i = j;
  }
  if (!haveNumber) throw HostError("'" + sequenceText + "': the file name holds no %d conversion");
  return pattern;
}

// The frame number that the pattern formats as `name`, if any.
bool matchName(const NamePattern& pattern, const std::string& name, int* number) {
  // The number between prefix and suffix must take at least one character.
  if (name.size() <= pattern.prefix.size() + pattern.suffix.size()) return false;
  if (name.compare(0, pattern.prefix.size(), pattern.prefix) != 0) return false;
  if (name.compare(name.size() - pattern.suffix.size(), pattern.suffix.size(), pattern.suffix) != 0)
    return false;
  const std::string middle = name.substr(
      pattern.prefix.size(), name.size() - pattern.prefix.size() - pattern.suffix.size());
  // Leading spaces are allowed because a width without '0' pads with spaces. The rest must be
  // digits only, and more than ten characters are refused before conversion.
  const std::size_t firstDigit = middle.find_first_not_of(' ');
  if (firstDigit == std::string::npos || middle.size() > 10) return false;
  if (!std::all_of(middle.begin() + static_cast<long>(firstDigit), middle.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  int value = 0;
  const auto [end, ec] =
      std::from_chars(middle.data() + firstDigit, middle.data() + middle.size(), value);
  if (ec != std::errc() || end != middle.data() + middle.size()) return false;
  // Only the exact spelling counts: "%04d" takes 0007 but not 07 or 7.
  char formatted[32];
  // Formats the value again with the pattern's own flag and width and compares: with %04d, 7
  // becomes "0007", so "07" and "00007" fail; with plain %d, "007" fails.
  std::snprintf(formatted, sizeof formatted, pattern.zeroPad ? "%0*d" : "%*d", pattern.width,
                value);
  if (middle != formatted) return false;
  *number = value;
  return true;
}

// The extension is compared case-insensitively, so ".PNG" also counts.
bool hasPngExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".png";
}

std::vector<fs::path> listPattern(const std::string& sequenceText) {
  const fs::path patternPath(sequenceText);
  const std::string namePart = patternPath.filename().string();
  // Only the file name is parsed as a pattern, so a '%' in the folder part is refused outright.
  if (patternPath.parent_path().string().find('%') != std::string::npos) {
    throw HostError("'" + sequenceText +
                    "': only the file name may hold the %d conversion, not the folder");
  }
  const NamePattern pattern = parseNamePattern(namePart, sequenceText);
  // A bare pattern such as %04d.png lists the current directory.
  const fs::path folder = patternPath.has_parent_path() ? patternPath.parent_path() : fs::path(".");
  std::error_code ec;
  // is_directory returns false on any error, so an unreadable folder is also reported as not
  // existing.
  if (!fs::is_directory(folder, ec))
    throw HostError("'" + sequenceText + "': folder '" + folder.string() + "' does not exist");

  std::map<int, fs::path> byNumber;
  fs::directory_iterator it(folder, ec);
  if (ec) throw HostError("cannot list folder '" + folder.string() + "': " + ec.message());
  for (const fs::directory_entry& entry : it) {
    int number = 0;
    if (!matchName(pattern, entry.path().filename().string(), &number)) continue;
    // Each number has only one spelling under the pattern, so at most one file name matches any
    // given number.
    byNumber.emplace(number, entry.path());
  }
  if (byNumber.empty()) throw HostError("'" + sequenceText + "': no file matches the pattern");
  std::vector<fs::path> files;
  // Counting up from the lowest number, which becomes frame 0: with files 3, 4 and 6, this throws
  // "frame number 5 is missing".
  int expected = byNumber.begin()->first;
  for (const auto& [number, file] : byNumber) {
    if (number != expected) {
      throw HostError("'" + sequenceText + "': frame number " + std::to_string(expected) +
                      " is missing (the sequence runs from " +
                      std::to_string(byNumber.begin()->first) + " to " +
                      std::to_string(byNumber.rbegin()->first) + ")");
    }
    files.push_back(file);
    ++expected;
  }
  return files;
}

// Not recursive. Entries whose type cannot be read are skipped without an error, like non-PNG
// files.
std::vector<fs::path> listFolder(const std::string& sequenceText) {
  std::error_code ec;
  fs::directory_iterator it(sequenceText, ec);
  if (ec) throw HostError("cannot list folder '" + sequenceText + "': " + ec.message());
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : it) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError) && hasPngExtension(entry.path()))
      files.push_back(entry.path());
  }
  if (files.empty()) throw HostError("folder '" + sequenceText + "' holds no .png files");
  // Sorts by the bytes of the name, not by number: "10.png" comes before "9.png" unless the names
  // are zero-padded.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

}  // namespace

// A '%' anywhere makes the text a pattern, even when it sits in a folder name, which listPattern
// then refuses.
std::vector<fs::path> listImageSequence(const std::string& sequenceText) {
  if (sequenceText.empty()) throw HostError("an empty input name was given");
  if (sequenceText.find('%') != std::string::npos) return listPattern(sequenceText);
  std::error_code ec;
  if (fs::is_directory(sequenceText, ec)) return listFolder(sequenceText);
  if (fs::exists(sequenceText, ec)) {
    throw HostError("'" + sequenceText +
                    "' is a file: give a folder of PNG files or a pattern such as frames/%04d.png");
  }
  throw HostError("'" + sequenceText + "' does not exist");
}

// Every file is decoded and kept in memory before returning; a size mismatch stops the reading at
// the first file that differs from the first one.
std::vector<RgbaImage> readImageSequence(const std::vector<fs::path>& files) {
  std::vector<RgbaImage> frames;
  frames.reserve(files.size());
  for (const fs::path& file : files) {
    RgbaImage frame = readPng(file);
    if (!frames.empty() && !frame.sameSize(frames.front())) {
      throw HostError("'" + file.string() + "' is " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + " but '" + files.front().string() + "' is " +
                      std::to_string(frames.front().width) + " x " +
                      std::to_string(frames.front().height) +
                      ": all frames of a layer must have one size");
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace drelix::host
