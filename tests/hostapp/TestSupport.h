#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostApp/RgbaImage.h"

namespace hostapp_test {

// A fresh folder under the test temp folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  bool timedOut = false;  // killed by wait(seconds) when its time ran out
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // peak resident memory of the program
};

struct ProgramSetup {
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ at its default; -1: none
  long addressSpaceLimit = -1;  // RLIMIT_AS in bytes; -1: none
  bool stdinPipe = false;   // standard input from a pipe the test closes
  // Where the program's log goes: captured for the result, into a pipe whose
  // reader is gone (every write fails with EPIPE), or nowhere (closed).
  enum class Log { kCaptured, kReaderGone, kClosed } log = Log::kCaptured;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
};

// A program started with arguments in `workingFolder`, no shell involved.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workingFolder, const ProgramSetup& setup = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  int pid() const { return pid_; }
  void closeStdin();
  ProgramResult wait();
  // Waits at most `seconds`, then kills the program (result.timedOut).
  ProgramResult wait(int seconds);

 private:
  TempFolder capture_;
  int pid_ = -1;
  int stdinWrite_ = -1;
  bool waited_ = false;
};

// Starts the program and waits for it.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workingFolder,
                         const ProgramSetup& setup = {});

// Waits, polling, until the file exists; false after `seconds`.
bool waitForFile(const std::filesystem::path& file, int seconds);

// "0007.png": how a folder output names frame 7 of a short clip.
std::string frameFileName(int number);

// An opaque frame of a small moving pattern; differs from frame to frame.
drelix::host::RgbaImage makePatternFrame(int width, int height, int frame, int seed);

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file);

// Every file below the folder, by its path relative to the folder, with its
// bytes; none for a folder that does not exist.
using FileTree = std::map<std::string, std::vector<std::uint8_t>>;
FileTree filesBelow(const std::filesystem::path& folder);
void writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Registration resource bytes, property by property.
class PiplBuilder {
 public:
  PiplBuilder& fourChar(const char* key, const char* code);
  PiplBuilder& pascal(const char* key, const std::string& text);
  PiplBuilder& cString(const char* key, const std::string& text);
  PiplBuilder& int32(const char* key, std::uint32_t value);
  PiplBuilder& raw(const char* key, const std::vector<std::uint8_t>& data,
                   std::int32_t lengthField);
  std::vector<std::uint8_t> bytes() const;

  // The effect's full resource of 12 properties.
  static std::vector<std::uint8_t> effectResource();

 private:
  struct Property {
    std::uint32_t key;
    std::vector<std::uint8_t> data;
    std::int32_t lengthField;
  };
  std::vector<Property> properties_;
};

// Leaves this process `headroom` bytes of address space beyond what it has
// mapped, so that larger allocations and new thread stacks fail. For a
// child process only (a death test): the limit cannot be undone.
void limitAddressSpace(std::size_t headroom);

// An ELF file holding a null section, a section-name table and one section
// of the given name and contents. Field offsets are exposed for tests that
// damage the file.
struct ElfImage {
  std::vector<std::uint8_t> bytes;
  std::size_t sectionTableOffset = 0;
  std::size_t sectionHeaderSize = 0;
  std::size_t payloadSectionIndex = 2;
};
ElfImage buildElf(bool is64, const std::string& sectionName,
                  const std::vector<std::uint8_t>& payload);

// Runs f and returns the HostError message, or fails the test when f does
// not throw one.
std::string refusal(const std::function<void()>& f);

}  // namespace hostapp_test
