#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostApp/FrameNamePattern.h"

namespace drelix::host {

// Where rendered frames go, from -o: a folder, whose frames are named
// %04d.png (wider when the largest frame number needs more digits), or a
// pattern such as "trail/%04d.png". Each frame's file carries the frame's
// number; nothing but those files is ever written.
class OutputTarget {
 public:
  OutputTarget(const std::string& outputName, long long largestFrameNumber);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path fileFor(long long number) const;

  // Refusals made before anything is written:
  //  - the folder exists and is not a folder;
  //  - an output file would be one of `inputFiles` (input frames, the
  //    plug-in), or the folder is one whose .png files are an input
  //    (`inputFolders`), which the new files would join;
  //  - without `overwrite`, any of the frames' files exists;
  //  - with it, one of them is a folder.
  void check(const std::vector<long long>& numbers, bool overwrite,
             const std::vector<std::filesystem::path>& inputFiles,
             const std::vector<std::filesystem::path>& inputFolders) const;

  // Creates the folder and any missing parents (with the umask's modes).
  void createFolder();
  // Removes the folders createFolder() made, as long as they are empty.
  void removeCreatedFoldersIfEmpty() const;

 private:
  std::string shown_;
  std::filesystem::path folder_;
  FrameNamePattern pattern_;
  std::vector<std::filesystem::path> created_;  // deepest first
};

}  // namespace drelix::host
