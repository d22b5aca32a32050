/*
 * Turns DOS names into host paths, first by drive and separator rules, then by looking up each
 * component in a real directory tree without regard to case. Some cases compare the path that
 * ResolveDosPath returns; others open the file through DosTextReader or DosTextWriter, which shows
 * that they resolve names the same way.
 */
#include "dos/host_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "dos/dos_error.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::MakeDirectory;
using korvada::testing::PathExists;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

std::string ReadFirstLine(std::string_view dos_name) {
  DosTextReader reader(dos_name);
  ShortString line;
  reader.ReadLine(line);
  return line.str();
}

TEST(ResolveDosPath, MapsDrivesAndSeparators) {
  ScopedTempDir dir;
  struct Case {
    std::string_view dos_name;
    std::string_view host_path;
  };
  // C: in either case is dropped, a leading separator of either kind means the host root, runs of
  // separators shrink to one and a trailing one goes. Thus "A\\\\B//C", which is A, two
  // backslashes, B, two slashes, C, becomes A/B/C.
  const Case cases[] = {
      {"", "."},
      {"C:", "."},
      {"c:", "."},
      {"C:NAME", "NAME"},
      {"c:NAME", "NAME"},
      {"C:\\", "/"},
      {"\\", "/"},
      {"/", "/"},
      {"C:\\NAME", "/NAME"},
      {"\\NAME", "/NAME"},
      {"/NAME", "/NAME"},
      {"A\\B/C", "A/B/C"},
      {"A\\\\B//C", "A/B/C"},
      {"\\\\A", "/A"},
      {"A\\", "A"},
      {"1:NAME", "1:NAME"},  // not a drive letter
  };
  for (const Case& c : cases) {
    const HostPath host = ResolveDosPath(c.dos_name);
    EXPECT_EQ(Code(host.error), 0) << c.dos_name;
    EXPECT_EQ(host.path, c.host_path) << c.dos_name;
  }
  // Any other drive letter is refused with 15, whether bare, relative or rooted.
  for (const std::string_view name : {"D:", "d:NAME", "A:\\NAME", "z:x"}) {
    EXPECT_EQ(Code(ResolveDosPath(name).error), 15) << name;
  }
}

TEST(ResolveDosPath, FindsExistingComponentsCaseBlind) {
  ScopedTempDir dir;
  WriteFile("arrldxb/arld045.txt", "lower\r\n");
  WriteFile("OpDx/Bulletin.Txt", "mixed\r\n");
  struct Case {
    std::string_view dos_name;
    std::string_view host_path;
  };
  const Case cases[] = {
      {"ARRLDXB\\", "arrldxb"},
      {"ARRLDXB\\ARLD045.TXT", "arrldxb/arld045.txt"},
      {"c:ArrlDxb\\Arld045.txt", "arrldxb/arld045.txt"},
      {"OPDX\\BULLETIN.TXT", "OpDx/Bulletin.Txt"},
      {"opdx/bulletin.txt", "OpDx/Bulletin.Txt"},
      // Below a missing component nothing is looked up.
      {"ARRLDXB\\NEW.TXT", "arrldxb/NEW.TXT"},
      {"MISSING\\ARLD045.TXT", "MISSING/ARLD045.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDosPath(c.dos_name).path, c.host_path) << c.dos_name;
  }
  EXPECT_EQ(ReadFirstLine("ARRLDXB\\ARLD045.TXT"), "lower");
  EXPECT_EQ(ReadFirstLine("opdx\\BULLETIN.txt"), "mixed");
}

TEST(ResolveDosPath, PrefersTheExactNameThenTheFirstInByteOrder) {
  ScopedTempDir dir;
  WriteFile("arrldxb/F", "lower\r\n");
  WriteFile("ArrlDxb/F", "mixed\r\n");
  WriteFile("ARRLDXB/F", "upper\r\n");
  EXPECT_EQ(ReadFirstLine("arrldxb\\F"), "lower");
  EXPECT_EQ(ReadFirstLine("ArrlDxb\\F"), "mixed");
  EXPECT_EQ(ReadFirstLine("ARRLDXB\\F"), "upper");
  // No exact match: "ARRLDXB" < "ArrlDxb" < "arrldxb" in byte order.
  EXPECT_EQ(ResolveDosPath("aRRLDXB\\F").path, "ARRLDXB/F");
  // With the first candidate gone, the lookup falls to the next in byte order, ArrlDxb.
  std::filesystem::remove_all("ARRLDXB");
  EXPECT_EQ(ReadFirstLine("aRRLDXB\\F"), "mixed");
}

TEST(ResolveDosPath, ResolvesFromTheRoot) {
  ScopedTempDir dir;
  WriteFile("Sub/File.Txt", "rooted\r\n");
  // Only the last two components change case, and the whole path uses backslashes, so the lookup
  // has to start at the root.
  std::string dos = "C:" + dir.path() + "/SUB/FILE.TXT";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(ResolveDosPath(dos).path, dir.path() + "/Sub/File.Txt") << dos;
  EXPECT_EQ(ReadFirstLine(dos), "rooted") << dos;
}

TEST(ResolveDosPath, NewFileKeepsItsNameAsGiven) {
  ScopedTempDir dir;
  MakeDirectory("out");
  {
    // The directory is matched to the existing "out", while the file name has no match and keeps
    // its own capitals.
    DosTextWriter writer("OUT\\NewFile.Txt");
    writer.WriteLine("x");
    writer.Close();
  }
  EXPECT_EQ(ReadFile("out/NewFile.Txt"), "x\r\n");
  EXPECT_FALSE(PathExists("out/NEWFILE.TXT"));
  // The writer made no second directory beside "out".
  EXPECT_FALSE(PathExists("OUT"));
}

TEST(EqualsIgnoringCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("ArLd045.TxT", "ARLD045.txt"));
  EXPECT_FALSE(EqualsIgnoringCase("ARLD", "ARLD0"));
  EXPECT_FALSE(EqualsIgnoringCase("[", "{"));  // 0x5B vs 0x7B: not letters
  // These bytes differ by 0x20, just as "A" and "a" do, but bytes above 127 are not folded.
  EXPECT_FALSE(EqualsIgnoringCase("\xC4", "\xE4"));
}

}  // namespace
}  // namespace korvada::dos
