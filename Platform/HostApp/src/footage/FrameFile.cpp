#include "HostApp/FrameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of another kind";
}

void requireRegular(const std::filesystem::path& file, mode_t mode) {
  if (!S_ISREG(mode))
    throw HostError("'" + file.string() + "' is " + kindOf(mode) + ", not a regular file");
}

// The system's reason, read from errno before anything else may change it;
// generic_category is safe on the worker threads that read frames, unlike
// strerror.
[[noreturn]] void cannot(const char* what, const std::filesystem::path& file) {
  const int error = errno;
  const std::string message = std::string("cannot ") + what + " '" + file.string() +
                              "': " + std::generic_category().message(error);
  if (error == ENOMEM) throw OutOfMemoryError(message);
  throw HostError(message);
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void checkFrameFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) cannot("read", file);
  requireRegular(file, status.st_mode);
}

FilePtr openFrameFile(const std::filesystem::path& file) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer.
  FdCloser opened{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat status {};
  if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0) cannot("open", file);
  requireRegular(file, status.st_mode);
  // Reads of a regular file do not wait either way; stdio gets the file as
  // if opened plainly.
  const int flags = ::fcntl(opened.fd, F_GETFL);
  if (flags < 0 || ::fcntl(opened.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) cannot("open", file);
  FilePtr handle(::fdopen(opened.fd, "rb"));
  if (!handle) cannot("open", file);
  opened.fd = -1;  // the stream closes it now
  return handle;
}

}  // namespace drelix::host
