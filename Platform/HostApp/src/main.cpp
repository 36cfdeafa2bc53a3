#include <unistd.h>

#include <iostream>

#include "HostApp/CommandLine.h"

int main(int argc, char** argv) {
  return drelix::host::runCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
