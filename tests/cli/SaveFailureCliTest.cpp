// A file that cannot be written is named with its path on standard error,
// beside the log's line and the view's message.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "collect/AuditFiles.h"

using namespace testing_support;

namespace {

TEST(SaveFailureCli, TheTargetThatCannotBeWrittenIsNamed) {
  testing_support::setEnv("LC_ALL", "C.UTF-8");
  TempDir home;
  writeFile(home.file("package.dat"),
            MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END",
                                       "#SUB_START", "#SUB_END"}),
                                 std::string(MasterFile::kDefaultKey)));
  collect_test::Audit a;
  a.sw = {collect_test::program("300", "Acme", "Writer")};
  const std::string audit = a.write(home.file("a.ipt"));
  // A file where the target's folder should be: the folder cannot be made,
  // so the target cannot be written.
  const std::string missing = home.file("plain");
  writeFile(missing, "not a folder");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string target;
  } cases[] = {
      {"collect", {"collect", audit, "-o", missing + "/t.tls"}, missing + "/t.tls"},
      {"export", {"export", audit, "-o", missing + "/a.xls"}, missing + "/a.xls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--home", home.path()});
    RunResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("CREATE FAIL : "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("파일을 만들 수 없습니다: " + c.target + "\n파일저장실패"), std::string::npos)
        << r.err;
  }
}

}  // namespace
