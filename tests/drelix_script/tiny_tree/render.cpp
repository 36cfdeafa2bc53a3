/*
 * Prints "tiny render:" and then its arguments on one line, and exits with 0.
 */
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("tiny render:");
  for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\n");
  return 0;
}
