// quorvanta-cli collect warns on standard error when two audit files describe
// the same PC and start time; the totals count both as the rules say.
#include <gtest/gtest.h>

#include <filesystem>

#include "AuditFiles.h"
#include "TestSupport.h"

using namespace testing_support;

namespace {

TEST(RepeatedAuditsCli, TheSameAuditTwiceIsNamedAndStillCounted) {
  TempDir home;
  writeFile(home.file("package.dat"),
            MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END",
                                       "#SUB_START", "#SUB_END"}),
                                 std::string(MasterFile::kDefaultKey)));
  collect_test::Audit a;
  a.user = "G\tPC01\tkim\tcpu\tos\t1\t-";
  a.sw = {collect_test::program("300", "Acme", "Writer")};
  const std::string first = a.write(home.file("a.ipt"));
  const std::string copy = a.write(home.file("copy of a.ipt"));
  a.user = "G\tPC02\tlee\tcpu\tos\t1\t-";  // another PC, the same start time
  const std::string other = a.write(home.file("b.ipt"));

  RunResult r = runCli({"collect", first, other, copy, "-o", home.file("t.tls"), "--home", home.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(
      r.err.find("warning: " + copy + " describes the same PC (PC01) and start time (20261223_101500) as " +
                 first + ": the same audit collected twice?"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("b.ipt describes"), std::string::npos) << r.err;
  // Not in the log, and the totals hold three PCs.
  RunResult check = runCli({"check", home.file("t.tls"), "--home", home.path()});
  EXPECT_NE(check.out.find("#USERINFO\t3\n"), std::string::npos) << check.out;
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(home.path() + "/CheckOut/LOGS"))
    log += readFile(e.path().string());
  EXPECT_EQ(log.find("describes the same PC"), std::string::npos);
}

}  // namespace
