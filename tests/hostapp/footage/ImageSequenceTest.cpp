/*
 * Checks how listImageSequence turns a printf-style file pattern or a folder into an ordered list
 * of frame files plus a first frame number, and the reasons it gives when it refuses. Each test
 * builds files in its own TempFolder, then compares the listed names, firstNumber or the refusal
 * text. The last test shows that frame size is checked only when a Layer reads a frame, not while
 * listing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "HostApp/HostError.h"
#include "HostApp/ImageSequence.h"
#include "HostApp/Layer.h"
#include "HostApp/PngIo.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using drelix::host::HostError;
using drelix::host::listImageSequence;
using drelix::host::naturalLess;
using drelix::host::RgbaImage;
using hostapp_test::TempFolder;

namespace {

// One byte of content is enough, since every listing test here accepts these files without them
// holding real PNG data.
void touch(const fs::path& file) { hostapp_test::writeFileBytes(file, {'x'}); }

std::vector<std::string> names(const drelix::host::ImageSequence& sequence) {
  std::vector<std::string> out;
  for (const fs::path& f : sequence.files) out.push_back(f.filename().string());
  return out;
}

// Only HostError is caught, so any other exception fails the calling test; a call that returns
// gives "(accepted)".
std::string refusal(const std::string& sequenceText) {
  try {
    listImageSequence(sequenceText);
  } catch (const HostError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ImageSequence, PatternTakesExactSpellingsInNumberOrder) {
  TempFolder folder;
  // The decoys rule out other spellings: f09.png has two digits, f0012.jpg another extension,
  // g0013.png another prefix and f00x1.png a letter among the digits. So f%04d.png matches f0009
  // to f0011 only, and f%02d.png matches f09.png only.
  for (const char* n :
       {"f0009.png", "f0010.png", "f0011.png", "f09.png", "f0012.jpg", "g0013.png", "f00x1.png"}) {
    touch(folder / n);
  }
  EXPECT_EQ(names(listImageSequence((folder / "f%04d.png").string())),
            (std::vector<std::string>{"f0009.png", "f0010.png", "f0011.png"}));
  EXPECT_EQ(listImageSequence((folder / "f%04d.png").string()).firstNumber, 9);
  EXPECT_EQ(names(listImageSequence((folder / "f%02d.png").string())),
            (std::vector<std::string>{"f09.png"}));
}

TEST(ImageSequence, PatternRunsUpToTheLargestNumber) {
  TempFolder folder;
  // 2147483647 is the largest 32-bit int; a run ending there still yields both files, with
  // firstNumber taken from the first.
  for (const char* n : {"2147483646.png", "2147483647.png"}) touch(folder / n);
  const auto sequence = listImageSequence((folder / "%d.png").string());
  EXPECT_EQ(sequence.firstNumber, 2147483646);
  EXPECT_EQ(names(sequence), (std::vector<std::string>{"2147483646.png", "2147483647.png"}));
}

TEST(ImageSequence, PlainNumbersAndLiteralPercent) {
  TempFolder folder;
  for (const char* n : {"1%.png", "2%.png", "10%.png", "01%.png"}) touch(folder / n);
  // %d takes 1, 2 and 10 but not 01; 3..9 are missing.
  EXPECT_NE(refusal((folder / "%d%%.png").string()).find("frame number 3 is missing"),
            std::string::npos);
  // Without 10%.png, the numbers 1 and 2 run without a gap, so the same pattern is accepted.
  fs::remove(folder / "10%.png");
  EXPECT_EQ(names(listImageSequence((folder / "%d%%.png").string())),
            (std::vector<std::string>{"1%.png", "2%.png"}));
}

TEST(ImageSequence, FolderTakesPngFilesInNaturalOrder) {
  TempFolder folder;
  // a.PNG counts, so the extension is matched without regard to case. c.txt, the folder sub.png
  // and the named pipe pipe.png are all left out.
  for (const char* n : {"b.png", "a.PNG", "c.txt", "d.png"}) touch(folder / n);
  fs::create_directories(folder / "sub.png");
  ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0644), 0);
  EXPECT_EQ(names(listImageSequence(folder.path().string())),
            (std::vector<std::string>{"a.PNG", "b.png", "d.png"}));
  EXPECT_EQ(listImageSequence(folder.path().string()).firstNumber, 0);
}

TEST(ImageSequence, FolderFramesKeepTheNumbersTheirNamesEndIn) {
  struct Case {
    std::vector<const char*> files;
    std::vector<std::string> order;
    int firstNumber;
  } cases[] = {
      {{"1001.png", "10000.png", "1000.png", "9999.png"},
       {"1000.png", "1001.png", "9999.png", "10000.png"},
       0},  // gaps: numbered from 0
      {{"shot_0102.png", "shot_0101.png", "shot_0103.png"},
       {"shot_0101.png", "shot_0102.png", "shot_0103.png"},
       101},
      {{"9.png", "10.png", "11.png"}, {"9.png", "10.png", "11.png"}, 9},
      {{"a2.png", "a10.png", "b1.png"}, {"a2.png", "a10.png", "b1.png"}, 0},
  };
  // 101 to 103 and 9 to 11 run without gaps, so firstNumber is the first file's number. 1000,
  // 1001, 9999, 10000 has gaps, and a2, a10, b1 is not one run, so both give 0.
  for (const Case& c : cases) {
    TempFolder folder;
    for (const char* n : c.files) touch(folder / n);
    const auto sequence = listImageSequence(folder.path().string());
    EXPECT_EQ(names(sequence), c.order);
    EXPECT_EQ(sequence.firstNumber, c.firstNumber) << c.order.front();
  }
  // Digit runs compare by value, so 9 precedes 10, but an earlier differing letter decides first,
  // putting f10 before g1. f010 reads as 10, so it is not less than f9.
  EXPECT_TRUE(naturalLess("f9.png", "f10.png"));
  EXPECT_TRUE(naturalLess("f10.png", "g1.png"));
  EXPECT_FALSE(naturalLess("f010.png", "f9.png"));
}

// Whatever stands where a pattern's frame should be is looked at before it
// is opened: reading a named pipe would wait for a writer that never comes.
TEST(ImageSequence, PatternTakesRegularFilesAndLinksToThemOnly) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes f0002.png
    const char* expected;                       // in the refusal; null: accepted
  } cases[] = {
      {"a named pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
       "f0002.png' is a named pipe, not a regular file"},
      {"a folder", [](const fs::path& f) { fs::create_directories(f); },
       "f0002.png' is a folder, not a regular file"},
      {"a link to nothing", [](const fs::path& f) { fs::create_symlink("gone.png", f); },
       "f0002.png': No such file or directory"},
      {"a link to a file", [](const fs::path& f) { fs::create_symlink("f0001.png", f); }, nullptr},
  };
  // Each case starts a fresh folder with f0001.png and f0003.png on either side, so only what
  // stands at f0002.png decides the outcome.
  for (const Case& c : cases) {
    TempFolder folder;
    for (const char* n : {"f0001.png", "f0003.png"}) touch(folder / n);
    c.make(folder / "f0002.png");
    const std::string message = refusal((folder / "f%04d.png").string());
    if (c.expected == nullptr) {
      EXPECT_EQ(message, "(accepted)") << c.what;
    } else {
      EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
  }
}

struct BadName {
  const char* sequenceText;  // relative to the temp folder
  const char* expected;
};

void PrintTo(const BadName& c, std::ostream* os) { *os << c.sequenceText; }

class BadSequence : public testing::TestWithParam<BadName> {};

TEST_P(BadSequence, IsRefusedWithReason) {
  TempFolder folder;
  // Every case sees the same folder: f0001.png and f0003.png (so number 2 is missing), plus
  // note.txt and an empty subfolder named empty.
  touch(folder / "f0001.png");
  touch(folder / "f0003.png");
  touch(folder / "note.txt");
  fs::create_directories(folder / "empty");
  const std::string message = refusal((folder / GetParam().sequenceText).string());
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// A pattern needs exactly one %d. A second %d, %s and a lone % are refused alike, %% alone leaves
// none, and %d in a folder part is refused because only the file name may vary.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSequence,
    testing::Values(BadName{"f%04d.png", "frame number 2 is missing"},
                    BadName{"g%04d.png", "no file matches"},
                    BadName{"f%04d%d.png", "exactly one %d"}, BadName{"f%s.png", "exactly one %d"},
                    BadName{"f%.png", "exactly one %d"}, BadName{"f%%.png", "no %d"},
                    BadName{"%04d/f.png", "only the file name"},
                    BadName{"nowhere/f%04d.png", "does not exist"},
                    BadName{"empty", "holds no .png files"}, BadName{"note.txt", "is a file"},
                    BadName{"missing", "does not exist"}));

TEST(ImageSequence, FrameOfAnotherSizeIsRefusedWhenRead) {
  TempFolder folder;
  drelix::host::writePng(folder / "0.png", RgbaImage(4, 3), false);
  drelix::host::writePng(folder / "1.png", RgbaImage(4, 3), false);
  // 2.png is 3 x 4 against 4 x 3 for the others, yet listing the folder accepts it. Only reading
  // frame 2 through the Layer refuses it, naming the file and its size.
  drelix::host::writePng(folder / "2.png", RgbaImage(3, 4), false);
  const drelix::host::Layer layer(
      "clip", drelix::host::pngFileSource(listImageSequence(folder.path().string()).files), 3, 2);
  EXPECT_EQ(layer.frame(1)->width(), 4);
  try {
    layer.frame(2);
    FAIL() << "mixed sizes accepted";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("2.png' is 3 x 4"), std::string::npos) << e.what();
  }
}

}  // namespace
