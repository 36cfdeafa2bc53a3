#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "HostApp/CommandLine.h"

int main(int argc, char** argv) {
  // A log whose reader has gone (a pipe into `head`) must not end the render:
  // writes to it fail with EPIPE and are dropped, and the frames carry on.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file-size limit (ulimit -f): it fails with
  // EFBIG, and the render stops with a message and removes its temporary
  // file, instead of being killed half-way through a frame.
  std::signal(SIGXFSZ, SIG_IGN);
  // A standard stream that was closed is opened on /dev/null; otherwise the
  // first file opened takes its number and the log lands in that file.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
        open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0) {
      return 1;
    }
  }
  // Frames are buffers of megabytes, made and freed for every frame. Served
  // from the heap and kept there for the next frame, they are not mapped
  // afresh (and faulted in page by page) each time.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for every thread: with a heap per worker thread each kept its
  // own freed frames, and 60 frames of 2160p peaked at 830 MB instead of 580.
  mallopt(M_ARENA_MAX, 1);
  return drelix::host::runCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
