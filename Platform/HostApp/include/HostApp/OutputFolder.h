#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drelix::host {

// The folder that receives the rendered PNG sequence. Frames are written into
// a hidden staging folder beside the target (".<name>.drelix-partial-XXXXXX")
// and the staging folder is renamed to the target only by commit(), after the
// last frame is written. Until then the target is untouched; if the render
// fails, the destructor removes the staging folder and any parent folders it
// had to create.
//
// Refused when the folder is opened:
//  - the target exists and is not a folder;
//  - the target is a folder with anything in it, unless `replace` (--force);
//    the old folder is then replaced only at commit();
//  - the target is, or contains, one of `protectedPaths` (input frames, the
//    plug-in) or the current directory.
class OutputFolder {
 public:
  OutputFolder(const std::filesystem::path& target, bool replace,
               const std::vector<std::filesystem::path>& protectedPaths);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& staging() const { return staging_; }

  // Name of the frame's file inside a folder: 0000.png, 0001.png, ...
  static std::string frameFileName(int frameIndex);

  // Moves the staging folder into place of the target.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::vector<std::filesystem::path> createdParents_;  // deepest first
  bool committed_ = false;
};

}  // namespace drelix::host
