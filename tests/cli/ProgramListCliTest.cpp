// quorvanta-cli list: the numbered program lists of a totals and a result
// file, whose numbers result's --select, --installed and --licensed take.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "result/ResultFiles.h"

using namespace testing_support;

namespace {

// The list command numbers the four lists written here straight through, suites, programs,
// registered, then added, which gives 001 to 005. A row put in before others shifts the numbers
// the tests expect.
class ProgramListCli : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::setEnv("LC_ALL", "C.UTF-8");
    result_test::StoredTotals totals;
    totals.packages = {"1901\tMaker\tSuite\t500000\t1"};
    totals.sw = {"0\t1\t-\t-\t-\t-\tMicrosoft\tWindows 7\t150000\t2",
                 "300\t1\tAcme Corp\tWriter\t1\twriter.exe\t" + ko("에이크미") + "\tWriter Pro\t1500\t1"};
    totals.keys = {"Tool Inc\tTool\t2\ttool.exe\t1"};
    totals.adds = {"Hand Co\tHand\t3\thand.exe\t1"};
    totals.users = {result_test::pc("pc1"), result_test::pc("pc2")};
    // The first number of a history row picks its list (0 suites, 1 programs, 2 registered, 3
    // added), the second the row in that list, the third the row in users. So "1 1 1" is Writer on
    // pc2.
    totals.history = {
        "0\t0\t0\tsuite.exe\tC:\\S", "1\t0\t0\t-\t-",           "1\t0\t1\t-\t-", "1\t1\t1\twriter.exe\tC:\\W",
        "2\t0\t1\ttool.exe\tC:\\T",  "3\t0\t1\thand.exe\tC:\\H"};
    totals.write(home_.file("totals.tls"));
  }
  // The home option has to stand before the subcommand; args is a copy, so callers may pass a
  // literal list.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home_.path()});
    return runCli(args);
  }
  TempDir home_;
};

TEST_F(ProgramListCli, TheTotalsListShowsTheNumbersThatSelectTakes) {
  RunResult r = run({"list", home_.file("totals.tls")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // LC_ALL=C.UTF-8: the terminal's text is UTF-8.
  EXPECT_EQ(r.out,
            "선택\t순번\t저작권사\t프로그램명\t버전\t원본파일명\t설치갯수\t구분\t비고\n"
            "[x]\t001\tMaker\tSuite\t-\t-\t1\t0\t\n"
            "[x]\t002\tMicrosoft\tWindows 7\t-\t-\t2\t1\tOS\n"
            "[x]\t003\t에이크미\tWriter Pro\t1\twriter.exe\t1\t1\t\n"
            "[ ]\t004\tTool Inc\tTool\t2\ttool.exe\t1\t2\t\n"
            "[x]\t005\tHand Co\tHand\t3\thand.exe\t1\t3\t\n");

  // The numbers of the list are those of --select; the result's own list
  // numbers its rows afresh, as --installed and --licensed take them.
  RunResult built =
      run({"result", home_.file("totals.tls"), "-o", home_.file("r.rst"), "--select", "3,4", "--licensed",
           "2=1", "--check-dept", "a", "--checker", "b", "--confirm-dept", "c", "--confirmer", "d"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  RunResult result = run({"list", home_.file("r.rst")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Writer Pro, 003 in the totals, is now 001, and Tool, 004 before, is 002, so "2=1" licensed
  // Tool: one installed less one licensed leaves no copies, 0%. Writer Pro has no licence, so its
  // one installation is one copy, 100%.
  EXPECT_EQ(result.out,
            "순번\t저작권사\t프로그램명\t버젼\t원본파일명\t설치수량\t정품수량\t복제수량\t불법복제율(%)"
            "\t구분\t비고\n"
            "001\t에이크미\tWriter Pro\t1\twriter.exe\t1\t0\t1\t100\t1\t\n"
            "002\tTool Inc\tTool\t2\ttool.exe\t1\t1\t0\t0\t2\t\n");
}

TEST_F(ProgramListCli, OtherFilesAndDamageAreRefused) {
  writeFile(home_.file("a.ipt"), "#HEADER_START\r\n");
  // A file of another kind ends with 2, a damaged totals file below with 1.
  RunResult audit = run({"list", home_.file("a.ipt")});
  EXPECT_EQ(audit.exitCode, 2);
  EXPECT_NE(audit.err.find("not a totals (.tls) or result (.rst) file"), std::string::npos) << audit.err;

  const std::string text = readFile(home_.file("totals.tls"));
  // Cutting just before the end marker leaves the history's start marker and rows without their
  // close.
  writeFile(home_.file("cut.tls"), text.substr(0, text.find("#PCHISTORY_END")));
  RunResult cut = run({"list", home_.file("cut.tls")});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("TLS DAMAGED\n" + home_.file("cut.tls") +
                         ": #PCHISTORY_END missing (#PCHISTORY_START at line"),
            std::string::npos)
      << cut.err;
  EXPECT_NE(cut.err.find("해당 파일이 존재하지 않거나 손상되었습니다."), std::string::npos) << cut.err;

  EXPECT_EQ(run({"list"}).exitCode, 2);
}

}  // namespace
