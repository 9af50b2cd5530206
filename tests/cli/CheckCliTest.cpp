// quorvanta-cli check: a file whose name tells no kind is read as the kind its
// sections show, and a damaged file names the marker at fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "core/MasterFile.h"
#include "result/ResultFiles.h"

using namespace testing_support;

namespace {

class CheckCli : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::setEnv("LC_ALL", "C.UTF-8"); }
  RunResult check(const std::string& name) {
    return runCli({"check", home_.file(name), "--home", home_.path()});
  }
  TempDir home_;
};

TEST_F(CheckCli, TheKindComesFromTheSectionsWhenTheNameTellsNone) {
  const std::string checklist =
      "#HEADER_START\r\n1\r\n#HEADER_END\r\n#CHECKLIST_START\r\n1\ta\tb\t1\tc\td\te\tf\t0\r\n#CHECKLIST_"
      "END\r\n";
  writeFile(home_.file("bad.dat"), MasterFile::scramble(checklist, MasterFile::kDefaultKey));
  result_test::StoredTotals totals;
  totals.users = {result_test::pc("pc1")};
  totals.write(home_.file("totals"));
  result_test::StoredResult result;
  result.write(home_.file("result.txt"));
  writeFile(home_.file("audit.bak"),
            crlf({"#HEADER_START", "1\t20260101_090000\t-", "#HEADER_END", "#USERINFO_START",
                  "g\tp\tu\tc\to\t0\t-", "#USERINFO_END", "#SWLIST_START", "#SWLIST_END", "#KEYLIST_START",
                  "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
  struct Case {
    const char* name;
    std::string kind;  // as check names it
    std::string sections;
  } cases[] = {
      {"bad.dat", "a checklist", "#HEADER\t1\n#CHECKLIST\t1\n"},
      {"totals", "a totals file",
       "#HEADER\t1\n#PACKAGE\t0\n#SWLIST\t0\n#KEYLIST\t0\n#ADDLIST\t0\n#USERINFO\t1\n#PCHISTORY\t0\n"},
      {"result.txt", "a result file", "#HEADER\t1\n#BASEINFO\t0\n#SWLIST\t0\n#USERINFO\t0\n#PCHISTORY\t0\n"},
      {"audit.bak", "an audit file", "#HEADER\t1\n#USERINFO\t1\n#SWLIST\t0\n#KEYLIST\t0\n#ADDLIST\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = check(c.name);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.sections);
    EXPECT_NE(r.err.find(home_.file(c.name) + ": read as " + c.kind + " by its sections"), std::string::npos)
        << r.err;
  }

  // list takes a totals file without .tls the same way.
  EXPECT_EQ(runCli({"list", home_.file("totals"), "--home", home_.path()}).exitCode, 0);
}

// A refused row of megabytes goes into the log and onto the screen cut to a
// few hundred bytes, with its length.
TEST_F(CheckCli, AHugeRefusedRowIsShownCut) {
  const std::string huge(8 << 20, '\0');
  writeFile(home_.file("a.ipt"),
            crlf({"#HEADER_START", "1\t20260101_090000\t-", "#HEADER_END", "#USERINFO_START",
                  "g\tp\tu\tc\to\t0\t-", "#USERINFO_END", "#SWLIST_START", huge, "#SWLIST_END",
                  "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
  RunResult r = check("a.ipt");
  EXPECT_EQ(r.exitCode, 0) << r.err.size();
  EXPECT_NE(r.err.find(" (8388608 bytes)"), std::string::npos) << r.err.size();
  EXPECT_LT(r.err.size(), 4096u);
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(home_.file("CheckOut/LOGS")))
    log += readFile(e.path().string());
  EXPECT_NE(log.find(" (8388608 bytes)"), std::string::npos);
  EXPECT_LT(log.size(), 4096u);
}

TEST_F(CheckCli, ADamagedListNamesTheMarkerAndTheLineEnds) {
  // A list encoded from a source with LF line ends is one long line.
  writeFile(home_.file("checklist.dat"),
            MasterFile::scramble("#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n#CHECKLIST_END\n",
                                 MasterFile::kDefaultKey));
  RunResult r = check("checklist.dat");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "CHECKLIST DAMAGED\n" + home_.file("checklist.dat") +
                ": #HEADER_START and #HEADER_END missing; the lines end in LF alone, a master list needs "
                "CR LF\n해당 파일이 존재하지 않거나 손상되었습니다.\n");
}

}  // namespace
