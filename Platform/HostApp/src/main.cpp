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
  return drelix::host::runCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
