// A system without the cp949 converter: every command stops with a clear
// message and exit status 1 before it writes anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testing_support;

namespace {

#ifdef NO_CP949_CODEC

// Runs the command line with the converter gone.
RunResult runWithoutCodec(const std::vector<std::string>& args) {
  setenv("LD_PRELOAD", NO_CP949_CODEC, 1);
  RunResult r = runCli(args);
  unsetenv("LD_PRELOAD");
  return r;
}

TEST(CodecMissing, EveryCommandStopsBeforeWritingAnything) {
  TempDir home;
  TempDir work;
  writeFile(work.file("a.ipt"),
            crlf({"#HEADER_START", "1\t20261223_101500\t-", "#HEADER_END", "#USERINFO_START",
                  "g\tpc\tu\tcpu\tos\t0\t-", "#USERINFO_END", "#SWLIST_START", "#SWLIST_END",
                  "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string output;  // must not be made
  } cases[] = {
      {"audit",
       {"audit", "--group", "HQ", "--pc-kind", "brand", "--name", "x", "--root", work.path()},
       home.file("CheckOut/IPT/HQ_x.ipt")},
      {"collect", {"collect", "-o", work.file("t.tls"), work.file("a.ipt")}, work.file("t.tls")},
      {"export", {"export", work.file("a.ipt"), "-o", work.file("a.xls")}, work.file("a.xls")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--home", home.path()});
    RunResult r = runWithoutCodec(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cp949 (Korean) text converter is missing"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(c.output));
  }
  // The same commands work with the converter.
  EXPECT_EQ(runCli({"export", work.file("a.ipt"), "-o", work.file("a.xls"), "--home", home.path()}).exitCode,
            0);
}

#endif

}  // namespace
