#include <malloc.h>
#include <unistd.h>

#include <iostream>

#include "HostApp/CommandLine.h"

int main(int argc, char** argv) {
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
