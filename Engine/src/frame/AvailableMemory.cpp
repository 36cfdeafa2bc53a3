/*
 * Gathers every limit on how much more memory the process may take and judges a request against
 * the tightest. ReadMemoryFigures reads MemAvailable and MemTotal, the cgroup v2 and v1 memory
 * files of every level from the process's cgroup up to the mount root, and the soft address-space
 * and data limits against the sizes in statm; a source that cannot be read leaves its figure
 * absent. AvailableBytes takes the smallest figure present, and FitsInMemory keeps
 * kMemoryHeadroomBytes of it free.
 */
#include "AvailableMemory.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace drelix {

namespace {

// A cgroup v1 limit this large means none: the kernel writes the largest
// page multiple of a signed 64-bit value.
constexpr std::uint64_t kUnlimitedFrom = 1ull << 62;

// A file that cannot be opened, such as a cgroup file missing at some level, gives no text rather
// than an error.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Takes only the leading unsigned number, so text such as "max" or an empty file gives none, and a
// trailing newline is ignored.
std::optional<std::uint64_t> ParseCount(const std::string& text) {
  std::istringstream in(text);
  std::uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ReadCount(const std::string& path) {
  const auto text = ReadFile(path);
  return text ? ParseCount(*text) : std::nullopt;
}

// Gives zero instead of wrapping when usage is already past the limit: limit 100 and used 120 give
// 0.
std::uint64_t Remaining(std::uint64_t limit, std::uint64_t used) {
  return limit > used ? limit - used : 0;
}

void KeepSmaller(std::optional<std::uint64_t>& smallest, std::uint64_t value) {
  smallest = smallest ? std::min(*smallest, value) : value;
}

// sysconf returns -1 when it cannot tell; 4096 is used then.
std::uint64_t PageBytes() {
  const long page = sysconf(_SC_PAGE_SIZE);
  return page > 0 ? static_cast<std::uint64_t>(page) : 4096;
}

// "MemAvailable:  123456 kB" and "MemTotal: ..." of /proc/meminfo.
void ReadMeminfo(const std::string& procRoot, MemoryFigures& figures) {
  const auto text = ReadFile(procRoot + "/meminfo");
  if (!text) return;
  std::istringstream lines(*text);
  std::string key;
  std::uint64_t kilobytes = 0;
  std::string unit;
  // getline swallows the rest of each line (" kB") so the next read starts at the next key; the
  // values are in kibibytes, hence the multiply by 1024.
  while (lines >> key >> kilobytes) {
    std::getline(lines, unit);
    if (key == "MemAvailable:") figures.systemAvailable = kilobytes * 1024;
    if (key == "MemTotal:") figures.physical = kilobytes * 1024;
  }
}

// The cgroup paths of this process: the unified (v2) one and the memory
// controller's (v1) one, from lines "id:controllers:path".
struct CgroupPaths {
  std::optional<std::string> unified;
  std::optional<std::string> memoryController;
};

CgroupPaths ReadCgroupPaths(const std::string& procRoot) {
  CgroupPaths paths;
  const auto text = ReadFile(procRoot + "/self/cgroup");
  if (!text) return paths;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // A line without two colons is skipped. The v2 line has id 0 and no controllers ("0::/path");
    // a v1 line may list several, as in "4:cpu,memory:/x", so the list is split on commas.
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) paths.unified = path;
    std::istringstream names(controllers);
    std::string name;
    while (std::getline(names, name, ',')) {
      if (name == "memory") paths.memoryController = path;
    }
  }
  return paths;
}

// Every folder from the process's own cgroup up to the mount's root: a limit
// on any of them applies. Levels the mount does not show are passed over.
std::vector<std::string> CgroupLevels(const std::string& mountRoot, std::string path) {
  // With mountRoot /sys/fs/cgroup and path /a/b the levels are /sys/fs/cgroup/a/b,
  // /sys/fs/cgroup/a, then the root itself; a path of "/" gives the root alone.
  std::vector<std::string> levels;
  while (!path.empty() && path != "/") {
    levels.push_back(mountRoot + path);
    const auto slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  levels.push_back(mountRoot);
  return levels;
}

void ReadCgroupLimits(const MemoryFigureSources& sources, MemoryFigures& figures) {
  const CgroupPaths paths = ReadCgroupPaths(sources.procRoot);
  if (paths.unified) {
    for (const std::string& level : CgroupLevels(sources.cgroupRoot, *paths.unified)) {
      const auto limitText = ReadFile(level + "/memory.max");
      // A level without the file or whose limit reads "max" adds nothing; an unreadable
      // memory.current counts as no usage. The v2 and v1 levels all feed one smallest remainder.
      if (!limitText || limitText->compare(0, 3, "max") == 0) continue;
      const auto limit = ParseCount(*limitText);
      const auto used = ReadCount(level + "/memory.current");
      if (limit) KeepSmaller(figures.cgroupRemaining, Remaining(*limit, used.value_or(0)));
    }
  }
  if (paths.memoryController) {
    const std::string mount = sources.cgroupRoot + "/memory";
    for (const std::string& level : CgroupLevels(mount, *paths.memoryController)) {
      const auto limit = ReadCount(level + "/memory.limit_in_bytes");
      if (!limit || *limit >= kUnlimitedFrom) continue;
      const auto used = ReadCount(level + "/memory.usage_in_bytes");
      KeepSmaller(figures.cgroupRemaining, Remaining(*limit, used.value_or(0)));
    }
  }
}

// The soft limit of a line of /proc/self/limits such as
// "Max address space   unlimited   unlimited   bytes".
std::optional<std::uint64_t> SoftLimit(const std::string& limits, const std::string& name) {
  std::istringstream lines(limits);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size(), name) != 0) continue;
    std::istringstream fields(line.substr(name.size()));
    std::string soft;
    fields >> soft;
    if (soft == "unlimited") return std::nullopt;
    return ParseCount(soft);
  }
  return std::nullopt;
}

void ReadProcessLimits(const std::string& procRoot, MemoryFigures& figures) {
  const auto limits = ReadFile(procRoot + "/self/limits");
  const auto statm = ReadFile(procRoot + "/self/statm");
  if (!limits || !statm) return;
  // statm: size resident shared text lib data dt, in pages.
  std::istringstream pages(*statm);
  // Only size, the whole mapped size, and data, the data and stack pages, are used. Both files
  // must be read, or neither figure is set.
  std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  if (!(pages >> size >> resident >> shared >> text >> lib >> data)) return;
  const std::uint64_t pageBytes = PageBytes();
  // A soft limit that is missing or "unlimited" leaves its figure absent.
  if (const auto limit = SoftLimit(*limits, "Max address space")) {
    figures.addressSpaceRemaining = Remaining(*limit, size * pageBytes);
  }
  if (const auto limit = SoftLimit(*limits, "Max data size")) {
    figures.dataRemaining = Remaining(*limit, data * pageBytes);
  }
}

}  // namespace

MemoryFigures ReadMemoryFigures(const MemoryFigureSources& sources) {
  MemoryFigures figures;
  ReadMeminfo(sources.procRoot, figures);
  ReadCgroupLimits(sources, figures);
  ReadProcessLimits(sources.procRoot, figures);
  // Without MemTotal, physical memory is the page count times the page size.
  if (!figures.physical) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pages > 0) figures.physical = static_cast<std::uint64_t>(pages) * PageBytes();
  }
  return figures;
}

std::optional<std::uint64_t> AvailableBytes(const MemoryFigures& figures) {
  std::optional<std::uint64_t> smallest;
  // physical is left out here: it answers only when none of these four is known.
  for (const auto& figure : {figures.systemAvailable, figures.cgroupRemaining,
                             figures.addressSpaceRemaining, figures.dataRemaining}) {
    if (figure) KeepSmaller(smallest, *figure);
  }
  return smallest ? smallest : figures.physical;
}

bool FitsInMemory(std::uint64_t neededBytes, const MemoryFigures& figures) {
  const auto available = AvailableBytes(figures);
  if (!available) return true;
  // The headroom is checked first so the subtraction cannot wrap: 100 MiB available with 64 MiB
  // headroom lets up to 36 MiB fit, while 50 MiB available lets nothing fit, not even zero bytes.
  return *available >= kMemoryHeadroomBytes && neededBytes <= *available - kMemoryHeadroomBytes;
}

}  // namespace drelix
