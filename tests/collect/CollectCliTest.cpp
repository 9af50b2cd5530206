/*
 * Drives the command-line program from audit files on disk to its printed messages, exit codes and
 * output files. The fixture gives a test a temporary home with a scrambled package list, and the
 * audits are written into that same folder before a run needs them. Totals made by collect are
 * then the input of export, check and result, so those runs depend on the one before and an ASSERT
 * on its exit code stops the test early. Failing runs are checked for what they leave behind as
 * well as for what they report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "AuditFiles.h"
#include "TestSupport.h"
#include "core/MasterFile.h"

using collect_test::Audit;
using collect_test::crlf;
using collect_test::osRow;
using collect_test::program;
using testing_support::exists;
using testing_support::ko;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// googletest builds a new fixture object for each test, so files written or removed in one home
// don't reach another test.
class CollectCliTest : public ::testing::Test {
 protected:
  TempDir home;
  void SetUp() override {
    // Package 1903 consists of programs 1201 and 1202. The id ties the #PACKAGE row to the #SUB
    // row, whose price 264000 turns up in the totals' package row. The text is scrambled with the
    // default key because the program reads package.dat in that form.
    writeFile(home.file("package.dat"),
              MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START",
                                         ko("1903\t한글과컴퓨터\t한컴오피스\t1201;1202"), "#PACKAGE_END",
                                         "#SUB_START", "1903\t-\t264000\t1201;1202;", "#SUB_END"}),
                                   std::string(MasterFile::kDefaultKey)));
  }
  // Takes the arguments by value, so the caller's list stays as it was while --home is appended
  // after the inputs and options.
  std::vector<std::string> withHome(std::vector<std::string> args) {
    args.push_back("--home");
    args.push_back(home.path());
    return args;
  }
  // Two PCs: a Windows one with the suite, a registered and an added program,
  // and a Mac.
  std::pair<std::string, std::string> twoAudits() {
    Audit win;
    win.user = ko("감사팀\tPC01\tkim\tIntel\tWindows 7\t0\t-");
    // The two suite programs stand apart, with program 300 between them, and must still be joined
    // into one package row.
    win.sw = {osRow("Windows 7", "150000"), program("1201", ko("한글과컴퓨터"), ko("한글")),
              program("300", "Acme", "Writer"), program("1202", ko("한글과컴퓨터"), ko("한셀"))};
    win.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
    win.adds = {"A\tAP\t2\ta.exe\ta.exe\tC:\\A"};
    Audit mac;
    mac.version = "6";
    mac.user = ko("감사팀\tMAC01\tlee\tApple\tmacOS\t0\t-");
    // Same program row as on the Windows PC. The totals keep the two apart: 300 appears with 1 and
    // with 2 in the second column, each counted once, instead of one row counted twice.
    mac.sw = {program("300", "Acme", "Writer")};
    // Repeats the Windows PC's key row, yet the expected totals count that key once and hold no
    // key history for the Mac.
    mac.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
    return {win.write(home.file("win.ipt")), mac.write(home.file("mac.ipt"))};
  }
};

TEST_F(CollectCliTest, CollectThenExportAndCheckTheTotals) {
  auto [win, mac] = twoAudits();
  auto r = runCli(withHome({"collect", "-o", home.file("all.tls"), win, mac}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Exact equality also shows that no repeat warning appears: the audits share a start time but
  // name different PCs.
  EXPECT_EQ(r.err, "all.tls가 생성되었습니다.\n");
  EXPECT_EQ(r.out, home.file("all.tls") + "\n");
  // A history row starts with its list (0 package, 1 software, 2 key, 3 added), then the row in
  // that list and the row in #USERINFO, both from 0. So "1, 2, 1" is the third software row,
  // program 300 with 2, on the second PC. Programs 1201 and 1202 are missing from #SWLIST because
  // the package row covers them; they remain as two history rows of package 0.
  EXPECT_EQ(readFile(home.file("all.tls")), crlf({"#HEADER_START",
                                                  "1",
                                                  "#HEADER_END",
                                                  "#PACKAGE_START",
                                                  ko("1903\t한글과컴퓨터\t한컴오피스\t264000\t1"),
                                                  "#PACKAGE_END",
                                                  "#SWLIST_START",
                                                  "0\t1\t-\t-\t-\t-\tMicrosoft\tWindows 7\t150000\t1",
                                                  "300\t1\tCo\tWriter\t1\tp300.exe\tAcme\tWriter\t100\t1",
                                                  "300\t2\tCo\tWriter\t1\tp300.exe\tAcme\tWriter\t100\t1",
                                                  "#SWLIST_END",
                                                  "#KEYLIST_START",
                                                  "K\tKP\t1\tk.exe\t1",
                                                  "#KEYLIST_END",
                                                  "#ADDLIST_START",
                                                  "A\tAP\t2\ta.exe\t1",
                                                  "#ADDLIST_END",
                                                  "#USERINFO_START",
                                                  ko("감사팀\tPC01\tkim\tIntel\tWindows 7\t0\t-"),
                                                  ko("감사팀\tMAC01\tlee\tApple\tmacOS\t0\t-"),
                                                  "#USERINFO_END",
                                                  "#PCHISTORY_START",
                                                  "0\t0\t0\tp1202.exe\tC:\\P1202",
                                                  "0\t0\t0\tp1201.exe\tC:\\P1201",
                                                  "1\t0\t0\t-\tC:\\WINDOWS",
                                                  "1\t1\t0\tp300.exe\tC:\\P300",
                                                  "2\t0\t0\tk.exe\tC:\\K",
                                                  "3\t0\t0\ta.exe\tC:\\A",
                                                  "1\t2\t1\tp300.exe\tC:\\P300",
                                                  "#PCHISTORY_END"}));

  auto e = runCli(withHome({"export", home.file("all.tls"), "-o", home.file("all.xls")}));
  ASSERT_EQ(e.exitCode, 0) << e.err;
  // The first column carries the same list numbers as the history. The software row with 2 in its
  // second column gets the remark MAC, which is what tells the two Writer lines apart.
  EXPECT_EQ(readFile(home.file("all.xls")),
            ko("구분\t저작권사\t프로그램명\t버전\t원본파일명\t설치갯수\t비고\r\n"
               "0\t한글과컴퓨터\t한컴오피스\t-\t-\t1\t\r\n") +
                "1\tMicrosoft\tWindows 7\t-\t-\t1\t\r\n"
                "1\tAcme\tWriter\t1\tp300.exe\t1\t\r\n"
                "1\tAcme\tWriter\t1\tp300.exe\t1\tMAC\r\n"
                "2\tK\tKP\t1\tk.exe\t1\t\r\n"
                "3\tA\tAP\t2\ta.exe\t1\t\r\n");

  auto c = runCli(withHome({"check", home.file("all.tls")}));
  ASSERT_EQ(c.exitCode, 0) << c.err;
  // Counts rows per section. The seven history rows are six from the Windows PC (two suite
  // programs, Windows, Writer, key, added program) and one from the Mac.
  EXPECT_EQ(c.out,
            "#HEADER\t1\n#PACKAGE\t1\n#SWLIST\t3\n#KEYLIST\t1\n#ADDLIST\t1\n#USERINFO\t2\n#PCHISTORY\t7\n");
}

TEST_F(CollectCliTest, AFileThatCannotBeAddedIsSkippedOrEndsTheCollection) {
  auto [win, mac] = twoAudits();
  writeFile(home.file("bad.ipt"), "#HEADER_START\r\n");
  auto r = runCli(withHome({"collect", "-o", home.file("skip.tls"), win, home.file("bad.ipt"), mac}));
  // A skipped file still makes the exit code 1, although the totals are written.
  EXPECT_EQ(r.exitCode, 1);
  // The log lines, then why the file is damaged, as check says it.
  EXPECT_NE(r.err.find("IPT DAMAGED\nAddIPT FAIL : " + home.file("bad.ipt") + "\n" + home.file("bad.ipt") +
                       ": #HEADER_END missing (#HEADER_START at line 1)\n" + home.file("bad.ipt") +
                       " 파일을 취합할 수 없습니다.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("skip.tls가 생성되었습니다."), std::string::npos);
  // The two user rows are adjacent, so the damaged file left no row between them and the audit
  // after it was still collected.
  EXPECT_NE(readFile(home.file("skip.tls"))
                .find("#USERINFO_START\r\n" + ko("감사팀\tPC01\tkim\tIntel\tWindows 7\t0\t-") + "\r\n" +
                      ko("감사팀\tMAC01\tlee\tApple\tmacOS\t0\t-") + "\r\n#USERINFO_END"),
            std::string::npos);

  // Same inputs, but the flag ends the run at the damaged file: the good audit before it must not
  // produce partial totals.
  auto s = runCli(
      withHome({"collect", "--stop-on-error", "-o", home.file("stop.tls"), win, home.file("bad.ipt"), mac}));
  EXPECT_EQ(s.exitCode, 1);
  EXPECT_NE(s.err.find(home.file("bad.ipt") + " 파일을 취합할 수 없습니다."), std::string::npos);
  EXPECT_EQ(s.err.find("생성되었습니다"), std::string::npos);
  EXPECT_FALSE(exists(home.file("stop.tls")));
}

TEST_F(CollectCliTest, OutputsGoIntoFoldersThatAreMade) {
  // Each command makes the folder (and its parents) that its -o names.
  auto [win, mac] = twoAudits();
  // Neither "new" nor "totals" exists yet, so two levels have to be made.
  const std::string tls = home.file("new/totals/all.tls");
  auto c = runCli(withHome({"collect", "-o", tls, win, mac}));
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_TRUE(exists(tls));
  const std::string rst = home.file("new/results/r.rst");
  auto r = runCli(withHome({"result", tls, "-o", rst, "--check-dept", "a", "--checker", "b", "--confirm-dept",
                            "c", "--confirmer", "d"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(exists(rst));
  for (const std::string& source : {tls, rst}) {
    SCOPED_TRACE(source);
    // The whole source name is kept, giving all.tls.xls and r.rst.xls. The second export therefore
    // also covers a folder that already exists.
    const std::string target =
        home.file("new/export/" + std::filesystem::path(source).filename().string() + ".xls");
    auto e = runCli(withHome({"export", source, "-o", target}));
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_TRUE(exists(target));
  }
}

TEST_F(CollectCliTest, DefaultNameInTheTotalsFolderAndAListFile) {
  auto [win, mac] = twoAudits();
  // One path ending in CRLF, then a blank line ending in LF: neither the carriage return nor the
  // blank line may be taken as part of a file name.
  writeFile(home.file("list.txt"), mac + "\r\n\n");
  auto r = runCli(withHome({"collect", win, "--from", home.file("list.txt")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> made;
  for (auto& e : std::filesystem::directory_iterator(home.file("CheckOut/TLS")))
    made.push_back(e.path().filename().string());
  // Must hold before made[0] is read below.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(std::regex_match(made[0], std::regex("[0-9]{8}_[0-9]{6}\\.tls"))) << made[0];
  EXPECT_EQ(testing_support::nativePath(r.out), home.file("CheckOut/TLS/" + made[0]) + "\n");
  // PC01 comes first, so the audit named on the command line precedes the one from the list.
  EXPECT_NE(readFile(home.file("CheckOut/TLS/" + made[0])).find("#USERINFO_START\r\n" + ko("감사팀\tPC01")),
            std::string::npos);
}

TEST_F(CollectCliTest, RefusalsBeforeCollecting) {
  auto [win, mac] = twoAudits();
  // The list file was never written, which is a failure of the run (1), not of the usage (2).
  auto empty = runCli(withHome({"collect", "--from", home.file("none.txt")}));
  EXPECT_EQ(empty.exitCode, 1);
  // A list holding just a blank line counts as no input at all.
  writeFile(home.file("empty.txt"), "\n");
  auto nothing = runCli(withHome({"collect", "--from", home.file("empty.txt")}));
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(nothing.err, "취합할 대상이 없습니다.\n");
  EXPECT_EQ(runCli(withHome({"collect"})).exitCode, 2);
  EXPECT_EQ(runCli({"collect", "--help"}).exitCode, 0);

  // Removed only now, so the refusals above happen with a package list in place and this one can
  // be put down to its absence.
  std::filesystem::remove(home.file("package.dat"));
  auto noPackage = runCli(withHome({"collect", "-o", home.file("x.tls"), win}));
  EXPECT_EQ(noPackage.exitCode, 1);
  EXPECT_NE(noPackage.err.find("패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)"),
            std::string::npos)
      << noPackage.err;
  EXPECT_FALSE(exists(home.file("x.tls")));
}

}  // namespace
