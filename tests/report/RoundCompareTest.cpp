/*
 * Checks the comparison of two audit rounds, from totals, results or single audit files, through
 * the library and through the command line. Most tests build small audits, collect them into a
 * totals file in a temporary folder, and turn each side into a round before comparing. The
 * comparison is then read as a table of programs and a table of PC differences, or as text, page
 * and sheet. Later tests read the same totals a piece at a time, change files during the read or
 * make writes fail. Those tests use settings that outlive a single call, so each setting is put
 * back once its checks are done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "XlsxReader.h"
#include "appcore/RoundFiles.h"
#include "collect/AuditFiles.h"
#include "collect/Collection.h"
#include "collect/TlsFile.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/XlsxFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "platform/Files.h"
#include "report/RoundCompare.h"
#include "result/RstFile.h"

using collect_test::Audit;
using collect_test::crlf;
using collect_test::osRow;
using collect_test::program;
using testing_support::ko;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

using Table = std::vector<std::vector<std::string>>;

class GoOn : public CollectSink {
 public:
  // False keeps the collection going after a file that fails, so one bad audit does not end the
  // run.
  bool stopAfterFailure(const std::string&) override { return false; }
};

// Gives each test its own folder and a package in which programs 101, 102 and 105 make up one
// Adobe suite. Ids such as 300 belong to no suite, so they appear as programs of their own.
class RoundCompareTest : public ::testing::Test {
 protected:
  TempDir dir;
  PackageFile package;
  // Numbers the audit and the totals files from one counter, so a test can call totals()
  // repeatedly without one round overwriting the files of another.
  int files = 0;
  void SetUp() override {
    ASSERT_TRUE(collect_test::writePackage(dir.file("package.dat"), {"900\tAdobe\tSuite\t101;102;105"},
                                           {"900\tPro\t500\t101;102;105;"}, package));
  }
  // The audits collected into a totals file; its path.
  std::string totals(const std::vector<Audit>& audits) {
    // The files are collected in the order of the audits given, which is also the order of the PCs
    // in the expected tables.
    std::vector<std::string> paths;
    for (const Audit& a : audits) paths.push_back(a.write(dir.file("a" + std::to_string(files++) + ".ipt")));
    TlsFile tls;
    GoOn sink;
    collectAuditFiles(tls, package, paths, sink, 0);
    const std::string path = dir.file("t" + std::to_string(files++) + ".tls");
    // A failed save is recorded but does not stop here: the fatal ASSERT macros need a function
    // that returns void, and this one returns the path.
    EXPECT_TRUE(tls.save(path));
    return path;
  }
  // Loads both totals files whole. They are locals, so the comparison that is returned has to stay
  // usable after both are destroyed.
  static RoundComparison compare(const std::string& before, const std::string& after) {
    TlsFile a, b;
    EXPECT_TRUE(a.load(before));
    EXPECT_TRUE(b.load(after));
    return compareRounds(roundOf(a), roundOf(b));
  }
};

// Turns the program rows into plain cells, so that a whole table is matched at once, its order
// included. For totals the cells are kind, maker, name, version, original file, count before,
// count now, difference and state.
Table programTable(const RoundComparison& c) {
  Table t;
  for (const auto& p : c.programs) t.push_back(c.programCells(p));
  return t;
}
// The cells are the change, group, PC, user, maker, program, folder and a remark. Changes of a
// whole PC have "-" for the three program cells and use the remark instead.
Table pcTable(const RoundComparison& c) {
  Table t;
  for (const auto& r : c.pcs) t.push_back(RoundComparison::pcCells(r));
  return t;
}

// Builds an audit whose user row differs only in group and PC name. The other cells are the same
// for every PC, so a difference found between rounds comes from the group, the name or the
// programs.
Audit pc(const std::string& group, const std::string& name, std::vector<std::string> sw) {
  Audit a;
  a.user = group + "\t" + name + "\tkim\tcpu\tos\t0\t-";
  a.sw = std::move(sw);
  return a;
}

// Covers the states a program or PC can take here. With P300 on two PCs before and one now, the
// row reads 2, 1, -1 and "changed"; a count that starts at 0 is "new" and one that falls to 0 is
// "gone".
TEST_F(RoundCompareTest, TotalsOfTwoRounds) {
  const std::string os = osRow("Windows 7", "1");
  struct Case {
    const char* label;
    std::vector<Audit> before, after;
    Table programs, pcs;
  };
  // In the last case 101, 102 and 105 together fold into one Suite(Pro), counted once, while 101
  // and 102 alone stay two programs. The suite therefore goes from 1 to 0 as both programs appear,
  // yet its removal takes three PC rows, one for each folder.
  const std::vector<Case> cases = {
      {"the same PC with the same programs",
       {pc("g", "PC1", {os, program("300")})},
       {pc("g", "PC1", {os, program("300")})},
       {{"1", "Microsoft", "Windows 7", "-", "-", "1", "1", "0", ko("같음")},
        {"1", "Acme", "P300", "1", "p300.exe", "1", "1", "0", ko("같음")}},
       {}},
      {"a program added and one removed",
       {pc("g", "PC1", {os, program("300")}), pc("g", "PC2", {os, program("300")})},
       {pc("g", "PC1", {os, program("301")}), pc("g", "PC2", {os, program("300")})},
       {{"1", "Microsoft", "Windows 7", "-", "-", "2", "2", "0", ko("같음")},
        {"1", "Acme", "P301", "1", "p301.exe", "0", "1", "+1", ko("신규")},
        {"1", "Acme", "P300", "1", "p300.exe", "2", "1", "-1", ko("변경")}},
       {{ko("추가"), "g", "PC1", "kim", "Acme", "P301", "C:\\P301", ""},
        {ko("삭제"), "g", "PC1", "kim", "Acme", "P300", "C:\\P300", ""}}},
      {"a PC that moved to another group, one that appears and one that goes",
       {pc("g", "PC1", {os}), pc("g", "OLD", {os})},
       {pc("h", "PC1", {os}), pc("g", "NEW", {os, program("300")})},
       {{"1", "Microsoft", "Windows 7", "-", "-", "2", "2", "0", ko("같음")},
        {"1", "Acme", "P300", "1", "p300.exe", "0", "1", "+1", ko("신규")}},
       {{ko("그룹 변경"), "h", "PC1", "kim", "-", "-", "-", ko("이전 그룹: g")},
        {ko("PC 추가"), "g", "NEW", "kim", "-", "-", "-", ko("프로그램 2개")},
        {ko("PC 삭제"), "g", "OLD", "kim", "-", "-", "-", ko("프로그램 1개")}}},
      {"a suite folded in one round only",
       {pc("g", "PC1", {os, program("101", "Adobe"), program("102", "Adobe"), program("105", "Adobe")})},
       {pc("g", "PC1", {os, program("101", "Adobe"), program("102", "Adobe")})},
       {{"1", "Microsoft", "Windows 7", "-", "-", "1", "1", "0", ko("같음")},
        {"1", "Adobe", "P101", "1", "p101.exe", "0", "1", "+1", ko("신규")},
        {"1", "Adobe", "P102", "1", "p102.exe", "0", "1", "+1", ko("신규")},
        {"0", "Adobe", "Suite(Pro)", "-", "-", "1", "0", "-1", ko("없어짐")}},
       {{ko("추가"), "g", "PC1", "kim", "Adobe", "P101", "C:\\P101", ""},
        {ko("추가"), "g", "PC1", "kim", "Adobe", "P102", "C:\\P102", ""},
        {ko("삭제"), "g", "PC1", "kim", "Adobe", "Suite(Pro)", "C:\\P101", ""},
        {ko("삭제"), "g", "PC1", "kim", "Adobe", "Suite(Pro)", "C:\\P102", ""},
        {ko("삭제"), "g", "PC1", "kim", "Adobe", "Suite(Pro)", "C:\\P105", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The two totals() calls may run in either order, as C++ leaves the order of arguments open.
    // The shared counter gives them different file names both ways.
    const RoundComparison comparison = compare(totals(c.before), totals(c.after));
    EXPECT_EQ(programTable(comparison), c.programs);
    EXPECT_EQ(pcTable(comparison), c.pcs);
  }
}

// Writes the text of a result file with an empty base information section. The three lists go in
// as they are given, so a history row must use the zero-based positions of its program and its PC.
std::string result(const std::vector<std::string>& sw, const std::vector<std::string>& users,
                   const std::vector<std::string>& history) {
  std::vector<std::string> l = {"#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START", "#BASEINFO_END",
                                "#SWLIST_START"};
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

// The installed count stays at 4 while the licensed count goes from 1 to 3. Copies are installed
// less licensed, so they fall from 3 to 1 and their share from 75 to 25 percent. That alone marks
// the program as changed, with an installation difference of 0.
TEST_F(RoundCompareTest, ResultsCompareLicencesAndCopies) {
  const std::string user = "g\tPC1\tkim\tc\to\t0\t-";
  writeFile(dir.file("old.rst"),
            result({"300\t1\t1\tAcme\tWriter\t1\tw.exe\t4\t1\t100"}, {user}, {"0\t0\tw.exe\tC:\\W"}));
  writeFile(dir.file("new.rst"),
            result({"300\t1\t1\tAcme\tWriter\t1\tw.exe\t4\t3\t100"}, {user}, {"0\t0\tw.exe\tC:\\W"}));
  RstFile a, b;
  ASSERT_TRUE(a.load(dir.file("old.rst")));
  ASSERT_TRUE(b.load(dir.file("new.rst")));
  const RoundComparison c = compareRounds(roundOf(a), roundOf(b));
  EXPECT_EQ(programTable(c), (Table{{"1", "Acme", "Writer", "1", "w.exe", "4", "4", "0", "1", "3", "3", "1",
                                     "75", "25", ko("변경")}}));
  // Licences belong to the program and not to a PC. With the same installation in both rounds, no
  // PC row is due.
  EXPECT_TRUE(c.pcs.empty());
}

// Programs from the registry list (keys) and those added by hand (adds) count as installed, like
// the ones in the main list. Windows 7 is in both rounds and so gives no row; the addition comes
// before the two removals.
TEST_F(RoundCompareTest, AuditFilesAreOnePcEach) {
  Audit before = pc("g", "PC1", {osRow("Windows 7", "1"), program("300")});
  before.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
  Audit after = pc("g", "PC1", {osRow("Windows 7", "1")});
  after.adds = {"A\tAP\t2\ta.exe\ta.exe\tC:\\A"};
  IptFile a, b;
  ASSERT_TRUE(a.load(before.write(dir.file("old.ipt"))));
  ASSERT_TRUE(b.load(after.write(dir.file("new.ipt"))));
  const RoundComparison c = compareRounds(roundOf(a), roundOf(b));
  EXPECT_EQ(pcTable(c), (Table{{ko("추가"), "g", "PC1", "kim", "A", "AP", "C:\\A", ""},
                               {ko("삭제"), "g", "PC1", "kim", "Acme", "P300", "C:\\P300", ""},
                               {ko("삭제"), "g", "PC1", "kim", "K", "KP", "C:\\K", ""}}));
}

// Puts markup characters both in a maker's name and in the name of a file, since each reaches the
// page by its own way.
TEST_F(RoundCompareTest, ThePageIsEscapedAsTheReportPages) {
  const std::string before = totals({pc("g", "PC1", {program("300", "A<b>&'\"")})});
  const std::string after = totals({pc("g", "PC1", {})});
  const std::string page = compare(before, after).page("old<x>.tls", "new.tls");
  // Searching backwards from position 0 can match only at the start, so this checks what the page
  // begins with.
  EXPECT_EQ(page.rfind(ko("<html><head><title>점검결과 비교 - Quorvanta</title>"), 0), 0u);
  EXPECT_NE(page.find("A&lt;b&gt;&amp;&#39;&quot;"), std::string::npos);
  EXPECT_NE(page.find("old&lt;x&gt;.tls"), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  // The closing tags are 23 characters long: 9 for the center tag and 7 each for body and html.
  EXPECT_EQ(page.substr(page.size() - 23), "</center></body></html>");
}

// Runs the command for each form of output, then for the arguments it refuses. Screen output is
// compared as UTF-8, the sheet and the page as cp949.
TEST_F(RoundCompareTest, CommandLine) {
  const std::string before = totals({pc("g", "PC1", {program("300")})});
  const std::string after = totals({pc("g", "PC1", {program("301")})});
  auto r = runCli({"compare", before, after, "--home", dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Aligned under the titles (a Korean letter is two columns wide, as it is
  // two bytes in cp949).
  EXPECT_NE(r.out.find("구분  저작권사  프로그램명  버전  원본파일명  이전 설치  현재 설치  증감  변경\n"
                       "1     Acme      P301        1     p301.exe    0          1          +1    신규\n"),
            std::string::npos)
      << r.out;

  // Both outputs are asked for in one run, and the folder for the page does not exist yet.
  r = runCli(
      {"compare", before, after, "-o", dir.file("c.xls"), "--html", dir.file("pages"), "--home", dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string sheet = readFile(dir.file("c.xls"));
  EXPECT_NE(sheet.find(ko("프로그램별 비교") + "\r\n"), std::string::npos);
  // The difference is a plain 1 in the sheet, where the screen shows +1.
  EXPECT_NE(sheet.find("1\tAcme\tP301\t1\tp301.exe\t0\t1\t1\t" + ko("신규") + "\r\n"), std::string::npos)
      << sheet;
  EXPECT_EQ(readFile(dir.file("pages/점검결과 비교.html")).rfind(ko("<html><head><title>점검결과 비교"), 0),
            0u);

  // A name ending in .xlsx (in any case) is a workbook, the counts numbers.
  if (xlsx::available()) {
    for (const char* name : {"c.xlsx", "C.XLSX"}) {
      SCOPED_TRACE(name);
      r = runCli({"compare", before, after, "-o", dir.file(name), "--home", dir.path()});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const testing_support::XlsxRows rows = testing_support::readXlsx(dir.file(name));
      // The row is found by its original file name, in cell 4. The size is tested first, so
      // shorter rows are passed over instead of being read past their end.
      auto row = std::find_if(rows.begin(), rows.end(), [](const auto& cells) {
        return cells.size() > 8 && cells[4].text == "p301.exe";
      });
      // Stops the test when no row was found, because the checks below dereference the iterator.
      ASSERT_NE(row, rows.end());
      EXPECT_EQ((*row)[2].text, "P301");
      EXPECT_TRUE((*row)[6].number);
      EXPECT_EQ((*row)[6].text, "1");
    }
  }

  struct Case {
    const char* label;
    std::vector<std::string> args;
    int exit;
  };
  // A result with empty lists is enough to give the second file another kind than the totals.
  writeFile(dir.file("x.rst"), result({}, {}, {}));
  // Exit code 2 stands for a request that cannot be carried out as given, and 1 for a file that is
  // missing. In the last case the output path is one of the inputs, which must be refused before
  // anything is written.
  const std::vector<Case> cases = {
      {"one file", {"compare", before}, 2},
      {"kinds differ", {"compare", before, dir.file("x.rst")}, 2},
      {"not a data file", {"compare", dir.file("package.dat"), dir.file("package.dat")}, 2},
      {"a file missing", {"compare", before, dir.file("none.tls")}, 1},
      {"the sheet replaces an input", {"compare", before, after, "-o", after}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.push_back("--home");
    args.push_back(dir.path());
    EXPECT_EQ(runCli(args).exitCode, c.exit);
  }
}

// The rounds read a piece at a time (and in runs on several threads) give
// what the rounds loaded whole give, in every output, whatever the size of
// the pieces.
TEST_F(RoundCompareTest, ReadInPiecesAsLoadedWhole) {
  // The rounds hold an unchanged PC, a changed one, one that moved, one that is new, one that is
  // gone and a suite that breaks up, so the pieces are cut across all these kinds of rows.
  const std::string os = osRow("Windows 7", "1");
  const std::string before = totals(
      {pc("g", "PC1", {os, program("300"), program("301")}), pc("g", "PC2", {os, program("302")}),
       pc("g", "OLD", {os}),
       pc("g", "PC3", {os, program("101", "Adobe"), program("102", "Adobe"), program("105", "Adobe")})});
  // PC0 comes first, so that the folders are numbered otherwise than in
  // the earlier file: PC1 holds the same texts in another order.
  const std::string after =
      totals({pc("g", "PC0", {os, program("303")}), pc("g", "PC1", {os, program("301"), program("300")}),
              pc("h", "PC2", {os, program("304")}), pc("g", "PC3", {os, program("101", "Adobe")})});
  const RoundComparison whole = compare(before, after);
  // PCs come in the order of the later round, and those that are gone follow at the end. PC1 is
  // missing because its two programs only changed places. PC2 gives its move first, then the
  // program added and the one removed.
  EXPECT_EQ(pcTable(whole), (Table{{ko("PC 추가"), "g", "PC0", "kim", "-", "-", "-", ko("프로그램 2개")},
                                   {ko("그룹 변경"), "h", "PC2", "kim", "-", "-", "-", ko("이전 그룹: g")},
                                   {ko("추가"), "h", "PC2", "kim", "Acme", "P304", "C:\\P304", ""},
                                   {ko("삭제"), "h", "PC2", "kim", "Acme", "P302", "C:\\P302", ""},
                                   {ko("추가"), "g", "PC3", "kim", "Adobe", "P101", "C:\\P101", ""},
                                   {ko("삭제"), "g", "PC3", "kim", "Adobe", "Suite(Pro)", "C:\\P101", ""},
                                   {ko("삭제"), "g", "PC3", "kim", "Adobe", "Suite(Pro)", "C:\\P102", ""},
                                   {ko("삭제"), "g", "PC3", "kim", "Adobe", "Suite(Pro)", "C:\\P105", ""},
                                   {ko("PC 삭제"), "g", "OLD", "kim", "-", "-", "-", ko("프로그램 1개")}}));
  // One byte at a time cuts every row and marker apart, while the larger sizes cut at other
  // places.
  for (size_t piece : {1u, 2u, 7u, 64u, 0u}) {
    SCOPED_TRACE(piece);
    setRoundPieceBytesForTesting(piece);
    // Fresh tables for each size, so that nothing read with one size can hide a fault with the
    // next. They are shared pointers because this form of the comparison takes them so.
    auto a = std::make_shared<RoundTable>(), b = std::make_shared<RoundTable>();
    std::string reason;
    ASSERT_EQ(readRoundTable(before, Round::kTotals, *a, reason), RoundRead::kRead);
    ASSERT_EQ(readRoundTable(after, Round::kTotals, *b, reason), RoundRead::kRead);
    const RoundComparison read = compareRounds(a, b);
    EXPECT_EQ(read.text(), whole.text());
    EXPECT_EQ(read.page("a", "b"), whole.page("a", "b"));
    EXPECT_EQ(read.sheet().tabText(), whole.sheet().tabText());
  }
  // The size is a setting of the whole process and would otherwise reach the tests that run after
  // this one.
  setRoundPieceBytesForTesting(0);
}

// A file that the loader reads with a word in the log is loaded whole (and
// compares as it always did); a damaged one, or one that changes while it
// is read, does not load and the log says why.
TEST_F(RoundCompareTest, FilesThatAreNotReadInPieces) {
  const std::string before = totals({pc("g", "PC1", {program("300")})});
  const std::string after = totals({pc("g", "PC1", {program("301")})});
  const std::string text = readFile(after);
  // Position of the marker that closes the history, the last section. Rows put in before it join
  // the history, and text cut off there leaves the section open.
  const size_t end = text.find("#PCHISTORY_END");
  ASSERT_NE(end, std::string::npos);

  // A history row of four cells: refused (and logged) by the loader.
  const std::string refused = dir.file("refused.tls");
  writeFile(refused, text.substr(0, end) + "1\t0\t0\tx.exe\r\n" + text.substr(end));
  RoundTable t;
  std::string reason;
  // The reader in pieces gives the file up without calling it bad; loadRounds below then loads it
  // whole.
  EXPECT_EQ(readRoundTable(refused, Round::kTotals, t, reason), RoundRead::kReadWhole);
  LoadedRound old, now;
  {
    LogCapture log;
    ASSERT_EQ(loadRounds(before, refused, old, now), 0);
    // Logged once, by the load of the whole file.
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("PCHISTORY INSERT FALE") != std::string::npos; }),
              1);
  }
  // The refused row leaves no trace: the comparison equals that of the file without it.
  EXPECT_EQ(compareRounds(old.round, now.round).text(), compare(before, after).text());

  struct Case {
    const char* label;
    std::string file;
    // Called with the path of a file being read, which lets a case change that file at this
    // moment. It stays empty where the file is bad from the start.
    std::function<void(const std::string&)> hook;
    const char* logged;
  };
  const std::string damaged = dir.file("damaged.tls"), changing = dir.file("changing.tls");
  writeFile(damaged, text.substr(0, end));
  writeFile(changing, text);
  // The hooks test the path because loadRounds also reads the earlier round, which has to stay as
  // it is.
  const std::vector<Case> cases = {
      {"damaged", damaged, nullptr, "TLS DAMAGED"},
      {"grows while read", changing,
       [&](const std::string& path) {
         if (path == changing) writeFile(changing, readFile(changing) + "more\r\n");
       },
       "TLS FILE READ FAIL : "},
      {"cut while read", changing,
       [&](const std::string& path) {
         if (path == changing) writeFile(changing, text.substr(0, end / 2));
       },
       "TLS FILE READ FAIL : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Undoes what the hook of the case before did to the file.
    writeFile(changing, text);
    setRoundReadHookForTesting(c.hook);
    LogCapture log;
    LoadedRound loaded;
    EXPECT_FALSE(loadRound(c.file, loaded));
    bool said = false;
    for (const std::string& line : log.lines()) said = said || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(said) << (log.lines().empty() ? std::string() : log.lines()[0]);
    // (A file read again on the calling thread fails again.)
    writeFile(changing, text);
    // The earlier round is good and the later one is bad, which gives 2; when both load, the value
    // is 0.
    EXPECT_EQ(loadRounds(before, c.file, old, now), 2);
  }
  // The hooks refer to local variables of this test, so they must not stay set after it returns.
  setRoundReadHookForTesting(nullptr);
}

// An output whose writing fails says why and leaves the file that was there
// as it was, with no half-written file beside it.
TEST_F(RoundCompareTest, AFailedWriteLeavesNoHalfFile) {
  const std::string before = totals({pc("g", "PC1", {program("300")})});
  const std::string after = totals({pc("g", "PC1", {program("301")})});
  auto a = std::make_shared<RoundTable>(), b = std::make_shared<RoundTable>();
  std::string reason;
  ASSERT_EQ(readRoundTable(before, Round::kTotals, *a, reason), RoundRead::kRead);
  ASSERT_EQ(readRoundTable(after, Round::kTotals, *b, reason), RoundRead::kRead);
  const RoundComparison c = compareRounds(a, b);
  // A folder of its own, so that the listing at the end shows the outputs and whatever a failed
  // write left beside them.
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  std::vector<std::string> names = {"c.xls"};
  if (xlsx::available()) names.push_back("c.xlsx");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = out + "/" + name;
    writeFile(path, "old");
    // The text fails as it is written, the workbook when it takes the
    // target's place.
    platform::injectFileFault(name == "c.xls" ? platform::FileStep::Write : platform::FileStep::Rename, name);
    // Emptied first, so that text found afterwards must come from this write.
    reason.clear();
    EXPECT_NE(c.writeSheet(path, reason), 0);
    // The fault is lifted before the file is read back, so the check itself meets no fault.
    platform::clearFileFaults();
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(readFile(path) == "old");
  }
  // The page's name is given in cp949 and has to be converted to the platform's encoding before it
  // can name a file.
  const std::string page = out + "/" + codepage::cp949ToNative(comparisonPageName());
  writeFile(page, "old");
  platform::injectFileFault(platform::FileStep::Write, "");
  reason.clear();
  // An empty path is how this function reports failure, while writeSheet returns a value other
  // than 0.
  EXPECT_EQ(writeComparisonPage(c, out, "a", "b", reason), "");
  platform::clearFileFaults();
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(readFile(page) == "old");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(out)) left.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = names;
  expected.push_back(codepage::cp949ToNative(comparisonPageName()));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
