#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "XlsxReader.h"
#include "collect/AuditFiles.h"
#include "collect/Collection.h"
#include "collect/TlsFile.h"
#include "core/Codepage.h"
#include "core/XlsxFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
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
  bool stopAfterFailure(const std::string&) override { return false; }
};

class RoundCompareTest : public ::testing::Test {
 protected:
  TempDir dir;
  PackageFile package;
  int files = 0;
  void SetUp() override {
    ASSERT_TRUE(collect_test::writePackage(dir.file("package.dat"), {"900\tAdobe\tSuite\t101;102;105"},
                                           {"900\tPro\t500\t101;102;105;"}, package));
  }
  // The audits collected into a totals file; its path.
  std::string totals(const std::vector<Audit>& audits) {
    std::vector<std::string> paths;
    for (const Audit& a : audits) paths.push_back(a.write(dir.file("a" + std::to_string(files++) + ".ipt")));
    TlsFile tls;
    GoOn sink;
    collectAuditFiles(tls, package, paths, sink, 0);
    const std::string path = dir.file("t" + std::to_string(files++) + ".tls");
    EXPECT_TRUE(tls.save(path));
    return path;
  }
  static RoundComparison compare(const std::string& before, const std::string& after) {
    TlsFile a, b;
    EXPECT_TRUE(a.load(before));
    EXPECT_TRUE(b.load(after));
    return compareRounds(roundOf(a), roundOf(b));
  }
};

Table programTable(const RoundComparison& c) {
  Table t;
  for (const auto& p : c.programs) t.push_back(c.programCells(p));
  return t;
}
Table pcTable(const RoundComparison& c) {
  Table t;
  for (const auto& r : c.pcs) t.push_back(RoundComparison::pcCells(r));
  return t;
}

Audit pc(const std::string& group, const std::string& name, std::vector<std::string> sw) {
  Audit a;
  a.user = group + "\t" + name + "\tkim\tcpu\tos\t0\t-";
  a.sw = std::move(sw);
  return a;
}

TEST_F(RoundCompareTest, TotalsOfTwoRounds) {
  const std::string os = osRow("Windows 7", "1");
  struct Case {
    const char* label;
    std::vector<Audit> before, after;
    Table programs, pcs;
  };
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
    const RoundComparison comparison = compare(totals(c.before), totals(c.after));
    EXPECT_EQ(programTable(comparison), c.programs);
    EXPECT_EQ(pcTable(comparison), c.pcs);
  }
}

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
  EXPECT_TRUE(c.pcs.empty());
}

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

TEST_F(RoundCompareTest, ThePageIsEscapedAsTheReportPages) {
  const std::string before = totals({pc("g", "PC1", {program("300", "A<b>&'\"")})});
  const std::string after = totals({pc("g", "PC1", {})});
  const std::string page = compare(before, after).page("old<x>.tls", "new.tls");
  EXPECT_EQ(page.rfind(ko("<html><head><title>점검결과 비교 - Quorvanta</title>"), 0), 0u);
  EXPECT_NE(page.find("A&lt;b&gt;&amp;&#39;&quot;"), std::string::npos);
  EXPECT_NE(page.find("old&lt;x&gt;.tls"), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 23), "</center></body></html>");
}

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

  r = runCli(
      {"compare", before, after, "-o", dir.file("c.xls"), "--html", dir.file("pages"), "--home", dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string sheet = readFile(dir.file("c.xls"));
  EXPECT_NE(sheet.find(ko("프로그램별 비교") + "\r\n"), std::string::npos);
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
      auto row = std::find_if(rows.begin(), rows.end(), [](const auto& cells) {
        return cells.size() > 8 && cells[4].text == "p301.exe";
      });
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
  writeFile(dir.file("x.rst"), result({}, {}, {}));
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

}  // namespace
