#include "fileio/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scoped_temp_dir.h"

namespace fileio {
namespace {

using testing_support::ScopedCurrentDir;
using testing_support::ScopedTempDir;

// Drive Q stands for the temporary directory, drive Z is not configured.
class DosPathTest : public testing::Test {
 protected:
  DosPathTest() : cwd_(dir_.path()) {
    ::setenv("TALLYRIX_DRIVE_Q", dir_.path().c_str(), 1);
    ::unsetenv("TALLYRIX_DRIVE_Z");
  }
  ~DosPathTest() override { ::unsetenv("TALLYRIX_DRIVE_Q"); }

  void MakeFile(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(dir_.Join(relative)).parent_path());
    dir_.Write(relative, "x");
  }

  ScopedTempDir dir_;
  ScopedCurrentDir cwd_;
};

TEST_F(DosPathTest, MapsSeparatorsAndDrivePrefixes) {
  const std::string q = dir_.path();
  const struct {
    std::string dosName;
    std::string hostPath;
  } cases[] = {
      {"", ""},
      {"VOTE.LOG", "VOTE.LOG"},
      {"SUB\\DIR/X.TXT", "SUB/DIR/X.TXT"},
      {"\\TALLYRIX-NOWHERE\\X.DAT", "/TALLYRIX-NOWHERE/X.DAT"},
      {"Z:\\TALLYRIX-NOWHERE\\X.DAT", "/TALLYRIX-NOWHERE/X.DAT"},
      {"z:X.DAT", "X.DAT"},
      {"Q:\\BOX\\X.DAT", q + "/BOX/X.DAT"},
      {"q:X.DAT", q + "/X.DAT"},
      {"Q:", q + "/"},
      {"Q:\\", q + "/"},
      {"1:X.DAT", "1:X.DAT"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.dosName), c.hostPath) << c.dosName;
}

TEST_F(DosPathTest, DriveDirectoryWithTrailingSlash) {
  ::setenv("TALLYRIX_DRIVE_Q", (dir_.path() + "/").c_str(), 1);
  EXPECT_EQ(HostPath("Q:\\A.TXT"), dir_.path() + "/A.TXT");
}

TEST_F(DosPathTest, FindsExistingComponentsWhateverTheirCase) {
  MakeFile("Box/Sub/File.Txt");
  const std::string q = dir_.path();
  const struct {
    std::string dosName;
    std::string hostPath;
  } cases[] = {
      {"Q:\\BOX\\SUB\\FILE.TXT", q + "/Box/Sub/File.Txt"},
      {"q:\\box\\sub\\file.txt", q + "/Box/Sub/File.Txt"},
      {"BOX\\SUB\\FILE.TXT", "Box/Sub/File.Txt"},
      // A missing last component is kept as given, below the resolved directories.
      {"Q:\\BOX\\SUB\\NEW.TXT", q + "/Box/Sub/NEW.TXT"},
      // Below a missing directory nothing is looked up.
      {"Q:\\NONE\\SUB\\FILE.TXT", q + "/NONE/SUB/FILE.TXT"},
      {"Q:\\BOX\\..\\BOX\\SUB", q + "/Box/../Box/Sub"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.dosName), c.hostPath) << c.dosName;
}

TEST_F(DosPathTest, ExactNameWinsOverOtherCaseVariants) {
  MakeFile("data.txt");
  MakeFile("DATA.TXT");
  MakeFile("Data.txt");
  EXPECT_EQ(HostPath("data.txt"), "data.txt");
  EXPECT_EQ(HostPath("Data.txt"), "Data.txt");
  // No exact match: the same one of the variants every time.
  EXPECT_EQ(HostPath("dAtA.TxT"), "DATA.TXT");
}

TEST_F(DosPathTest, FoldsOnlyAsciiLetters) {
  MakeFile("\x84.TXT");  // CP437 lower-case a-umlaut
  EXPECT_EQ(HostPath("\x8E.TXT"), "\x8E.TXT");
  EXPECT_EQ(HostPath("\x84.txt"), "\x84.TXT");
}

// The program lists a directory once; what others add to it afterwards is found all the
// same, and a new run (no listings) finds the same names.
TEST_F(DosPathTest, NamesAddedByOthersAfterTheListingAreFound) {
  MakeFile("Box/One.Txt");
  EXPECT_EQ(HostPath("BOX\\ONE.TXT"), "Box/One.Txt");
  MakeFile("Box/Two.Txt");
  MakeFile("Box/Sub/Three.Txt");
  EXPECT_EQ(HostPath("BOX\\TWO.TXT"), "Box/Two.Txt");
  EXPECT_EQ(HostPath("box\\sub\\three.txt"), "Box/Sub/Three.Txt");
  EXPECT_EQ(HostPath("BOX\\FOUR.TXT"), "Box/FOUR.TXT");
  ForgetListings();
  EXPECT_EQ(HostPath("BOX\\TWO.TXT"), "Box/Two.Txt");
}

TEST_F(DosPathTest, ExactHostPathLooksNothingUp) {
  MakeFile("Box/One.Txt");
  EXPECT_EQ(ExactHostPath("BOX\\ONE.TXT"), "BOX/ONE.TXT");
  EXPECT_EQ(ExactHostPath("Q:\\Box\\One.Txt"), dir_.path() + "/Box/One.Txt");
}

}  // namespace
}  // namespace fileio
