// Where rendered frames go: names from -o, and what is refused before any
// file is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "HostApp/HostError.h"
#include "HostApp/OutputTarget.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using drelix::host::HostError;
using drelix::host::OutputTarget;
using hostapp_test::TempFolder;

namespace {

// Makes the parent folders first, so a setup can name a file in a folder that does not exist yet.
// The default text "x" gives a one-byte file, which is enough to stand for an input or an existing
// frame.
void touch(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  hostapp_test::writeFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The cases show how names are built. A folder gets a zero-padded number at least four digits
// wide, and wider when the largest number needs more: 220 and 9 both give "0101" or "0007", while
// 123456 gives 6 digits, so 42 becomes "000042". A pattern is formatted as printf would format it,
// "%%" stays a literal percent sign, and a bare file name lands in the current folder.
TEST(OutputTarget, NamesFollowTheFolderOrThePattern) {
  struct Case {
    const char* outputName;
    long long largest;
    long long number;
    const char* expected;
  } cases[] = {
      {"out", 220, 101, "out/0101.png"},     {"out/", 9, 7, "out/0007.png"},
      {"out", 123456, 42, "out/000042.png"}, {"trail/%05d.png", 220, 101, "trail/00101.png"},
      {"shot_%d.png", 9, 3, "./shot_3.png"}, {"a/b/f%%_%03d.png", 9, 3, "a/b/f%_003.png"},
  };
  // Both sides are normalised, so "out/" and "out", or "./shot_3.png" and "shot_3.png", compare
  // equal by meaning rather than by spelling.
  for (const Case& c : cases) {
    EXPECT_EQ(OutputTarget(c.outputName, c.largest).fileFor(c.number).lexically_normal(),
              fs::path(c.expected).lexically_normal())
        << c.outputName;
  }
  // The widest pattern keeps every digit, so no two frames share a name.
  for (const long long number : {1LL, 2LL}) {
    // A width of 99 must yield 98 zeros plus the single digit. If the name were cut short, frames
    // 1 and 2 could end up with the same name.
    EXPECT_EQ(OutputTarget("w%099d.png", 9).fileFor(number).filename().string(),
              "w" + std::string(98, '0') + std::to_string(number) + ".png");
  }
  // Each of these is refused at construction: a number directive in the folder part, a conversion
  // other than %d, two conversions, and an empty name.
  for (const char* bad : {"%04d/f.png", "out/f%s.png", "out/%d_%d.png", ""}) {
    EXPECT_THROW(OutputTarget(bad, 9), HostError) << bad;
  }
}

// One case of the parameterised test below: a label for reports, the output name, whether force is
// set, and a fragment that the error message must contain.
struct Refusal {
  const char* what;
  const char* outputName;  // relative to the test root
  bool overwrite;
  const char* expected;
};

// Lets gtest print the label when a case fails, instead of dumping the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class OutputRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(OutputRefusals, AreMadeBeforeAnythingIsWritten) {
  TempFolder root;
  touch(root / "in" / "0001.png");
  touch(root / "folder-in" / "a.png");
  touch(root / "a-file");
  touch(root / "old" / "0002.png", "old");
  fs::create_directories(root / "dir" / "0001.png");
  const std::vector<fs::path> inputFiles{root / "in" / "0001.png", root / "folder-in" / "a.png"};
  const std::vector<fs::path> inputFolders{root / "folder-in"};
  try {
    // A largest number of 3 gives four-digit names, so frames 1 and 2 map to 0001.png and
    // 0002.png.
    OutputTarget((root / GetParam().outputName).string(), 3)
        .check({1, 2}, GetParam().overwrite, inputFiles, inputFolders);
    FAIL() << GetParam().what << " was accepted";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
  EXPECT_EQ(hostapp_test::readFileBytes(root / "old" / "0002.png"),
            (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRefusals,
    testing::Values(Refusal{"an input file", "in", true, "would overwrite the input"},
                    Refusal{"an input file spelt another way", "old/../in/./%04d.png", true,
                            "would overwrite the input"},
                    Refusal{"a folder read as input", "folder-in", true, "is the input folder"},
                    Refusal{"a plain file", "a-file", true, "is not a folder"},
                    Refusal{"an existing frame without force", "old", false,
                            "0002.png' already exists; use --force"},
                    Refusal{"a folder under a frame's name", "dir", true, "is a folder"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      // Cases are named by index, because the labels contain spaces that gtest does not accept in
      // test names.
      return "case" + std::to_string(info.index);
    });

// With force, the existing old/0002.png may be replaced. The input folder "in" is a separate
// folder from the output, so it is not refused.
TEST(OutputTarget, ForceAcceptsExistingFramesAndAnInputFolderBesideIt) {
  TempFolder root;
  touch(root / "old" / "0002.png", "old");
  touch(root / "in" / "0001.png");
  EXPECT_NO_THROW(OutputTarget((root / "old").string(), 3)
                      .check({1, 2}, true, {root / "in" / "0001.png"}, {root / "in"}));
  // Writing beside an input with other names is fine.
  EXPECT_NO_THROW(OutputTarget((root / "in" / "trail_%04d.png").string(), 3)
                      .check({1, 2}, false, {root / "in" / "0001.png"}, {}));
}

// Creating a/b under umask 022 must give mode 0755. Removal then deletes both created levels,
// because both are still empty. In the second part, a file written into the created folder keeps
// the folders in place.
TEST(OutputTarget, CreatesMissingFoldersWithTheUmaskAndRemovesThemOnlyWhileEmpty) {
  TempFolder root;
  // The old umask is restored right after createFolder, so later tests run with the mask they
  // expect.
  const mode_t previous = umask(022);
  OutputTarget target((root / "a" / "b" / "%04d.png").string(), 9);
  target.createFolder();
  umask(previous);
  struct stat info {};
  ASSERT_EQ(stat((root / "a" / "b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  target.removeCreatedFoldersIfEmpty();
  EXPECT_FALSE(fs::exists(root / "a"));

  OutputTarget kept((root / "a" / "b").string(), 9);
  kept.createFolder();
  touch(root / "a" / "b" / "0001.png");
  kept.removeCreatedFoldersIfEmpty();
  EXPECT_TRUE(fs::exists(root / "a" / "b" / "0001.png"));
}

}  // namespace
