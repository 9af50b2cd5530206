// What the command line reads and writes: only regular files below the size
// limit are read, an output that would replace an input is refused, and the
// default totals file never replaces another.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "core/MasterFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// Keeps two folders apart: home is the program folder, where unnamed outputs go, and work holds
// the inputs and the outputs a test names. Files in work therefore never disturb a count of files
// below home.
class InputsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(home.file("package.dat"),
              MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START",
                                         "#PACKAGE_END", "#SUB_START", "#SUB_END"}),
                                   std::string(MasterFile::kDefaultKey)));
    // Kept in a member so that a test can compare a.ipt with it afterwards and see that no byte
    // changed.
    audit = crlf({"#HEADER_START", "1\t20261223_101500\t-", "#HEADER_END", "#USERINFO_START",
                  "g\tpc\tu\tcpu\tos\t0\t-", "#USERINFO_END", "#SWLIST_START", "#SWLIST_END",
                  "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"});
    writeFile(work.file("a.ipt"), audit);
  }
  // Takes its own copy of the arguments and only reads home, so several threads may call it at the
  // same time.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.end(), {"--home", home.path()});
    return runCli(args);
  }
  TempDir home;
  TempDir work;
  std::string audit;
};

#ifndef _WIN32
// Opening a FIFO without a writer blocks and /dev/zero has no end, so the refusal must come before
// any reading; otherwise the test would hang instead of failing.
TEST_F(InputsCli, AFifoOrADeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(work.file("fifo.ipt").c_str(), 0600), 0);
  // The link carries an .ipt name, so the name passes and what the link points to has to decide.
  ASSERT_EQ(symlink("/dev/zero", work.file("zero.ipt").c_str()), 0);
  for (const char* name : {"fifo.ipt", "zero.ipt"}) {
    SCOPED_TRACE(name);
    for (const char* command : {"check", "export"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args = {command, work.file(name)};
      // export needs -o; without it the run would end as a usage error with status 2 and never
      // reach the input.
      if (std::string(command) == "export") args.insert(args.end(), {"-o", work.file("out.xls")});
      RunResult r = run(args);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    // A path given with --from falls under the same rule as an input named directly.
    RunResult r = run({"collect", "-o", work.file("t.tls"), "--from", work.file(name)});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
}
#endif

TEST_F(InputsCli, AnOutputThatNamesTheInputIsRefused) {
  // The folder must exist for sub/../a.ipt to resolve. That path names the same file in other
  // letters, so comparing the two strings would not find it.
  std::filesystem::create_directory(work.file("sub"));
  const struct {
    const char* label;
    std::vector<std::string> args;
  } cases[] = {
      {"export over itself", {"export", work.file("a.ipt"), "-o", work.file("a.ipt")}},
      {"export over itself, spelt otherwise",
       {"export", work.file("a.ipt"), "-o", work.file("sub/../a.ipt")}},
      {"collect over an input", {"collect", work.file("a.ipt"), "-o", work.file("a.ipt")}},
      {"result over its totals", {"result", work.file("a.ipt"), "-o", work.file("a.ipt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RunResult r = run(c.args);
    // Status 2 marks this as a wrong command line, not as a failed write. The result case names an
    // .ipt where totals belong and must still get this message.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the output would replace an input file"), std::string::npos) << r.err;
    // Read again after the run, since an output opened too early would already have emptied the
    // input.
    EXPECT_EQ(readFile(work.file("a.ipt")), audit);
  }
}

TEST_F(InputsCli, TwoCollectionsWithoutANameMakeTwoFiles) {
  RunResult first = run({"collect", work.file("a.ipt")});
  RunResult second = run({"collect", work.file("a.ipt")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // Standard output reports the file made. Both runs can fall within the same second, so a time to
  // the second alone would not keep the names apart.
  EXPECT_NE(first.out, second.out);
  int files = 0;
  // The comma expression counts entries; the cast to void keeps the unused e from raising a
  // warning.
  for (auto& e : std::filesystem::directory_iterator(home.file("CheckOut/TLS"))) (void)e, ++files;
  EXPECT_EQ(files, 2);
}

// Runs at once without a name each take a name of their own: every run's
// file is there, under the name it reported, and no two report one name.
TEST_F(InputsCli, RunsAtOnceWithoutANameEachKeepTheirOwnFile) {
  // The software row has ten cells; its literal is broken inside "Word 2010", which the compiler
  // joins again.
  writeFile(work.file("b.ipt"),
            crlf({"#HEADER_START", "1\t20261223_101500\t-", "#HEADER_END", "#USERINFO_START",
                  "g\tpc\tu\tcpu\tos\t0\t-", "#USERINFO_END", "#SWLIST_START",
                  "1001\tMicrosoft Corporation\tOffice\t14\tWinWord.exe\tWINWORD.EXE\tMicrosoft\tWord "
                  "2010\t200000\tC:\\Office",
                  "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
  // The totals for the result case go to work by name, so CheckOut/TLS is still empty when the
  // collect case starts to count.
  RunResult made = run({"collect", work.file("b.ipt"), "-o", work.file("t.tls")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* folder;
  } cases[] = {
      {"collect", {"collect", work.file("a.ipt")}, "CheckOut/TLS"},
      {"result",
       {"result", work.file("t.tls"), "--check-dept", "d", "--checker", "c", "--confirm-dept", "e",
        "--confirmer", "f"},
       "CheckOut/RST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    constexpr int kRuns = 8;
    // Sized before the threads start: each writes only its own element and the vector never moves.
    // The results are read after all joins.
    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) runs.emplace_back([&, i] { results[i] = run(c.args); });
    for (std::thread& t : runs) t.join();
    std::set<std::string> reported;
    for (const RunResult& r : results) {
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // The path is the first line of the output; anything after it is left out.
      const std::string path = r.out.substr(0, r.out.find('\n'));
      EXPECT_TRUE(exists(path)) << path;
      EXPECT_GT(readFile(path).size(), 0u) << path;
      reported.insert(path);
    }
    // The set drops repeated paths, so eight entries mean eight different names.
    EXPECT_EQ(reported.size(), static_cast<size_t>(kRuns));
    int files = 0;
    // Counting the folder as well catches a surplus file, such as a temporary one left beside the
    // eight reported.
    for (auto& e : std::filesystem::directory_iterator(home.file(c.folder)))
      if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, kRuns);
  }
}

// Killed saves leave temporary files; the next start of the program removes
// those that nobody writes any more, even where no save of the same name
// follows (a default totals name is new every time).
TEST_F(InputsCli, StartUpRemovesWhatKilledSavesLeft) {
  std::filesystem::create_directories(home.file("CheckOut/TLS"));
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  // Both names follow the pattern of a dot, the final name, .qvtmp- and six characters. One lies
  // in a subfolder and one in the program folder itself, so both places must be swept.
  const std::vector<std::string> stale = {"CheckOut/TLS/.20261223_101500.tls.qvtmp-Xk3ZpQ",
                                          ".checklist.bak.qvtmp-a1b2c3"};
  for (const std::string& name : stale) {
    writeFile(home.file(name), std::string(4096, 'x'));
    // Set after the write, which would otherwise renew the time and make the file look in use.
    std::filesystem::last_write_time(home.file(name), old);
  }
  // Same pattern as the stale files but just written: only its age tells that it may still belong
  // to a running save.
  writeFile(home.file("CheckOut/TLS/.20261223_101501.tls.qvtmp-Live01"), "being written");
  // Users' files that look alike stay, however old.
  for (const char* name : {".profile.old", "CheckOut/TLS/.totals.tls.keep", ".InsSetting.ini.orig"}) {
    writeFile(home.file(name), "not ours");
    std::filesystem::last_write_time(home.file(name), old);
  }
  // check is given no output to save, so the removal has to come from the start of the program.
  RunResult r = run({"check", work.file("a.ipt")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& name : stale) EXPECT_FALSE(exists(home.file(name))) << name;
  EXPECT_TRUE(exists(home.file("CheckOut/TLS/.20261223_101501.tls.qvtmp-Live01")));
  for (const char* name : {".profile.old", "CheckOut/TLS/.totals.tls.keep", ".InsSetting.ini.orig"})
    EXPECT_TRUE(exists(home.file(name))) << name;
}

TEST_F(InputsCli, NamesInMessagesShowTheirControlCharacters) {
  // A control character appears as a backslash, x and two capital hex digits: byte 1B becomes
  // \x1B, and the printable rest, such as [2J, stays as it is.
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"export", "/x/\x1b[2J.doc", "-o", "out.xls"}, "/x/\\x1B[2J.doc: not an .ipt, .tls or .rst file"},
      {{"report", work.file("a.rst"), "--page", "\x1b]0;t\x07"}, "unknown page \\x1B]0;t\\x07"},
      {{"no\x1b[31m"}, "unknown command 'no\\x1B[31m'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    RunResult r = runCli(c.args);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    // Searches the whole of standard error, so a raw escape byte fails the test even outside the
    // message looked for.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
}

}  // namespace
