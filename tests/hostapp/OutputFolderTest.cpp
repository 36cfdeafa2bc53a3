/*
 * Tests OutputFolder, which gives a render a staging folder beside its target and moves the frames
 * into place only on commit. Each test runs in a fresh temporary root with the working folder set
 * to root/work, so relative targets land under work. The cases cover commit against abandonment,
 * replacing an existing folder with force, and targets refused even with force: an input's folder
 * or file, a plain file, the working folder and the filesystem root.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "HostApp/HostError.h"
#include "HostApp/OutputFolder.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using drelix::host::HostError;
using drelix::host::OutputFolder;
using hostapp_test::TempFolder;

namespace {

class OutputFolderTest : public testing::Test {
 protected:
  // The working folder is process-wide, so TearDown must restore it. root_ is removed only after
  // TearDown, once no test is standing inside it.
  void SetUp() override {
    // Relative output paths resolve against the working folder.
    previous_ = fs::current_path();
    fs::create_directories(root_ / "work");
    fs::current_path(root_ / "work");
  }
  void TearDown() override { fs::current_path(previous_); }

  // Creates the parent folders first, because writeFileBytes does not.
  static void touch(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    hostapp_test::writeFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  static std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder root_;
  fs::path previous_;
};

TEST_F(OutputFolderTest, FramesAppearUnderTheTargetOnlyAtCommit) {
  OutputFolder out(root_ / "out", false, {});
  touch(out.staging() / OutputFolder::frameFileName(7));
  EXPECT_FALSE(fs::exists(root_ / "out"));
  // The staging folder sits directly in the target's parent. It is compared with the canonical
  // form of the root, so it is expected in resolved form.
  EXPECT_EQ(out.staging().parent_path(), fs::canonical(root_.path()));
  out.commit();
  EXPECT_EQ(entries(root_ / "out"), std::vector<std::string>{"0007.png"});
  EXPECT_EQ(entries(root_.path()), (std::vector<std::string>{"out", "work"}));  // no staging left
}

// Destroying an OutputFolder without a commit removes its staging folder and any parent it had to
// create, here nested. A parent that already existed, here kept, stays.
TEST_F(OutputFolderTest, AbandonedRenderLeavesNothing) {
  {
    OutputFolder out("nested/out", false, {});
    touch(out.staging() / "0000.png");
  }
  EXPECT_FALSE(fs::exists(root_ / "work" / "nested"));  // the parent it made goes too
  fs::create_directories(root_ / "work" / "kept");
  { OutputFolder out("kept/deeper/out", false, {}); }
  EXPECT_TRUE(fs::exists(root_ / "work" / "kept"));
  EXPECT_FALSE(fs::exists(root_ / "work" / "kept" / "deeper"));
}

// Without force, a non-empty folder is refused with a message that names --force. With force, the
// old contents stay until commit and survive an abandoned render. At commit they are wholly
// replaced, so old.png is gone afterwards.
TEST_F(OutputFolderTest, ExistingFolderNeedsForceAndIsReplacedOnlyAtCommit) {
  touch(root_ / "out" / "old.png");
  try {
    OutputFolder refused(root_ / "out", false, {});
    FAIL() << "an existing, non-empty folder was accepted";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
  }
  {
    OutputFolder abandoned(root_ / "out", true, {});
    touch(abandoned.staging() / "0000.png");
  }
  EXPECT_EQ(entries(root_ / "out"), std::vector<std::string>{"old.png"});

  OutputFolder out(root_ / "out", true, {});
  touch(out.staging() / "0000.png");
  EXPECT_EQ(entries(root_ / "out"), std::vector<std::string>{"old.png"});
  out.commit();
  EXPECT_EQ(entries(root_ / "out"), std::vector<std::string>{"0000.png"});
  EXPECT_EQ(entries(root_.path()), (std::vector<std::string>{"out", "work"}));
}

// An empty existing folder counts as free, so force is not needed.
TEST_F(OutputFolderTest, EmptyExistingFolderIsTakenWithoutForce) {
  fs::create_directories(root_ / "out");
  OutputFolder out(root_ / "out", false, {});
  touch(out.staging() / "0000.png");
  out.commit();
  EXPECT_EQ(entries(root_ / "out"), std::vector<std::string>{"0000.png"});
}

// target is used as it stands when it is absolute, as "/" is.
struct Refusal {
  const char* what;
  fs::path target;                // relative to the test root
  std::vector<fs::path> protect;  // likewise
  const char* expected;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class OutputRefusals : public OutputFolderTest, public testing::WithParamInterface<Refusal> {};

// Every refusal must leave the input file in place and no staging folder behind. Afterwards the
// root holds exactly a-file, in and work.
TEST_P(OutputRefusals, AreRefusedEvenWithForce) {
  touch(root_ / "in" / "0000.png");
  touch(root_ / "a-file");
  std::vector<fs::path> protect;
  for (const fs::path& p : GetParam().protect) protect.push_back(root_ / p);
  const fs::path target =
      GetParam().target.is_absolute() ? GetParam().target : root_ / GetParam().target;
  try {
    OutputFolder out(target, true, protect);
    FAIL() << GetParam().what << " was accepted";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(root_ / "in" / "0000.png"));
  EXPECT_EQ(entries(root_.path()), (std::vector<std::string>{"a-file", "in", "work"}));
}

// "work/../in/." names in once it is normalized, so the check must work on the resolved path and
// not on the spelling. A protected file deeper inside the target also counts as the input.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRefusals,
    testing::Values(
        Refusal{"the input's folder", "in", {"in/0000.png"}, "would overwrite the input"},
        Refusal{"the input's folder spelt another way",
                "work/../in/.",
                {"in/0000.png"},
                "would overwrite the input"},
        Refusal{"a folder holding the input",
                "in",
                {"in/deeper/0001.png"},
                "would overwrite the input"},
        Refusal{
            "the input file itself", "in/0000.png", {"in/0000.png"}, "would overwrite the input"},
        Refusal{"a plain file", "a-file", {}, "is not a folder"},
        Refusal{"the working folder", "work", {}, "current directory"},
        Refusal{"the root", "/", {}, "root"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      // The case descriptions contain spaces, which gtest does not allow in test names, so the
      // cases are named by their index.
      return "case" + std::to_string(info.index);
    });

// in-rendered begins with the same letters as in but is not inside it. The protection is therefore
// expected to compare path components, not text prefixes.
TEST_F(OutputFolderTest, InputBesideTheTargetIsFine) {
  touch(root_ / "in" / "0000.png");
  OutputFolder out(root_ / "in-rendered", false, {root_ / "in" / "0000.png"});
  out.commit();
  EXPECT_TRUE(fs::is_directory(root_ / "in-rendered"));
}

}  // namespace
