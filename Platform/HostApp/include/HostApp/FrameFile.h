#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

namespace drelix::host {

// Frames are read from regular files only, a symbolic link followed to one.
// Any other kind of file where a frame should be is refused by name: a named
// pipe, for one, would hold its reader until something writes into it.

// Refuses the file, without opening it, unless it is a regular file.
void checkFrameFile(const std::filesystem::path& file);

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file for reading, refusing it unless it is a regular file. The
// open never waits, even on a file that became a named pipe after it was
// checked. The system running short of memory is an OutOfMemoryError.
FilePtr openFrameFile(const std::filesystem::path& file);

}  // namespace drelix::host
