// From audit files to report pages through the command line: collect, result,
// report and export, each output compared with a file written by hand.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XlsxReader.h"
#include "collect/AuditFiles.h"
#include "core/MasterFile.h"
#include "core/XlsxFile.h"

using testing_support::crlf;
using testing_support::exists;
using testing_support::ko;
using testing_support::nativePath;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A hand-written page: one piece per line (UTF-8), the pieces written one
// after the other in cp949.
std::string expectedPage(const std::string& name) {
  // The fixtures are read from the source tree, so the tests do not depend on the folder they are
  // started in.
  const std::string text = readFile(std::string(QUORVANTA_SOURCE_DIR) + "/tests/report/fixtures/" + name);
  std::string joined;
  for (char c : text)
    if (c != '\n') joined += c;
  // The conversion comes after the joining and takes the whole page at once. Line breaks in a
  // fixture only separate its pieces, so an expected page holds none.
  return ko(joined);
}

// An audit file with the header, the one user row and the three lists.
std::string audit(const std::string& version, const std::string& user, const std::vector<std::string>& sw,
                  const std::vector<std::string>& keys, const std::vector<std::string>& adds) {
  // Only these five parts vary between the audits here; the rest of the file comes from the
  // defaults of Audit.
  collect_test::Audit a;
  a.version = version;
  a.user = user;
  a.sw = sw;
  a.keys = keys;
  a.adds = adds;
  return a.text();
}

// A program row has ten cells, from the id to the folder. The maker and name in the seventh and
// eighth cells are the ones that reach the result: the second row appears there as "Acme & Sons"
// and "Writer <Pro>", whose characters need escaping in a page.
const char* const kOs = "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 7\t150000\tC:\\WINDOWS";
const char* const kWriter =
    "300\tAcme\tWriter\t1\twriter.exe\twriter.exe\tAcme & Sons\tWriter <Pro>\t1500\tC:\\W";

// Starts each test with three audits collected into one totals file. Tests then make a result from
// it and go on to reports or exports, so an early failure shows up in all later outputs.
class RoundTripCliTest : public ::testing::Test {
 protected:
  // Holds the input files and is also passed as --home, so the folders the program makes for
  // itself stay inside it and go with it.
  TempDir home;
  std::string tls;

  // Adds the home folder at the end of the arguments, so every run finds the package written by
  // SetUp and none uses the settings of the machine.
  std::vector<std::string> withHome(std::vector<std::string> args) {
    args.push_back("--home");
    args.push_back(home.path());
    return args;
  }

  // A suite of two programs; a brand-name PC with the suite, the operating
  // system, a program and a registered program; an assembled PC with the
  // operating system, two programs and a program added by hand; a Mac.
  void SetUp() override {
    // The package file is stored scrambled with the default key. It makes one suite, 1903, of
    // programs 1201 and 1202, with a price of 264000 for the whole.
    writeFile(home.file("package.dat"),
              MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START",
                                         ko("1903\t한글과컴퓨터\t한컴오피스\t1201;1202"), "#PACKAGE_END",
                                         "#SUB_START", "1903\t-\t264000\t1201;1202;", "#SUB_END"}),
                                   std::string(MasterFile::kDefaultKey)));
    // Writer stands between the two programs of the suite, so the suite must be recognised
    // although its rows are not next to each other.
    writeFile(
        home.file("pc01.ipt"),
        audit(
            "1", ko("감사팀\tPC01\tkim\tIntel\tWindows 7\t0\t-"),
            {kOs, ko("1201\tHancom\t한글\t1\tp1201.exe\tp1201.exe\t한글과컴퓨터\t한글\t100\tC:\\P1201"),
             kWriter, ko("1202\tHancom\t한셀\t1\tp1202.exe\tp1202.exe\t한글과컴퓨터\t한셀\t100\tC:\\P1202")},
            {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"}, {}));
    writeFile(home.file("pc02.ipt"),
              audit("1", ko("감사팀\tPC02\tlee\tAMD\tWindows 7\t1\t-"),
                    {kOs, kWriter, "400\tBeta\tDraw\t2\tdraw.exe\tdraw.exe\tBeta\tDraw\t250000\tC:\\D"}, {},
                    {"A\tAP\t2\ta.exe\ta.exe\tC:\\A"}));
    // The header says 6 instead of 1 here. The Writer of this audit keeps a row of its own in the
    // result, apart from the Writer of the two Windows PCs, although the id is the same.
    writeFile(home.file("mac01.ipt"), audit("6", ko("감사팀\tMAC01\tpark\tApple\tmacOS\t1\t-"),
                                            {"300\tAcme\tWriter\t1\twriter.exe\twriter.exe\tAcme & "
                                             "Sons\tWriter <Pro>\t1500\t/Applications/W"},
                                            {}, {}));
    tls = home.file("all.tls");
    // The order of the files decides the numbers of the PCs: pc01 is 0, pc02 is 1 and mac01 is 2
    // in the history of a result.
    auto r = runCli(withHome(
        {"collect", "-o", tls, home.file("pc01.ipt"), home.file("pc02.ipt"), home.file("mac01.ipt")}));
    // A fatal failure in SetUp keeps the test body from running on totals that were never made.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // Gives the names a result cannot be saved without, with angle brackets in one of them for the
  // pages to escape. The options of a test follow, so a second -o can replace the first. One test
  // removes -o and its path by position, which ties it to this order.
  std::vector<std::string> resultArgs(std::vector<std::string> more) {
    std::vector<std::string> args = {"result",         tls,      "-o",          home.file("r.rst"),
                                     "--check-dept",   "감사팀", "--checker",   "김점검",
                                     "--confirm-dept", "정보팀", "--confirmer", "이<확인>"};
    args.insert(args.end(), more.begin(), more.end());
    return withHome(args);
  }
};

// Follows one result through every command: saved, reported, exported and checked. Each step reads
// the r.rst written by the first, so its contents are compared in full before the others run.
TEST_F(RoundTripCliTest, CollectResultReportAndExport) {
  // Counts edited in the order given: the operating system lowered and
  // raised again, so every installation counts.
  auto r = runCli(resultArgs({"--memo", "두 줄\n메모", "--licensed", "3=1", "--licensed=4=1", "--installed",
                              "2=1", "--installed", "2=2"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The message for the user goes to the error stream with the bare file name, and the full path
  // goes to standard output, where a script can pick it up.
  EXPECT_EQ(r.err, "r.rst가 생성되었습니다.\n");
  EXPECT_EQ(r.out, home.file("r.rst") + "\n");
  // A history row starts with the zero-based positions of its program and its PC: "4 2" is the
  // fifth program, Writer for the Mac, on the third PC. The suite counts as one installation but
  // has two rows, one for each of its programs. The line break in the memo is stored as <BR>, and
  // the registered program KP is not among the default choice.
  EXPECT_EQ(readFile(home.file("r.rst")),
            crlf({"#HEADER_START",
                  "1",
                  "#HEADER_END",
                  "#BASEINFO_START",
                  ko("-\t-\t-\t-\t-\t-\t-\t-\t-\t감사팀\t-\t김점검\t-\t이<확인>\t정보팀\t-\t3\t-\t-\t두 "
                     "줄<BR>메모\t0"),
                  "#BASEINFO_END",
                  "#SWLIST_START",
                  ko("1903\t0\t1\t한글과컴퓨터\t한컴오피스\t-\t-\t1\t0\t264000"),
                  "0\t1\t1\tMicrosoft\tWindows 7\t-\t-\t2\t1\t150000",
                  "300\t1\t1\tAcme & Sons\tWriter <Pro>\t1\twriter.exe\t2\t1\t1500",
                  "400\t1\t1\tBeta\tDraw\t2\tdraw.exe\t1\t1\t250000",
                  "300\t1\t2\tAcme & Sons\tWriter <Pro>\t1\twriter.exe\t1\t0\t1500",
                  "0\t3\t1\tA\tAP\t2\ta.exe\t1\t0\t0",
                  "#SWLIST_END",
                  "#USERINFO_START",
                  ko("감사팀\tPC01\tkim\tIntel\tWindows 7\t0\t-"),
                  ko("감사팀\tPC02\tlee\tAMD\tWindows 7\t1\t-"),
                  ko("감사팀\tMAC01\tpark\tApple\tmacOS\t1\t-"),
                  "#USERINFO_END",
                  "#PCHISTORY_START",
                  "0\t0\tp1202.exe\tC:\\P1202",
                  "0\t0\tp1201.exe\tC:\\P1201",
                  "1\t0\t-\tC:\\WINDOWS",
                  "1\t1\t-\tC:\\WINDOWS",
                  "2\t0\twriter.exe\tC:\\W",
                  "2\t1\twriter.exe\tC:\\W",
                  "3\t1\tdraw.exe\tC:\\D",
                  "4\t2\twriter.exe\t/Applications/W",
                  "5\t1\ta.exe\tC:\\A",
                  "#PCHISTORY_END"}));

  const std::string pages = home.file("pages");
  // Without --page all five pages are made, and their paths are printed in the order in which they
  // are listed here.
  r = runCli(withHome({"report", home.file("r.rst"), "-o", pages}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, nativePath(pages + "/SW 점검결과 확인표.html\n" + pages +
                              "/SW 점검결과 확인표(소비자가포함).html\n" + pages + "/SW별 사용현황.html\n" +
                              pages + "/PC별 사용현황.html\n" + pages + "/부서별 현황.html\n"));
  // Four of the five pages are compared byte for byte with fixtures; for the page by department
  // only its path is checked above.
  EXPECT_EQ(readFile(pages + "/SW 점검결과 확인표.html"), expectedPage("check-table.pieces"));
  EXPECT_EQ(readFile(pages + "/SW 점검결과 확인표(소비자가포함).html"),
            expectedPage("check-table-prices.pieces"));
  EXPECT_EQ(readFile(pages + "/SW별 사용현황.html"), expectedPage("sw-usage.pieces"));
  EXPECT_EQ(readFile(pages + "/PC별 사용현황.html"), expectedPage("pc-usage.pieces"));

  r = runCli(withHome({"export", home.file("r.rst"), "-o", home.file("r.xls")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The copies and their share are worked out on export: Windows 7 has 2 installed and 1 licensed,
  // so 1 copy and 50 percent, while Draw with 1 and 1 gives 0 and 0. The Mac's row is marked in
  // the last column.
  EXPECT_EQ(readFile(home.file("r.xls")),
            ko("저작권사\t프로그램명\t버전\t원본파일명\t설치수량\t정품수량\t복제수량\t불법복제율(%)"
               "\t구분\t비고\r\n") +
                crlf({ko("한글과컴퓨터\t한컴오피스\t-\t-\t1\t0\t1\t100\t0\t"),
                      "Microsoft\tWindows 7\t-\t-\t2\t1\t1\t50\t1\t",
                      "Acme & Sons\tWriter <Pro>\t1\twriter.exe\t2\t1\t1\t50\t1\t",
                      "Beta\tDraw\t2\tdraw.exe\t1\t1\t0\t0\t1\t",
                      "Acme & Sons\tWriter <Pro>\t1\twriter.exe\t1\t0\t1\t100\t1\tMAC",
                      "A\tAP\t2\ta.exe\t1\t0\t1\t100\t3\t"}));

  r = runCli(withHome({"check", home.file("r.rst")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The counts match the result above: six programs, three PCs and nine history rows, two of them
  // for the suite.
  EXPECT_EQ(r.out, "#HEADER\t1\n#BASEINFO\t1\n#SWLIST\t6\n#USERINFO\t3\n#PCHISTORY\t9\n");
}

// Covers the choice of a page, the default folder, pages split into parts and the ways a report
// can fail.
TEST_F(RoundTripCliTest, ReportWritesTheChosenPageIntoTheResultFolder) {
  ASSERT_EQ(runCli(resultArgs({})).exitCode, 0);
  // Without -o the pages go into a folder named after the result, r for r.rst, below CheckOut/RST
  // in the home folder.
  auto r = runCli(withHome({"report", home.file("r.rst"), "--page", "sw"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, nativePath(home.path() + "/CheckOut/RST/r/SW별 사용현황.html\n"));
  // Only the page asked for is written.
  EXPECT_FALSE(exists(home.path() + "/CheckOut/RST/r/PC별 사용현황.html"));

  // Three PCs in parts of two: the parts, then the index under the page's
  // name, and a line that says so; --pc-part 0 (and a part as large as the
  // result) gives the one page.
  const std::string rstFolder = home.path() + "/CheckOut/RST/r/";
  r = runCli(withHome({"report", home.file("r.rst"), "--page", "pc", "--pc-part", "2"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The last part holds a single PC, so its name gives the same number twice: 3-3.
  EXPECT_EQ(r.out, nativePath(rstFolder + "PC별 사용현황 (PC 1-2).html\n" + rstFolder +
                              "PC별 사용현황 (PC 3-3).html\n" + rstFolder + "PC별 사용현황.html\n"));
  EXPECT_EQ(r.err, "PC별 사용현황을 나누어 만들었습니다 (PC 2대씩 2개 파일). 목차 페이지에서 여십시오.\n");
  EXPECT_NE(readFile(rstFolder + "PC별 사용현황.html").find("PC 3-3"), std::string::npos);
  // The index written by the run before has the same name as the single page, so these runs also
  // show that it is replaced.
  for (const char* size : {"0", "3"}) {
    r = runCli(withHome({"report", home.file("r.rst"), "--page", "pc", "--pc-part", size}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, nativePath(rstFolder + "PC별 사용현황.html\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(rstFolder + "PC별 사용현황.html"), expectedPage("pc-usage.pieces"));
  }
  // A negative size is refused as a wrong argument and not taken for 0, which means no parts.
  EXPECT_EQ(runCli(withHome({"report", home.file("r.rst"), "--pc-part", "-1"})).exitCode, 2);

  EXPECT_EQ(runCli(withHome({"report", home.file("r.rst"), "--page", "prices"})).exitCode, 2);
  // The header section is opened and never closed, which is enough for the file to count as
  // damaged.
  writeFile(home.file("bad.rst"), "#HEADER_START\r\n");
  r = runCli(withHome({"report", home.file("bad.rst")}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.err,
      "RST DAMAGED\n" + home.file("bad.rst") +
          ": #HEADER_END missing (#HEADER_START at line 1)\n해당 파일이 존재하지 않거나 손상되었습니다.\n");
  // A file where the folder should be.
  writeFile(home.file("taken"), "");
  r = runCli(withHome({"report", home.file("r.rst"), "--page", "pc", "-o", home.file("taken")}));
  EXPECT_EQ(r.exitCode, 1);
  const std::string failed = "인쇄 페이지 생성에 실패하였습니다.\n";
  // Only the end of the message is compared, as other text may come before it. The size is tested
  // first because the subtraction is unsigned: with a shorter text it would wrap to a huge
  // position and substr would throw.
  ASSERT_GE(r.err.size(), failed.size());
  EXPECT_EQ(r.err.substr(r.err.size() - failed.size()), failed);
}

TEST_F(RoundTripCliTest, RefusedCountsAndMissingNamesSaveNothing) {
  // A value the result cannot take ends with 1; an argument that is no count, or a number that is
  // in no list, ends with 2. Counts are applied in the order given: 3=0 alone breaks the minimum
  // of one, but after --licensed 3=1 it is refused for being below the licensed count.
  const struct {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"above the maximum", resultArgs({"--installed", "2=3"}), 1,
       "quorvanta-cli result: --installed 2=3 refused\n설치수량은 최대 2개 입니다.\n"},
      {"below one", resultArgs({"--installed", "3=0"}), 1,
       "quorvanta-cli result: --installed 3=0 refused\n설치수량은 최소 1개이상 입니다.\n"},
      {"below the licensed", resultArgs({"--licensed", "3=1", "--installed", "3=0"}), 1,
       "quorvanta-cli result: --installed 3=0 refused\n설치수량이 정품수량 보다 작습니다.\n"},
      {"licensed above", resultArgs({"--licensed", "4=2"}), 1,
       "quorvanta-cli result: --licensed 4=2 refused\n정품수량이 설치수량 큼니다.\n"},
      {"empty count", resultArgs({"--installed", "2="}), 1,
       "quorvanta-cli result: --installed 2= refused\n수량을 입력해 주세요.\n"},
      {"no such row", resultArgs({"--installed", "9=1"}), 2,
       "quorvanta-cli result: no row with this number in the result's program list: 9\n"},
      {"not a count", resultArgs({"--licensed", "3=x"}), 2,
       "quorvanta-cli result: a count is digits only: 3=x\n"},
      {"no such item", resultArgs({"--select", "1,8"}), 2,
       "quorvanta-cli result: --select: no such number in the totals' program list: 8\n"},
      {"no confirmer",
       withHome({"result", tls, "-o", home.file("r.rst"), "--check-dept", "A", "--checker", "B",
                 "--confirm-dept", "C", "--confirmer", "  "}),
       1, "quorvanta-cli result: --confirmer is missing or blank\n확인자명을 입력해 주세요\n"},
      {"no names", withHome({"result", tls, "-o", home.file("r.rst")}), 1,
       "quorvanta-cli result: --check-dept is missing or blank\n점검부서를 입력해 주세요\n"},
      {"damaged totals", resultArgs({}), 1,
       "TLS DAMAGED\n" + tls +
           ": #HEADER_END missing (#HEADER_START at line 1)\n해당 파일이 존재하지 않거나 손상되었습니다.\n"},
  };
  for (const auto& c : cases) {
    // This case destroys the totals file that all the cases share, so it has to stay the last one
    // in the table.
    if (std::string(c.label) == "damaged totals") writeFile(tls, "#HEADER_START\r\n");
    auto r = runCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.label << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.label;
    // No case may leave a result behind, not even when some of its counts were accepted before one
    // was refused.
    EXPECT_FALSE(exists(home.file("r.rst"))) << c.label;
  }
}

// The numbers given to --select are those of the totals' list, where KP is 6, whereas --installed
// counts rows of the result made from the selection.
TEST_F(RoundTripCliTest, SelectionAndRandomSettingAside) {
  // Only the registered program, which the default leaves out.
  auto r = runCli(resultArgs({"--select", "6"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = readFile(home.file("r.rst"));
  // With one program chosen, the result has a single row and its history starts again at 0,
  // whatever number the program had in the totals.
  EXPECT_NE(text.find("#SWLIST_START\r\n0\t2\t1\tK\tKP\t1\tk.exe\t1\t0\t0\r\n#SWLIST_END"),
            std::string::npos);
  EXPECT_NE(text.find("#PCHISTORY_START\r\n0\t0\tk.exe\tC:\\K\r\n#PCHISTORY_END"), std::string::npos);

  // The default choice, with the operating system lowered to one.
  r = runCli(resultArgs({"--select", "default", "--installed", "2=1", "--seed", "5"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  text = readFile(home.file("r.rst"));
  EXPECT_NE(text.find("0\t1\t1\tMicrosoft\tWindows 7\t-\t-\t1\t1\t150000"), std::string::npos);
  // One of the two installations of the operating system is set aside.
  const bool first = text.find("1\t0\t-\tC:\\WINDOWS") != std::string::npos;
  const bool second = text.find("1\t1\t-\tC:\\WINDOWS") != std::string::npos;
  // Exactly one of the two rows must be there: both flags true would mean that nothing was set
  // aside, and both false that too much was.
  EXPECT_NE(first, second);
  // The same seed makes the same choice.
  ASSERT_EQ(runCli(resultArgs({"--installed", "2=1", "--seed", "5", "-o", home.file("again.rst")})).exitCode,
            0);
  // The second run leaves out --select default and writes to its own file through the later -o.
  // Equal text therefore also shows that this selection applies when none is given.
  EXPECT_EQ(readFile(home.file("again.rst")), text);
}

// The workbook of the result and of the totals holds the rows of the tab
// text, Korean text in UTF-8 and the counts as numbers; --xlsx and a name
// ending in .xlsx both ask for it.
TEST_F(RoundTripCliTest, ExportWritesAWorkbookOfTheSameRows) {
  if (!xlsx::available()) GTEST_SKIP() << "this build has no .xlsx writer";
  // Counts are left as collected here, so the suite has 1 installed, none licensed and 100 percent
  // copies.
  ASSERT_EQ(runCli(resultArgs({})).exitCode, 0);
  auto r = runCli(withHome({"export", home.file("r.rst"), "-o", home.file("r.xlsx")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const testing_support::XlsxRows rows = testing_support::readXlsx(home.file("r.xlsx"));
  // The title row and the six programs of the default choice.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0][0].text, "저작권사");
  EXPECT_EQ(rows[0][7].text, "불법복제율(%)");
  // Makes sure that the cells up to 8 exist before they are read by index below.
  ASSERT_GE(rows[1].size(), 9u);
  EXPECT_EQ(rows[1][0].text, "한글과컴퓨터");
  EXPECT_EQ(rows[1][1].text, "한컴오피스");
  EXPECT_FALSE(rows[1][0].number);
  // Installed, licensed, copies and share must be numbers, so that a spreadsheet can calculate
  // with them.
  for (int c : {4, 5, 6, 7}) EXPECT_TRUE(rows[1][c].number) << "column " << c;
  EXPECT_EQ(rows[1][4].text, "1");
  EXPECT_EQ(rows[1][7].text, "100");
  EXPECT_FALSE(rows[1][8].number);  // the kind is a code, not a count
  EXPECT_EQ(rows[3][0].text, "Acme & Sons");
  EXPECT_EQ(rows[3][1].text, "Writer <Pro>");
  EXPECT_EQ(rows[5][9].text, "MAC");

  // The name does not end in .xlsx, so here the option alone decides the format.
  r = runCli(withHome({"export", tls, "-o", home.file("t.out"), "--xlsx"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const testing_support::XlsxRows totals = testing_support::readXlsx(home.file("t.out"));
  ASSERT_GE(totals.size(), 2u);
  EXPECT_EQ(totals[0][5].text, "설치갯수");
  EXPECT_TRUE(totals[1][5].number);
  EXPECT_EQ(readFile(home.file("t.out")).rfind("PK", 0), 0u);  // a zip archive, whatever the name
}

// Outputs without a given path must not overwrite one another, neither the results made from the
// same totals nor the pages made from those results.
TEST_F(RoundTripCliTest, WithoutOutputResultsAndPagesGetPlacesOfTheirOwn) {
  std::vector<std::string> args = resultArgs({});
  args.erase(args.begin() + 2, args.begin() + 4);  // no -o
  const std::string folder = home.path() + "/CheckOut/RST/";
  auto first = runCli(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The result takes its name from the totals file: all.tls becomes all.rst.
  EXPECT_EQ(first.out, nativePath(folder + "all.rst\n"));
  auto second = runCli(args);  // a second result from the same totals keeps the first
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, nativePath(folder + "all_2.rst\n"));
  EXPECT_TRUE(exists(folder + "all.rst"));

  // Each result has a page folder of its own name, so the page of all_2 does not replace that of
  // all.
  for (const char* name : {"all", "all_2"}) {
    SCOPED_TRACE(name);
    auto r = runCli(withHome({"report", folder + name + ".rst", "--page", "pc"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, nativePath(folder + name + "/PC별 사용현황.html\n"));
  }
}

}  // namespace
