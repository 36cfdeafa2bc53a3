/*
 * Turns the -o name into an output folder and a FrameNamePattern. A name without %d is a folder,
 * and gets a zero-padded pattern wide enough for the largest frame number. check() refuses, before
 * rendering, outputs that would land on an input, on a folder, or on existing frames without
 * overwrite. createFolder() records the folders it had to make so removeCreatedFoldersIfEmpty()
 * can take them away again.
 */
#include "HostApp/OutputTarget.h"

#include <algorithm>
#include <system_error>

#include "HostApp/HostError.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

// Resolves symlinks in the parts that exist. If that fails it falls back to a purely lexical
// absolute path, so comparisons still get a normalised path.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p).lexically_normal() : r;
}

// For example, a largest frame of 250 gives "%04d.png" and 123456 gives "%06d.png". A negative
// largest counts as 0.
std::string folderPattern(long long largestFrameNumber) {
  const int digits = static_cast<int>(std::to_string(std::max(0LL, largestFrameNumber)).size());
  return "%0" + std::to_string(std::max(4, digits)) + "d.png";
}

// "%%" is a literal percent, so "a%%b" has no conversion. Any other '%', even at the end, counts
// as one and is judged by FrameNamePattern.
bool hasConversion(const std::string& outputName) {
  for (std::size_t i = 0; i < outputName.size(); ++i) {
    if (outputName[i] != '%') continue;
    if (i + 1 < outputName.size() && outputName[i + 1] == '%') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

fs::path folderOf(const std::string& outputName) {
  if (outputName.empty()) throw HostError("the output name is empty");
  if (!hasConversion(outputName)) return fs::path(outputName);
  const fs::path path(outputName);
  if (path.parent_path().string().find('%') != std::string::npos) {
    throw HostError("-o '" + outputName + "': only the file name may hold the %d conversion");
  }
  // For example, "frames_%04d.png" has no folder part and is written to ".".
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::string patternOf(const std::string& outputName, long long largestFrameNumber) {
  return hasConversion(outputName) ? fs::path(outputName).filename().string()
                                   : folderPattern(largestFrameNumber);
}

}  // namespace

OutputTarget::OutputTarget(const std::string& outputName, long long largestFrameNumber)
    : shown_(outputName),
      folder_(folderOf(outputName)),
      pattern_(patternOf(outputName, largestFrameNumber), outputName) {}

fs::path OutputTarget::fileFor(long long number) const {
  return folder_ / pattern_.format(static_cast<int>(number));
}

void OutputTarget::check(const std::vector<long long>& numbers, bool overwrite,
                         const std::vector<fs::path>& inputFiles,
                         const std::vector<fs::path>& inputFolders) const {
  std::error_code ec;
  // symlink_status makes a dangling link count as existing, and status() follows it, so such a
  // link is refused as not a folder.
  if (fs::exists(fs::symlink_status(folder_, ec)) && !fs::is_directory(fs::status(folder_, ec)))
    throw HostError("output folder '" + folder_.string() + "' exists and is not a folder");

  const fs::path folder = resolved(folder_);
  for (const fs::path& input : inputFolders) {
    // Compares resolved paths, so "out" and "./out/" are seen as the same folder.
    if (resolved(input) == folder) {
      throw HostError("output folder '" + folder_.string() + "' is the input folder '" +
                      input.string() +
                      "': the rendered frames would join its frames; choose "
                      "another output");
    }
  }
  std::vector<fs::path> protectedFiles;
  for (const fs::path& input : inputFiles) protectedFiles.push_back(resolved(input));
  // Sorted so that each output file is looked up by binary_search.
  std::sort(protectedFiles.begin(), protectedFiles.end());

  std::vector<fs::path> existing;
  for (const long long number : numbers) {
    const fs::path file = fileFor(number);
    if (std::binary_search(protectedFiles.begin(), protectedFiles.end(), resolved(file))) {
      throw HostError("output '" + shown_ + "' would overwrite the input '" + file.string() +
                      "'; choose another output");
    }
    // An existing link at the target name counts as an existing frame even if it dangles.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) continue;
    if (fs::is_directory(status)) {
      throw HostError("'" + file.string() + "' is a folder; a frame cannot be written there");
    }
    existing.push_back(file);
  }
  if (!existing.empty() && !overwrite) {
    std::string message = "'" + existing.front().string() + "'";
    // For example: "'out/0001.png' and 2 more frames of this render already exist".
    if (existing.size() > 1)
      message += " and " + std::to_string(existing.size() - 1) + " more frames of this render";
    throw HostError(message + " already exist" + (existing.size() > 1 ? "" : "s") +
                    "; use --force to overwrite the frames this render writes");
  }
}

void OutputTarget::createFolder() {
  std::error_code ec;
  std::vector<fs::path> missing;
  // Walks up from the folder until the first path that exists, collecting the missing ones
  // innermost first. For example, for a/b/c where only a exists, this collects a/b/c, then a/b. An
  // empty last component from a trailing separator is skipped.
  for (fs::path p = fs::absolute(folder_, ec).lexically_normal(); !p.empty(); p = p.parent_path()) {
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) continue;
    if (fs::exists(fs::symlink_status(p, ec))) break;
    missing.push_back(p);
    // The root is its own parent, so the walk stops there.
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder_, ec);
  if (ec) throw HostError("cannot create folder '" + folder_.string() + "': " + ec.message());
  created_ = missing;
}

void OutputTarget::removeCreatedFoldersIfEmpty() const {
  std::error_code ignored;
  // Innermost first, so each parent is already empty by the time it is tried.
  for (const fs::path& p : created_) fs::remove(p, ignored);  // refused while anything is in it
}

}  // namespace drelix::host
