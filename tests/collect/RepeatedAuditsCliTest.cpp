// quorvanta-cli collect warns on standard error when two audit files describe
// the same PC and start time; the totals count both as the rules say.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "AuditFiles.h"
#include "TestSupport.h"
#include "collect/RepeatedAudits.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

TEST(RepeatedAuditsCli, ManyRepeatsGiveOneLineForEachAuditAndACount) {
  TempDir home;
  writeFile(home.file("package.dat"),
            MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END",
                                       "#SUB_START", "#SUB_END"}),
                                 std::string(MasterFile::kDefaultKey)));
  collect_test::Audit a;
  a.user = "G\tPC01\tkim\tcpu\tos\t1\t-";
  a.sw = {collect_test::program("300", "Acme", "Writer")};
  std::vector<std::string> args = {"collect", "-o", home.file("t.tls"), "--home", home.path()};
  // PC01 four times, PC02 twice.
  for (const char* name : {"a1.ipt", "a2.ipt", "a3.ipt", "a4.ipt"}) args.push_back(a.write(home.file(name)));
  a.user = "G\tPC02\tlee\tcpu\tos\t1\t-";
  for (const char* name : {"b1.ipt", "b2.ipt"}) args.push_back(a.write(home.file(name)));

  RunResult r = runCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "warning: " + home.file("a2.ipt") +
                       " and 2 more describe the same PC (PC01) and start time "
                       "(20261223_101500) as " +
                       home.file("a1.ipt") + ": the same audit collected 4 times?\n" +
                       "warning: " + home.file("b2.ipt") +
                       " describes the same PC (PC02) and start time "
                       "(20261223_101500) as " +
                       home.file("b1.ipt") + ": the same audit collected twice?\n" +
                       "warning: 4 files repeat an audit collected before; the totals count each file\n" +
                       "t.tls가 생성되었습니다.\n");
  RunResult check = runCli({"check", home.file("t.tls"), "--home", home.path()});
  EXPECT_NE(check.out.find("#USERINFO\t6\n"), std::string::npos) << check.out;
}

// A damaged copy is left out of the totals, so it repeats nothing in them,
// whether the files are read ahead or each in its turn.
TEST(RepeatedAuditsCli, ADamagedCopyLeftOutIsNoRepeat) {
  for (const char* threads : {"0", "2"}) {
    SCOPED_TRACE(threads);
    TempDir home;
    writeFile(home.file("package.dat"),
              MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START",
                                         "#PACKAGE_END", "#SUB_START", "#SUB_END"}),
                                   std::string(MasterFile::kDefaultKey)));
    collect_test::Audit a;
    a.user = "G\tPC01\tkim\tcpu\tos\t1\t-";
    a.sw = {collect_test::program("300", "Acme", "Writer")};
    const std::string first = a.write(home.file("a.ipt"));
    const std::string text = readFile(first);
    const std::string cut = home.file("cut.ipt");  // its header and user row, no end of "#SWLIST"
    writeFile(cut, text.substr(0, text.find("#SWLIST_END")));

    RunResult r = runCli(
        {"collect", first, cut, "-o", home.file("t.tls"), "--threads", threads, "--home", home.path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("#SWLIST_END missing"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
  }
}

#ifndef _WIN32
// A FIFO among the inputs is passed over at once: opening it would wait for a
// writer that never comes. Should the check open it, the watchdog plays the
// writer after a few seconds, so the test fails instead of hanging.
TEST(RepeatedAudits, AFifoAmongTheInputsIsPassedOverWithoutWaiting) {
  TempDir dir;
  collect_test::Audit a;
  a.user = "G\tPC01\tkim\tcpu\tos\t1\t-";
  const std::string first = a.write(dir.file("a.ipt"));
  const std::string fifo = dir.file("fifo.ipt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false}, rescued{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done) return;
    rescued = true;
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
  });
  const std::vector<RepeatedAudit> repeated = repeatedAudits({fifo, first, first});
  done = true;
  watchdog.join();
  EXPECT_FALSE(rescued) << "the FIFO was opened and waited on";
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].path, first);
}
#endif

}  // namespace
