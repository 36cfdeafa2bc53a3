#include "FootageRows.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "MeasuredProcess.h"

namespace fs = std::filesystem;

namespace drelix::bench {

namespace {

using Command = std::vector<std::string>;

// A few runs give a median; a row whose runs already took this long keeps
// what it has, so today's slow renders do not hold the table up for minutes.
constexpr int kMaxRuns = 3;
constexpr double kEnoughMs = 30000;

fs::path BesideThisProgram(const char* name) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(name) : self.parent_path() / name;
}

// The render at intensity 0.8 and zoom 0.3 about the frame's centre; extra
// arguments (a selection of frames) go last.
Command DrelixRender(const fs::path& in, const fs::path& out, const char* center,
                     const Command& extra = {}) {
  Command command{BesideThisProgram("drelix-render").string(), "-i", (in / "%04d.png").string(),
                  "-o", out.string(), "--intensity", "0.8", "--zoom", "0.3", "--center", center, "-q"};
  command.insert(command.end(), extra.begin(), extra.end());
  return command;
}

Command DrelixRender1080p(const fs::path& in, const fs::path& out) {
  return DrelixRender(in, out, "960,540");
}

Command Ffmpeg(const fs::path& in, const fs::path& out, const char* filter) {
  Command command{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                  (in / "%04d.png").string()};
  if (filter != nullptr) command.insert(command.end(), {"-vf", filter});
  command.push_back((out / "%04d.png").string());
  return command;
}

long PngCount(const fs::path& folder) {
  std::error_code ec;
  long count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    count += it->path().extension() == ".png";
  }
  return count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each run writes into a fresh output folder: drelix-render makes its own,
// ffmpeg needs one made for it. A run that wrote the wrong number of frames
// counts as failed, so a quiet partial render is never timed as a whole one.
// A run is expected to write as many frames as the input holds, or
// `frames` when that is given.
FootageRow Measure(const char* label, const fs::path& in, const fs::path& out, bool makeOutFolder,
                   int maxRuns, const std::function<Command(const fs::path&, const fs::path&)>& command,
                   long frames = 0) {
  FootageRow row;
  if (frames == 0) frames = PngCount(in);
  std::vector<double> walls;
  double totalMs = 0;
  while (row.runs < maxRuns && totalMs < kEnoughMs) {
    fs::remove_all(out);
    if (makeOutFolder) fs::create_directories(out);
    const ProcessMeasure run = RunMeasured(command(in, out));
    const long written = PngCount(out);
    fs::remove_all(out);
    ++row.runs;
    row.error = run.error;
    if (row.error.empty() && written != frames) {
      row.error = "wrote " + std::to_string(written) + " of " + std::to_string(frames) + " frames";
    }
    if (!row.error.empty()) break;
    walls.push_back(run.wallMs);
    totalMs += run.wallMs;
    row.peakResidentMb = std::max(row.peakResidentMb, run.peakResidentMb);
    std::fprintf(stderr, "[drelix] footage: %s, run %d: %.1f s, peak %.0f MB\n", label, row.runs,
                 run.wallMs / 1000, run.peakResidentMb);
  }
  if (!row.error.empty()) {
    std::fprintf(stderr, "[drelix] footage: %s failed: %s\n", label, row.error.c_str());
    return row;
  }
  row.wallMs = Median(walls);
  return row;
}

}  // namespace

FootageRows MeasureFootage(const std::string& folder) {
  const fs::path base(folder);
  const fs::path in120 = base / "120", in360 = base / "360", out = base / "out";
  FootageRows rows;
  rows.measured = true;
  rows.drelix120 = Measure("drelix-render, 120 frames", in120, out, false, kMaxRuns, DrelixRender1080p);
  rows.lagfun120 = Measure("ffmpeg lagfun, 120 frames", in120, out, true, kMaxRuns,
                           [](const fs::path& in, const fs::path& o) {
                             return Ffmpeg(in, o, "lagfun=decay=0.95");
                           });
  rows.copy120 = Measure("ffmpeg PNG to PNG copy, 120 frames", in120, out, true, kMaxRuns,
                         [](const fs::path& in, const fs::path& o) { return Ffmpeg(in, o, nullptr); });
  // The long clip is there for memory alone; one run tells its peak.
  rows.drelix360 = Measure("drelix-render, 360 frames", in360, out, false, 1, DrelixRender1080p);

  const fs::path in4k = base / "2160p-60";
  rows.drelixFirst4k = Measure("drelix-render --frames 1, 2160p", in4k, out, false, kMaxRuns,
                               [](const fs::path& in, const fs::path& o) {
                                 return DrelixRender(in, o, "1920,1080", {"--frames", "1"});
                               },
                               1);
  rows.drelix60of4k = Measure("drelix-render, 60 frames of 2160p", in4k, out, false, kMaxRuns,
                              [](const fs::path& in, const fs::path& o) {
                                return DrelixRender(in, o, "1920,1080");
                              });
  rows.lagfun60of4k = Measure("ffmpeg lagfun, 60 frames of 2160p", in4k, out, true, kMaxRuns,
                              [](const fs::path& in, const fs::path& o) {
                                return Ffmpeg(in, o, "lagfun=decay=0.95");
                              });
  return rows;
}

}  // namespace drelix::bench
