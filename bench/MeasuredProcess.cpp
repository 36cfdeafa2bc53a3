/*
 * Spawns a program, waits for that one child with wait4 to get its wall time and peak resident
 * size, and reports every failure (spawn, wait, nonzero exit, signal) through the error string of
 * the ProcessMeasure it returns.
 */
#include "MeasuredProcess.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace drelix::bench {

ProcessMeasure RunMeasured(const std::vector<std::string>& argv) {
  ProcessMeasure result;
  std::vector<char*> args;
  // The pointers borrow argv's strings, which live until the function returns; the trailing null
  // ends the list that posix_spawnp reads.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (spawned != 0) {
    result.error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  rusage usage{};
  // wait4 rather than getrusage(RUSAGE_CHILDREN): the peak is this child's
  // alone, not the largest of every child this process has had.
  pid_t waited;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  const auto end = std::chrono::steady_clock::now();
  if (waited < 0) {
    result.error = "cannot wait for " + argv[0] + ": " + std::strerror(errno);
    return result;
  }
  result.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  // For example, 524288 kB becomes 512.0 MB.
  result.peakResidentMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    result.error = argv[0] + " exited with " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    result.error = argv[0] + " was killed by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

}  // namespace drelix::bench
