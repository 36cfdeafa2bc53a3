#include "HostApp/TemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

std::string randomTag() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string tag(6, 'x');
  for (char& c : tag) c = kLetters[pick(generator)];
  return tag;
}

// Safe on worker threads, unlike strerror.
std::string reason(int error) { return std::generic_category().message(error); }

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool renameUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without that flag: a hard link also refuses a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& finalName) : finalName_(finalName) {
  // mkstemp would make the file 0600; an output file should be as readable
  // as any other file its owner creates.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = finalName;
    candidate += kMarker + randomTag();
    // Named before it exists: once the file is made, nothing that could
    // throw (and leave it behind) stands between it and the destructor.
    path_ = std::move(candidate);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    path_.clear();
    if (errno != EEXIST) {
      throw HostError("cannot write '" + finalName.string() + "': " + reason(errno));
    }
  }
  throw HostError("cannot write '" + finalName.string() + "': no free temporary name beside it");
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::commit(bool replace) {
  const std::string shown = "'" + finalName_.string() + "'";
  const int fd = fd_;
  fd_ = -1;
  // close() is where some file systems report a full disk.
  if (::close(fd) != 0) throw HostError("cannot write " + shown + ": " + reason(errno));
  if (replace) {
    if (::rename(path_.c_str(), finalName_.c_str()) != 0)
      throw HostError("cannot write " + shown + ": " + reason(errno));
  } else if (!renameUnlessTaken(path_, finalName_)) {
    const int error = errno;
    if (error == EEXIST) {
      throw HostError(shown +
                      " appeared while rendering and was left as it is; use --force to "
                      "overwrite it");
    }
    throw HostError("cannot write " + shown + ": " + reason(error));
  }
  path_.clear();
}

}  // namespace drelix::host
