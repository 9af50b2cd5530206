/*
 * Loads the checklist, filter and package lists from scrambled files and checks their rows,
 * lookups and log lines. The fixture scrambles plain text with the default key and writes it to a
 * temporary home; load() then has to undo that, find the section markers and fill the tables. A
 * refused row is logged and skipped, while a missing or misplaced marker fails the whole load. The
 * last tests read the lists from the build folder, and tell a list's kind from its path alone.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/ListSource.h"
#include "data/PackageFile.h"

using testing_support::ko;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Puts CR LF behind the last line too, so an end marker is a complete line.
std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

std::string scrambled(const std::string& plain) {
  return MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey));
}

// GoogleTest makes a new fixture object for each test, so the tests can share file names such as
// checklist.dat without seeing one another's files.
class MasterListTest : public ::testing::Test {
 protected:
  testing_support::TempHome home;
  std::string write(const std::string& name, const std::string& plain) {
    writeFile(home.file(name), scrambled(plain));
    return home.file(name);
  }
};

TEST_F(MasterListTest, ChecklistLookups) {
  std::string path =
      write("checklist.dat",
            lines({"#HEADER_START", "2026122301", "#HEADER_END", "#CHECKLIST_START",
                   "1001\tMicrosoft Corporation\tMicrosoft Office "
                   "2010\t14\tWinWord.exe\twinword.exe\tMicrosoft\tWord 2010\t200000",
                   "1006\tMicrosoft Corporation\tMicrosoft Office "
                   "2016\t16\tWinWord.exe\tWINWORD.EXE\tMicrosoft\tWord 2016\t250000",
                   "2000\tACME\t\t1\tA.EXE\tA.EXE\tACME\tA\t0",
                   "2001\tACME\t\t1\tA.EXE\tB.EXE\tACME\tA again\t0", "bad\trow", "#CHECKLIST_END"}));
  // Must stand before the load, since refused rows are logged while the list is read.
  LogCapture log;
  ChecklistFile list;
  ASSERT_TRUE(list.load(path));
  EXPECT_EQ(list.version(), "2026122301");
  // One bad row gives two lines, first from the table and then from the list. The load still
  // succeeds.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : bad\trow",
                                                   "CHECKLIST INSERT FALE : bad\trow"}));
  // Same program-file name twice: the later row; case never matters.
  EXPECT_EQ(list.findByExe("WINWORD.EXE"), 1);
  EXPECT_EQ(list.findByExe("winword.exe"), 1);
  // Row 3 has A.EXE in its fifth cell and B.EXE in its sixth, so this lookup goes by the sixth.
  EXPECT_EQ(list.findByExe("b.exe"), 3);
  EXPECT_EQ(list.findByExe("none.exe"), -1);
  std::string text = "prefix";
  // The key is made of company, product, version and the fifth cell, with tabs between. Version 14
  // picks row 0 where the lookup by program file gave row 1. A hit appends the row to `text`, with
  // a tab behind each cell, and keeps what was there.
  EXPECT_EQ(list.findByKey("microsoft corporation\tMICROSOFT OFFICE 2010\t14\twinword.exe", text), 0);
  EXPECT_EQ(text,
            "prefix1001\tMicrosoft Corporation\tMicrosoft Office "
            "2010\t14\tWinWord.exe\twinword.exe\tMicrosoft\tWord 2010\t200000\t");
  // An empty cell loads as "-" and the key holds it; the later equal key wins.
  text.clear();
  // Rows 2 and 3 both have this key, as they differ in the sixth cell, which is no part of it.
  EXPECT_EQ(list.findByKey("ACME\t-\t1\tA.EXE", text), 3);
  text = "something";
  // The trailing space is not trimmed, so the key is unknown. A miss empties `text`, unlike a hit,
  // which adds to it.
  EXPECT_EQ(list.findByKey("ACME\t-\t1\tA.EXE ", text), -1);
  EXPECT_EQ(text, "");
}

TEST_F(MasterListTest, EmptyListsLoad) {
  // Markers with no rows between them make a valid list, not a damaged one.
  ChecklistFile c;
  EXPECT_TRUE(c.load(write(
      "checklist.dat", lines({"#HEADER_START", "1", "#HEADER_END", "#CHECKLIST_START", "#CHECKLIST_END"}))));
  EXPECT_TRUE(c.isLoaded());
  EXPECT_EQ(c.listTable().rowCount(), 0);
  PackageFile p;
  EXPECT_TRUE(p.load(write("package.dat", lines({"#HEADER_START", "#HEADER_END", "#PACKAGE_START",
                                                 "#PACKAGE_END", "#SUB_START", "#SUB_END"}))));
  FilterFile f;
  EXPECT_TRUE(f.load(
      write("filter.dat", lines({"#HEADER_START", "1", "#HEADER_END", "#SWLIST_START", "#SWLIST_END"}))));
  EXPECT_EQ(f.findByKey("a\tb\tc\td"), -1);
}

TEST_F(MasterListTest, FilterLookups) {
  FilterFile f;
  ASSERT_TRUE(f.load(write("filter.dat", lines({"#HEADER_START", "1", "#HEADER_END", "#SWLIST_START",
                                                "MICROSOFT\tNOTEPAD\t6\tNOTEPAD.EXE", "x\ty\t1\tz.exe",
                                                "x\ty\t1\tz.exe", "#SWLIST_END"}))));
  EXPECT_EQ(f.findByKey("microsoft\tnotepad\t6\tnotepad.exe"), 0);
  // Rows 1 and 2 are equal and the later one is found, as in the checklist.
  EXPECT_EQ(f.findByKey("X\tY\t1\tZ.EXE"), 2);
  EXPECT_EQ(f.findByKey("x\ty\t1\tz.exe "), -1);
}

TEST_F(MasterListTest, FailuresAreLoggedInEachListsWords) {
  struct Case {
    const char* label;
    // Run later, inside the loop, so that the files are written and the list is loaded while that
    // case's log capture is alive.
    std::function<bool()> load;
    std::vector<std::string> log;
  } cases[] = {
      {"checklist missing",
       [&] {
         ChecklistFile c;
         return c.load(home.file("none.dat"));
       },
       {"CHECKLIST FILE OPEN FAIL : No such file or directory", "CHECKLIST DECRYPT FAIL"}},
      {"filter missing",
       [&] {
         FilterFile c;
         return c.load(home.file("none.dat"));
       },
       {"CHECKLIST FILE OPEN FAIL : No such file or directory", "FILTER DECRYPT FAIL"}},
      {"package missing",
       [&] {
         PackageFile c;
         return c.load(home.file("none.dat"));
       },
       {"CHECKLIST FILE OPEN FAIL : No such file or directory", "PACKAGE DECRYPT FAIL"}},
      {"checklist empty",
       [&] {
         ChecklistFile c;
         // The file opens, so no open failure is logged; it fails for want of its markers.
         return c.load(write("e.dat", ""));
       },
       {"CHECKLIST DAMAGED"}},
      {"checklist scrambled with another key",
       [&] {
         // A different key is not reported as such: the text comes out without readable markers
         // and counts as damage.
         writeFile(home.file("k.dat"), MasterFile::scramble(lines({"#HEADER_START", "1", "#HEADER_END",
                                                                   "#CHECKLIST_START", "#CHECKLIST_END"}),
                                                            "0000000000000000"));
         ChecklistFile c;
         return c.load(home.file("k.dat"));
       },
       {"CHECKLIST DAMAGED"}},
      {"package without its #SUB end",
       [&] {
         PackageFile c;
         return c.load(write("p.dat", lines({"#HEADER_START", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END",
                                             "#SUB_START"})));
       },
       {"PACKAGE DAMAGED"}},
      {"filter end before start",
       [&] {
         FilterFile c;
         // All four markers are there, but an end before its start makes no section.
         return c.load(
             write("f.dat", lines({"#HEADER_START", "#HEADER_END", "#SWLIST_END", "#SWLIST_START"})));
       },
       {"FILTER DAMAGED"}},
  };
  for (auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(c.load()) << c.label;
    EXPECT_EQ(log.lines(), c.log) << c.label;
  }
}

TEST_F(MasterListTest, PackageRowsAndRefusals) {
  LogCapture log;
  PackageFile p;
  ASSERT_TRUE(p.load(write(
      "package.dat", lines({"#HEADER_START", "7", "#HEADER_END", "#PACKAGE_START",
                            "1901\tMicrosoft\tOffice\t1001;1002", "short", "#PACKAGE_END", "#SUB_START",
                            "1901\tStandard\t640000\t1001;1002;", "9999\t-\t1\t5;", "x", "#SUB_END"}))));
  EXPECT_EQ(p.table("#PACKAGE")->rowCount(), 1);
  // The row 9999 has no package of that number above and is loaded all the same: the load does not
  // match the two sections against each other.
  EXPECT_EQ(p.table("#SUB")->rowCount(), 2);
  // An unknown section gives a null pointer, so a caller with a name it isn't sure of has to test
  // the result.
  EXPECT_EQ(p.table("#OTHER"), nullptr);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"MULTI TABLE ADD FALSE : short", "PACKAGE INSERT FALE : short",
                                      "MULTI TABLE ADD FALSE : x", "SUB PACKAGE INSERT FALE : x"}));
}

TEST_F(MasterListTest, TheShippedListsLoad) {
  // Needs the built lists in the bin folder of the build tree.
  const std::string bin = std::string(QUORVANTA_BINARY_DIR) + "/bin/";
  ChecklistFile c;
  FilterFile f;
  PackageFile p;
  LogCapture log;
  ASSERT_TRUE(c.load(bin + "checklist.dat"));
  ASSERT_TRUE(f.load(bin + "filter.dat"));
  ASSERT_TRUE(p.load(bin + "package.dat"));
  // The streamed text is evaluated just when the check fails, and then there is a first line, so
  // front() is never called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  // A lower bound, so the list may grow without a change here.
  EXPECT_GT(c.listTable().rowCount(), 30);
  EXPECT_GE(p.table("#SUB")->rowCount(), 2);
  EXPECT_GE(c.findByExe("7za.exe"), 0);
  std::string text;
  // Korean vendor names arrive as cp949.
  bool korean = false;
  for (int r = 0; r < c.listTable().rowCount(); ++r)
    korean |= c.listTable().cell(r, "DISP_COMPANY") == ko("한글과컴퓨터");
  EXPECT_TRUE(korean);
}

TEST_F(MasterListTest, LinesEndingInCrCrLfLoadLikeCrLf) {
  // A list edited on a system that wrote CR LF over CR LF: each line keeps a
  // stray CR, which must not stay in the markers or the cells.
  std::string plain =
      lines({"#HEADER_START", "2026122301", "#HEADER_END", "#CHECKLIST_START",
             "1001\tMS\tOffice\t14\tWinWord.exe\twinword.exe\tMicrosoft\tWord\t200000", "#CHECKLIST_END"});
  std::string doubled;
  for (char c : plain) {
    // The text already has CR LF, so one more CR before the LF gives CR CR LF.
    if (c == '\n') doubled += '\r';
    doubled += c;
  }
  LogCapture log;
  ChecklistFile list;
  ASSERT_TRUE(list.load(write("checklist.dat", doubled)));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  EXPECT_EQ(list.version(), "2026122301");
  ASSERT_EQ(list.listTable().rowCount(), 1);
  // PRICE is the last cell of its line, where a stray CR would stick and give "200000" plus CR.
  EXPECT_EQ(list.listTable().cell(0, "PRICE"), "200000");
  EXPECT_EQ(list.findByExe("WINWORD.EXE"), 0);
}

}  // namespace

// The kind a list's file name tells, after the last separator of either
// kind: paths from Windows ("\") read as those from POSIX.
TEST(ListSourceKind, FromTheFileNameAfterEitherSeparator) {
  using listsource::ListKind;
  struct Case {
    const char* path;
    ListKind kind;
  };
  // Case, extension and a missing extension make no difference, but the name before the extension
  // must match as a whole: "my-checklist" is unknown. In "C:\Lists/sub\checklist" the last
  // separator is the backslash, so "checklist" is left.
  const Case cases[] = {
      {"checklist.dat", ListKind::kChecklist},
      {"/srv/lists/FILTER.txt", ListKind::kFilter},
      {"C:\\Lists\\package.bak", ListKind::kPackage},
      {"C:\\Lists/sub\\checklist", ListKind::kChecklist},
      {"C:\\checklist.dat\\other.dat", ListKind::kUnknown},  // a folder's name tells nothing
      {"/srv/filter.dat/notes.txt", ListKind::kUnknown},
      {"my-checklist.dat", ListKind::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(listsource::kindFromName(c.path), c.kind);
  }
}
