#pragma once

#include <filesystem>

namespace drelix::host {

// A file written under a temporary name beside its final name
// ("0007.png.drelix-partial-XXXXXX", in the same folder so that the rename is
// atomic) and renamed into place by commit(): the final name shows either
// the old file or the whole new one, never a part. Created with the mode an
// ordinary new file gets (0666 less the umask). Removed again if never
// committed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& finalName);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Closes the file and renames it to its final name. Unless `replace`, a
  // file that appeared under the final name meanwhile is left as it is and
  // the commit refused. Errors name the final file and the system's reason.
  void commit(bool replace);

  // The suffix every temporary name carries before its random part.
  static constexpr const char* kMarker = ".drelix-partial-";

 private:
  std::filesystem::path finalName_;
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace drelix::host
