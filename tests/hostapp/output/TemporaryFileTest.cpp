// Files appear whole under their final names, or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostApp/HostError.h"
#include "HostApp/TemporaryFile.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using drelix::host::HostError;
using drelix::host::TemporaryFile;
using hostapp_test::TempFolder;

namespace {

// Directory iteration has no set order, so the names are sorted to make the comparisons stable.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes through the raw descriptor. A failed ASSERT here only returns from this helper; the
// calling test keeps running.
void writeText(const TemporaryFile& file, const std::string& text) {
  ASSERT_EQ(write(file.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// While it is open, the file exists only under a name containing "0001.png.drelix-partial-". After
// commit it holds the final name, with mode 0640 under umask 027. The abandoned 0002.png is never
// committed, so after its scope ends the folder holds only 0001.png.
TEST(TemporaryFile, CommitRenamesWithTheUmasksModeAndAbandonedFilesVanish) {
  TempFolder folder;
  const mode_t previous = umask(027);
  {
    TemporaryFile file(folder / "0001.png");
    writeText(file, "frame");
    EXPECT_EQ(entries(folder.path()).size(), 1u);
    EXPECT_NE(file.path().filename().string().find("0001.png.drelix-partial-"), std::string::npos);
    file.commit(false);
  }
  { TemporaryFile abandoned(folder / "0002.png"); }
  umask(previous);
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"0001.png"});
  struct stat info {};
  ASSERT_EQ(stat((folder / "0001.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file written under the final name after the temporary was opened must survive commit(false),
// which throws. With commit(true) it is replaced: the 6 bytes of "render" win over the 3 bytes of
// "old".
TEST(TemporaryFile, AFileThatAppearedMeanwhileIsKeptUnlessReplacing) {
  TempFolder folder;
  TemporaryFile late(folder / "0001.png");
  writeText(late, "render");
  hostapp_test::writeFileBytes(folder / "0001.png", {'m', 'i', 'n', 'e'});
  try {
    late.commit(false);
    FAIL() << "a file that appeared was overwritten";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("appeared while rendering"), std::string::npos);
  }
  EXPECT_EQ(hostapp_test::readFileBytes(folder / "0001.png"),
            (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));

  TemporaryFile forced(folder / "0002.png");
  writeText(forced, "render");
  hostapp_test::writeFileBytes(folder / "0002.png", {'o', 'l', 'd'});
  forced.commit(true);
  EXPECT_EQ(hostapp_test::readFileBytes(folder / "0002.png").size(), 6u);
}

}  // namespace
