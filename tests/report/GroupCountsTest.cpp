/*
 * Writes small result files as text and checks what is counted from them per group, how several
 * results roll up into one, and how the counts look as a page and on the command line. The row,
 * user and result helpers build the text; countsOf loads a file, adds the group licences found for
 * its path and returns the counts, and table turns those into plain rows to compare. History rows
 * name their program and PC by zero-based position in the lists above them, so the order of rows
 * in the test data matters.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Logger.h"
#include "report/GroupCounts.h"
#include "report/ReportPages.h"
#include "report/ResultRollup.h"
#include "result/RstFile.h"

using testing_support::crlf;
using testing_support::ko;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

using Table = std::vector<std::vector<std::string>>;

// The same text serves as input and as the expected bytes of a rolled-up file, so the order of the
// sections and the line ends count. An empty base leaves its section without a row.
std::string result(const std::vector<std::string>& sw, const std::vector<std::string>& users,
                   const std::vector<std::string>& history, const std::string& base = "") {
  std::vector<std::string> l = {"#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START"};
  if (!base.empty()) l.push_back(base);
  l.push_back("#BASEINFO_END");
  l.push_back("#SWLIST_START");
  l.insert(l.end(), sw.begin(), sw.end());
  l.push_back("#SWLIST_END");
  l.push_back("#USERINFO_START");
  l.insert(l.end(), users.begin(), users.end());
  l.push_back("#USERINFO_END");
  l.push_back("#PCHISTORY_START");
  l.insert(l.end(), history.begin(), history.end());
  l.push_back("#PCHISTORY_END");
  return crlf(l);
}

// The cells after group and PC name are fixed, so that a rolled-up file can be compared byte for
// byte.
std::string user(const std::string& group, const std::string& pc) {
  return group + "\t" + pc + "\tu\tc\to\t0\t-";
}

const std::string kWriter = "300\t1\t1\tAcme\tWriter\t1\tw.exe\t%I\t%L\t100";
// The 0 in the second cell makes this a suite: several component files of it on one PC are one
// install.
const std::string kSuite = "900\t0\t1\tAdobe\tSuite(Pro)\t-\t-\t%I\t%L\t500";
// The pattern is taken by value, so the shared constants keep their placeholders. Both must be
// present, or replace throws for a position past the end. row(kWriter, 3, 2) ends in w.exe, 3, 2,
// 100.
std::string row(std::string pattern, int installed, int licensed) {
  pattern.replace(pattern.find("%I"), 2, std::to_string(installed));
  pattern.replace(pattern.find("%L"), 2, std::to_string(licensed));
  return pattern;
}

// Flattens the groups into rows of nine cells: group, number, company, program, type, installed,
// licensed, illegal copies and their percentage.
Table table(const GroupCounts& counts) {
  Table t;
  for (const auto& g : counts.groups) {
    // The number starts again at 1 in each group.
    size_t n = 0;
    for (const auto& l : g.lines) t.push_back(counts.cells(g, l, ++n));
  }
  return t;
}

class GroupCountsTest : public ::testing::Test {
 protected:
  TempDir dir;
  // With split false, or when no group licences can be loaded for the path, groupCounts gets a
  // null pointer and has only the licences of the whole result to go by.
  GroupCounts countsOf(const std::string& path, bool split = true) {
    RstFile rst;
    EXPECT_TRUE(rst.load(path));
    GroupLicences licences;
    const bool have = split && loadGroupLicences(groupLicencesPath(path), licences);
    return groupCounts(roundOf(rst), have ? &licences : nullptr);
  }
};

TEST_F(GroupCountsTest, InstallsAndCopiesPerGroup) {
  // Writer on three PCs of two groups (licences for all only); a suite of
  // three component files on one PC of 개발부 (one install, its licences
  // that group's).
  writeFile(dir.file("r.rst"),
            result({row(kWriter, 3, 2), row(kSuite, 1, 0)},
                   {user(ko("영업부"), "S1"), user(ko("영업부"), "S2"), user(ko("개발부"), "D1")},
                   {"0\t0\tw.exe\tC:\\W", "0\t1\tw.exe\tC:\\W", "0\t2\tw.exe\tC:\\W", "1\t2\ta.exe\tC:\\A",
                    "1\t2\tb.exe\tC:\\B", "1\t2\tc.exe\tC:\\C"}));
  const GroupCounts counts = countsOf(dir.file("r.rst"));
  // Two licences for Writer cannot be divided between two groups, so its last three cells are
  // dashes. The suite sits in one group, so it is reckoned there: 1 installed less 0 licensed is 1
  // copy, 100 percent.
  EXPECT_EQ(table(counts), (Table{{ko("영업부"), "1", "Acme", "Writer", "1", "2", "-", "-", "-"},
                                  {ko("개발부"), "1", "Acme", "Writer", "1", "1", "-", "-", "-"},
                                  {ko("개발부"), "2", "Adobe", "Suite(Pro)", "0", "1", "0", "1", "100"}}));
  EXPECT_TRUE(counts.wholeOrganisation);
  EXPECT_EQ(counts.groups[0].pcs, 2);
  EXPECT_NE(counts.text().find(GroupCounts::wholeOrganisationNote()), std::string::npos);
}

TEST_F(GroupCountsTest, RollUpKeepsEachDepartmentsLicences) {
  // The 17th cell says 2 in both inputs, yet the roll-up below is expected to hold 3 there: it is
  // the number of PCs actually listed, 2 + 1, and not the sum of the cells.
  const std::string base = "-\t-\t-\t-\t-\t-\t-\t-\t-\tA\t-\tK\t-\tL\tI\t-\t2\t-\t-\t-\t0";
  writeFile(dir.file("sales.rst"),
            result({row(kWriter, 2, 1)}, {user(ko("영업부"), "S1"), user(ko("영업부"), "S2")},
                   {"0\t0\tw.exe\tC:\\W", "0\t1\tw.exe\tC:\\W"}, base));
  // The programs stand in the other order here, so the roll-up has to renumber the history: Writer
  // goes from row 1 to row 0, the suite from row 0 to row 1, and PC 0 becomes PC 2.
  writeFile(dir.file("dev.rst"), result({row(kSuite, 1, 1), row(kWriter, 1, 0)}, {user(ko("개발부"), "D1")},
                                        {"0\t0\ta.exe\tC:\\A", "1\t0\tw.exe\tC:\\W"}, base));
  RollupOutcome outcome = rollUpResults({dir.file("sales.rst"), dir.file("dev.rst")}, dir.file("org.rst"));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.warnings.empty());
  // Installs and licences add up per program; the PCs and history follow
  // department after department, grouped by program as a saved result is.
  EXPECT_EQ(readFile(dir.file("org.rst")),
            result({row(kWriter, 3, 1), row(kSuite, 1, 1)},
                   {user(ko("영업부"), "S1"), user(ko("영업부"), "S2"), user(ko("개발부"), "D1")},
                   {"0\t0\tw.exe\tC:\\W", "0\t1\tw.exe\tC:\\W", "0\t2\tw.exe\tC:\\W", "1\t2\ta.exe\tC:\\A"},
                   "-\t-\t-\t-\t-\t-\t-\t-\t-\tA\t-\tK\t-\tL\tI\t-\t3\t-\t-\t-\t0"));
  const GroupCounts counts = countsOf(dir.file("org.rst"));
  // Each department is measured against its own licences: sales has 2 installs and 1 licence, so 1
  // copy or 50 percent, while development has 1 install and none, so 100 percent.
  EXPECT_EQ(table(counts), (Table{{ko("영업부"), "1", "Acme", "Writer", "1", "2", "1", "1", "50"},
                                  {ko("개발부"), "1", "Acme", "Writer", "1", "1", "0", "1", "100"},
                                  {ko("개발부"), "2", "Adobe", "Suite(Pro)", "0", "1", "1", "0", "0"}}));
  // The departments' Writer licences, 1 + 0, match the 1 in the rolled-up list, so nothing falls
  // back to the whole organisation.
  EXPECT_FALSE(counts.wholeOrganisation);

  // A roll-up rolled up again (regions into the organisation) keeps the
  // licences of the departments below it, as does a roll-up of it alone.
  writeFile(dir.file("hr.rst"),
            result({row(kWriter, 1, 1)}, {user(ko("인사부"), "H1")}, {"0\t0\tw.exe\tC:\\W"}, base));
  ASSERT_TRUE(rollUpResults({dir.file("org.rst"), dir.file("hr.rst")}, dir.file("all.rst")).ok);
  ASSERT_TRUE(rollUpResults({dir.file("org.rst")}, dir.file("again.rst")).ok);
  for (const char* name : {"all.rst", "again.rst"}) {
    SCOPED_TRACE(name);
    Table rows = table(countsOf(dir.file(name)));
    // Stops before the indexing below if rows are missing.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{ko("영업부"), "1", "Acme", "Writer", "1", "2", "1", "1", "50"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{ko("개발부"), "1", "Acme", "Writer", "1", "1", "0", "1", "100"}));
  }
  // The added department comes last and brings its own licence: 1 installed, 1 licensed, no
  // copies.
  EXPECT_EQ(table(countsOf(dir.file("all.rst"))).back(),
            (std::vector<std::string>{ko("인사부"), "1", "Acme", "Writer", "1", "1", "1", "0", "0"}));

  // Licences changed in the organisation's result no longer add up to the
  // departments': those are counted for the whole organisation again.
  RstFile org;
  ASSERT_TRUE(org.load(dir.file("org.rst")));
  // The departments' licences still add up to 1, which no longer matches the 3 set here.
  org.swList().setCell(0, "RIGHT_CNT", "3");
  ASSERT_TRUE(org.save(dir.file("org.rst")));
  EXPECT_EQ(table(countsOf(dir.file("org.rst")))[0],
            (std::vector<std::string>{ko("영업부"), "1", "Acme", "Writer", "1", "2", "-", "-", "-"}));

  // The roll-up of one department is that department's result.
  ASSERT_TRUE(rollUpResults({dir.file("dev.rst")}, dir.file("one.rst")).ok);
  EXPECT_EQ(readFile(dir.file("one.rst")), readFile(dir.file("dev.rst")));
  // A plain result of one department needs no stored split, so no file for it appears beside the
  // output.
  EXPECT_FALSE(testing_support::exists(dir.file("one.rst.groups")));
}

TEST_F(GroupCountsTest, RollUpRefusesAPcOfTwoDepartmentsAndWarnsOfOtherLists) {
  writeFile(dir.file("a.rst"), result({row(kWriter, 1, 0)}, {user("A", "PC1")}, {"0\t0\tw.exe\tC:\\W"}));
  writeFile(dir.file("b.rst"), result({row(kWriter, 1, 0)}, {user("B", "PC1")}, {"0\t0\tw.exe\tC:\\W"}));
  // PC1 is listed under group A in one file and group B in the other, so it would be counted
  // twice. The whole roll-up fails and no output file is left.
  RollupOutcome outcome = rollUpResults({dir.file("a.rst"), dir.file("b.rst")}, dir.file("org.rst"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("PC PC1"), std::string::npos) << outcome.error;
  EXPECT_FALSE(testing_support::exists(dir.file("org.rst")));

  // The same program under another name and price: a result made with
  // another master list.
  writeFile(dir.file("c.rst"), result({"300\t1\t1\tAcme\tWriter 2\t1\tw.exe\t1\t0\t120"}, {user("C", "PC3")},
                                      {"0\t0\tw.exe\tC:\\W"}));
  outcome = rollUpResults({dir.file("a.rst"), dir.file("c.rst")}, dir.file("org.rst"));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // Name and price both differ, yet the program gives a single warning, and the roll-up still
  // succeeds.
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_NE(outcome.warnings[0].find("different master lists?"), std::string::npos);
}

TEST_F(GroupCountsTest, ThePageAndTheCommandLine) {
  writeFile(dir.file("r.rst"), result({"300\t1\t1\tA<b>\tWriter\t1\tw.exe\t1\t1\t100"}, {user("G&H", "PC1")},
                                      {"0\t0\tw.exe\tC:\\W"}));
  RstFile rst;
  ASSERT_TRUE(rst.load(dir.file("r.rst")));
  ReportPages pages(rst, dir.file("pages"));
  const std::string page = readFile(pages.makePage(ReportPage::kGroups));
  EXPECT_EQ(page.rfind(ko("<html><head><title>부서별 현황 - Quorvanta</title>"), 0), 0u);
  EXPECT_NE(page.find("A&lt;b&gt;"), std::string::npos);
  EXPECT_NE(page.find("G&amp;H (PC 1"), std::string::npos);
  // With one group there is nothing to divide, so the licences are shown and the note is left out.
  EXPECT_EQ(page.find(GroupCounts::wholeOrganisationNote()), std::string::npos);
  // Pages can also be asked for by number; 4 has to stay the number of the groups page.
  EXPECT_EQ(pages.makePage(4), pages.makePage(ReportPage::kGroups));

  auto r = runCli({"report", dir.file("r.rst"), "--by-group", "--home", dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Names are printed unescaped here, unlike on the page. Columns are padded by display width, a
  // Korean character taking two places: the first heading is 12 wide plus a gap of 2, so G&H is
  // followed by 11 spaces.
  EXPECT_EQ(r.out,
            "부서(그룹)명  순번  저작권사  프로그램명  구분  설치수량  정품수량  복제수량  불법복제율(%)\n"
            "G&H           1     A<b>      Writer      1     1         1         0         0\n");
  writeFile(dir.file("b.rst"), result({}, {user("B", "PC1")}, {}));
  // PC1 is in both files under different groups, so the command reports the failed roll-up with
  // exit code 1.
  r = runCli(
      {"rollup", "-o", dir.file("org.rst"), dir.file("r.rst"), dir.file("b.rst"), "--home", dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("PC PC1"), std::string::npos) << r.err;
  // The output path is also the input, which is turned down with exit code 2 and not the 1 of a
  // failed roll-up.
  EXPECT_EQ(runCli({"rollup", "-o", dir.file("r.rst"), dir.file("r.rst"), "--home", dir.path()}).exitCode, 2);
}

}  // namespace
