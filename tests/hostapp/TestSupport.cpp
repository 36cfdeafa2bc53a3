/*
 * Helpers for the host-app tests: scratch folders, child programs started with fork and execv,
 * file and image fixtures, and byte builders for registration resources and ELF files.
 * RunningProgram sends the child's output and error into files in its own TempFolder and reads
 * them back in wait, after the child is reaped. Its destructor kills and reaps a child that no one
 * waited for. PiplBuilder collects properties in order and serializes them all at once in bytes().
 */
#include "TestSupport.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "HostApp/HostError.h"

namespace fs = std::filesystem;

namespace hostapp_test {

// mkdtemp replaces the XXXXXX in place and creates the folder, so the pattern must be a writable
// buffer; the resulting name is unique.
TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "hostapp-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The output and error files live in capture_, a member that exists before this body runs, so the
// child can open their paths.
RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const fs::path& workingFolder, const ProgramSetup& setup) {
  const fs::path outFile = capture_ / "out.txt";
  const fs::path errFile = capture_ / "err.txt";
  // argv[0] is the program path itself. The char pointers point into argStrings, which the child
  // still holds in its own copy of this frame when it calls execv.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int stdinPipe[2] = {-1, -1};
  if (setup.stdinPipe && pipe(stdinPipe) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, every setup failure ends with _exit(127), the same code a failed execv gives, so
  // a test sees 127 without learning which step failed. _exit also skips the atexit handlers and
  // stream flushes inherited from the test process.
  if (pid_ == 0) {
    if (setup.log == ProgramSetup::Log::kCaptured) {
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(127);
    } else if (setup.log == ProgramSetup::Log::kReaderGone) {
      // Both pipe ends are closed right after dup2, so output and error lead into a pipe with no
      // reader left.
      int logPipe[2];
      if (pipe(logPipe) != 0 || dup2(logPipe[1], STDOUT_FILENO) < 0 ||
          dup2(logPipe[1], STDERR_FILENO) < 0)
        _exit(127);
      close(logPipe[0]);
      close(logPipe[1]);
      // An ignored SIGPIPE would survive execv. With the default restored, the program's first log
      // write ends it with SIGPIPE unless it ignores the signal itself.
      signal(SIGPIPE, SIG_DFL);  // as a shell starts a pipeline's programs
    } else {
      // Closed rather than redirected, so writes to descriptors 1 and 2 fail.
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
    }
    if (chdir(workingFolder.c_str()) != 0) _exit(127);
    // The child closes both pipe ends after dup2. If it kept a copy of the write end, its standard
    // input would never reach end of file after the parent closes its own end.
    if (setup.stdinPipe) {
      dup2(stdinPipe[0], STDIN_FILENO);
      close(stdinPipe[0]);
      close(stdinPipe[1]);
    }
    for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
    if (setup.fileSizeLimit >= 0) {
      // As a shell leaves it: a write past the limit ends the program unless
      // the program itself ignores the signal.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                         static_cast<rlim_t>(setup.fileSizeLimit)};
      // The soft and hard limits are set alike, so an unprivileged program cannot raise its own
      // limit back.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.addressSpaceLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setup.addressSpaceLimit),
                         static_cast<rlim_t>(setup.addressSpaceLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent keeps only the write end; closeStdin closes it to signal the end of input.
  if (setup.stdinPipe) {
    close(stdinPipe[0]);
    stdinWrite_ = stdinPipe[1];
  }
}

// Closes the input pipe, then kills and reaps a program that was never waited for, so none
// outlives its test.
RunningProgram::~RunningProgram() {
  closeStdin();
  if (!waited_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

void RunningProgram::closeStdin() {
  if (stdinWrite_ >= 0) close(stdinWrite_);
  stdinWrite_ = -1;
}

ProgramResult RunningProgram::wait() { return wait(-1); }

// Polls every 5 ms, 200 times a second. With seconds = 2 it kills the program after 400 polls,
// about two seconds, then switches to a blocking wait so the killed program is still reaped and
// its status read. A negative value blocks from the start; 0 kills the program on the first poll
// unless it has already ended.
ProgramResult RunningProgram::wait(int seconds) {
  int status = 0;
  rusage usage{};
  ProgramResult result;
  for (int polls = 0;; ++polls) {
    const pid_t done = wait4(pid_, &status, seconds < 0 ? 0 : WNOHANG, &usage);
    if (done == pid_) break;
    // A failed wait4 is retried at once, without the 5 ms sleep, though the retry still counts as
    // a poll.
    if (done < 0) continue;
    if (polls >= seconds * 200) {
      kill(pid_, SIGKILL);
      result.timedOut = true;
      seconds = -1;  // and wait for it to go
      continue;
    }
    usleep(5000);
  }
  waited_ = true;
  // A program ended by a signal reports 128 plus the signal number, so SIGKILL after a timeout
  // gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // When the log was not captured these files do not exist, and the strings come back empty.
  result.out = readText(capture_ / "out.txt");
  result.err = readText(capture_ / "err.txt");
  // Taken from the wait4 resource usage of this child; Linux gives it in kilobytes.
  result.maxResidentKb = usage.ru_maxrss;
  return result;
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const fs::path& workingFolder, const ProgramSetup& setup) {
  RunningProgram running(program, args, workingFolder, setup);
  // With stdinPipe set, closing first gives the program end of input, so a program that reads
  // standard input cannot block the wait forever. Without stdinPipe this call does nothing.
  running.closeStdin();
  return running.wait();
}

bool waitForFile(const fs::path& file, int seconds) {
  // Polls every 10 ms, 100 times a second, so seconds = 3 gives up after 300 checks. The
  // error_code form treats a failed check as the file not existing yet, instead of throwing.
  for (int i = 0; i < seconds * 100; ++i) {
    std::error_code ec;
    if (fs::exists(file, ec)) return true;
    usleep(10000);
  }
  return false;
}

std::string frameFileName(int number) {
  char name[32];
  // %04d pads to four digits and grows past them: 7 gives "0007.png" and 12345 gives "12345.png".
  std::snprintf(name, sizeof name, "%04d.png", number);
  return name;
}

drelix::host::RgbaImage makePatternFrame(int width, int height, int frame, int seed) {
  drelix::host::RgbaImage image(width, height);
  // The generator restarts from the seed on every call. The red noise is therefore the same in
  // every frame of one seed and size; only the block and the green channel change from frame to
  // frame.
  std::uint32_t state = static_cast<std::uint32_t>(seed * 7919 + 17);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A 32-bit linear congruential step that wraps modulo 2^32; its top byte feeds the red
      // noise.
      state = state * 1664525u + 1013904223u;
      std::uint8_t* p = image.pixel(x, y);
      // a bright block moving right by 3 pixels a frame over a noisy backdrop
      const bool inBlock =
          x >= (frame * 3) % width && x < (frame * 3) % width + 8 && y >= 8 && y < 20;
      // The red noise is a byte divided by 4, at most 63, so it never reaches the block's 250. The
      // block starts at (frame*3) mod width, is 8 pixels wide and covers rows 8 to 19. Frame 5 at
      // width 64 covers x = 15 to 22. Near the right edge the block is cut off, not wrapped. The
      // green value wraps modulo 256 when cast.
      p[0] = inBlock ? 250 : static_cast<std::uint8_t>(state >> 24) / 4;
      p[1] = inBlock ? 200 : static_cast<std::uint8_t>(x * 5 + frame * 11);
      p[2] = inBlock ? 40 : static_cast<std::uint8_t>(y * 7 + seed * 13);
      p[3] = 255;
    }
  }
  return image;
}

std::vector<std::uint8_t> readFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

FileTree filesBelow(const fs::path& folder) {
  FileTree tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Keys are paths relative to the folder, so trees taken from different roots compare equal
    // when their contents match. Only regular files get entries.
    if (e.is_regular_file()) tree[fs::relative(e.path(), folder).string()] = readFileBytes(e.path());
  }
  return tree;
}

void writeFileBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  // Truncates an existing file; the parent folders must already exist.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Packs four characters with the first in the top byte, so "abcd" gives 0x61626364. It reads
// exactly four characters, so the text must have at least four.
std::uint32_t code(const char* c) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

// Writes the least significant byte first, so a value packed by code() lands in the file reversed:
// "kind" is written as d, n, i, k.
void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Pads with zero bytes up to a multiple of 4: 7 bytes become 8, and 8 stay 8.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> data) {
  while (data.size() % 4 != 0) data.push_back(0);
  return data;
}

}  // namespace

PiplBuilder& PiplBuilder::fourChar(const char* key, const char* value) {
  std::vector<std::uint8_t> data;
  appendLe32(data, code(value));
  properties_.push_back({code(key), data, 4});
  return *this;
}

PiplBuilder& PiplBuilder::pascal(const char* key, const std::string& text) {
  // A length byte, then the text, then padding. "Tamsor" takes 1 + 6 = 7 bytes, padded to 8, and
  // the length field records the padded 8. The length byte is a cast, so text longer than 255
  // characters wraps.
  std::vector<std::uint8_t> data{static_cast<std::uint8_t>(text.size())};
  data.insert(data.end(), text.begin(), text.end());
  data = padded(data);
  properties_.push_back({code(key), data, static_cast<std::int32_t>(data.size())});
  return *this;
}

PiplBuilder& PiplBuilder::cString(const char* key, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // The terminating zero counts before padding: "EntryPointFunc" takes 14 + 1 = 15 bytes, padded
  // to 16.
  data.push_back(0);
  data = padded(data);
  properties_.push_back({code(key), data, static_cast<std::int32_t>(data.size())});
  return *this;
}

PiplBuilder& PiplBuilder::int32(const char* key, std::uint32_t value) {
  std::vector<std::uint8_t> data;
  appendLe32(data, value);
  properties_.push_back({code(key), data, 4});
  return *this;
}

PiplBuilder& PiplBuilder::raw(const char* key, const std::vector<std::uint8_t>& data,
                              std::int32_t lengthField) {
  // The data and the length field are stored as given, so the length field may differ from the
  // data's size.
  properties_.push_back({code(key), data, lengthField});
  return *this;
}

// Six fixed header bytes come first, then a little-endian property count. Each property follows in
// the order added, as a signature word, its key, a zero word, its length field and then its data.
std::vector<std::uint8_t> PiplBuilder::bytes() const {
  std::vector<std::uint8_t> out{1, 0, 0, 0, 0, 0};
  appendLe32(out, static_cast<std::uint32_t>(properties_.size()));
  for (const Property& p : properties_) {
    appendLe32(out, code("8BIM"));
    appendLe32(out, p.key);
    appendLe32(out, 0);
    appendLe32(out, static_cast<std::uint32_t>(p.lengthField));
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  return out;
}

std::vector<std::uint8_t> PiplBuilder::effectResource() {
  return PiplBuilder()
      .fourChar("kind", "eFKT")
      .pascal("name", "TamsorDrelixLite")
      .pascal("catg", "Tamsor")
      .cString("wx86", "EntryPointFunc")
      .raw("ePVR", {2, 0, 0, 0}, 4)
      .raw("eSVR", {12, 0, 10, 0}, 4)
      .int32("eVER", 0x00180001)
      .raw("eINF", {0, 0, 0, 0}, 2)
      .int32("eGLO", 0)
      .int32("eGL2", 0)
      .pascal("eMNA", "TamsorDrelixLite")
      .int32("aeFL", 8)
      .bytes();
}

namespace {

template <class Ehdr, class Shdr>
ElfImage buildElfOf(unsigned char elfClass, std::uint16_t machine, const std::string& sectionName,
                    const std::vector<std::uint8_t>& payload) {
  // The name table starts with a zero byte, so offset 0 is the empty name used by null section 0.
  // .shstrtab then sits at offset 1, and the payload's name at 11, after its nine characters and
  // terminator.
  std::vector<std::uint8_t> names{0};
  const std::string shstrtab = ".shstrtab";
  const auto shstrtabName = static_cast<std::uint32_t>(names.size());
  names.insert(names.end(), shstrtab.begin(), shstrtab.end());
  names.push_back(0);
  const auto payloadName = static_cast<std::uint32_t>(names.size());
  names.insert(names.end(), sectionName.begin(), sectionName.end());
  names.push_back(0);

  ElfImage image;
  const std::size_t namesOffset = sizeof(Ehdr);
  const std::size_t payloadOffset = namesOffset + names.size();
  // The layout is header, name table, payload, then the section table aligned up to 8. Take a
  // 64-bit file with a 5-character section name and 10 payload bytes: the names take 1 + 10 + 6 =
  // 17 bytes from offset 64, the payload runs from 81 to 91, and the table begins at 96.
  image.sectionTableOffset = (payloadOffset + payload.size() + 7) & ~std::size_t{7};
  image.sectionHeaderSize = sizeof(Shdr);
  // Zero-filled, so the alignment gap and section 0 stay zero; room is made for three section
  // headers after the table offset.
  image.bytes.assign(image.sectionTableOffset + 3 * sizeof(Shdr), 0);

  Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = elfClass;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = machine;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof(Ehdr);
  header.e_shoff = image.sectionTableOffset;
  header.e_shentsize = sizeof(Shdr);
  header.e_shnum = 3;
  // Section 1, the name table, holds the section names. The header is zero-initialized, so no
  // program headers are declared.
  header.e_shstrndx = 1;
  std::memcpy(image.bytes.data(), &header, sizeof header);
  std::memcpy(image.bytes.data() + namesOffset, names.data(), names.size());
  // Skipped for an empty payload, whose data() may be null, which memcpy does not accept.
  if (!payload.empty())
    std::memcpy(image.bytes.data() + payloadOffset, payload.data(), payload.size());

  Shdr sections[3]{};
  sections[1].sh_name = shstrtabName;
  sections[1].sh_type = SHT_STRTAB;
  sections[1].sh_offset = namesOffset;
  sections[1].sh_size = names.size();
  sections[2].sh_name = payloadName;
  sections[2].sh_type = SHT_PROGBITS;
  sections[2].sh_offset = payloadOffset;
  sections[2].sh_size = payload.size();
  std::memcpy(image.bytes.data() + image.sectionTableOffset, sections, sizeof sections);
  return image;
}

}  // namespace

ElfImage buildElf(bool is64, const std::string& sectionName,
                  const std::vector<std::uint8_t>& payload) {
  return is64 ? buildElfOf<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, EM_X86_64, sectionName, payload)
              : buildElfOf<Elf32_Ehdr, Elf32_Shdr>(ELFCLASS32, EM_386, sectionName, payload);
}

void limitAddressSpace(std::size_t headroom) {
  std::ifstream status("/proc/self/status");
  rlim_t mapped = 0;
  for (std::string line; std::getline(status, line);) {
    // VmSize is given in kB, so 200000 kB becomes 204800000 bytes.
    if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
  }
  // The soft and hard limits are equal, so an unprivileged process cannot raise the limit again.
  const rlimit limit{mapped + headroom, mapped + headroom};
  // Exits with code 3 through _Exit, skipping atexit handlers and destructors, when VmSize was not
  // found or the limit could not be set.
  if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}

// Only a HostError is caught; any other exception passes through to the caller.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const drelix::host::HostError& e) {
    return e.what();
  }
  // Reached only when f returned normally: the failure is recorded and the test goes on with an
  // empty message.
  ADD_FAILURE() << "expected a refusal";
  return {};
}

}  // namespace hostapp_test
