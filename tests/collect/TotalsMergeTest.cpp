/*
 * Merging the totals of consecutive parts of a list of audits must give, byte for byte, the file
 * that one collection of the whole list gives. Round draws the audits, the fixture's collect turns
 * them into .tls files, and mergeTotals is compared with a collection of them all. Where odd or
 * broken lines are needed, totals builds the file by hand. Tests of refused merges also check that
 * the output file keeps its old content. The piece size for reading the history and the file size
 * limit are set through global functions, so they have to go back to 0 after use.
 */
#include <gtest/gtest.h>

#include <random>

#include "AuditFiles.h"
#include "TestSupport.h"
#include "collect/Collection.h"
#include "collect/TlsFile.h"
#include "collect/TotalsMerge.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "data/PackageFile.h"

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

// The answer false lets a collection carry on after an audit that fails, so one bad file doesn't
// end the run.
class GoOn : public CollectSink {
 public:
  bool stopAfterFailure(const std::string&) override { return false; }
};

// Rounds of audits drawn at random: listed and unlisted vendors (so the
// vendor order moves rows), operating systems told apart by name and price,
// Mac audits, whole and partial suite editions, registered and hand-added
// programs, some PCs with nothing at all.
class Round {
 public:
  explicit Round(unsigned seed) : random_(seed) {}

  // Returns the paths in PC order, the order in which they are collected and later cut into parts.
  // The prefix keeps the rounds, which share one folder, from overwriting each other's audits.
  std::vector<std::string> write(TempDir& dir, const std::string& prefix, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      Audit a;
      const std::string pc = "PC" + std::to_string(i);
      a.user = ko("영업부\t") + pc + "\tuser" + std::to_string(pick(5)) + "\tcpu\tos\t" +
               std::to_string(pick(2)) + "\t-";
      if (pick(8) == 0) a.version = "6";
      // About one PC in fifteen gets nothing but its user line. The merge has to count such a PC
      // and keep its place among the others.
      if (pick(15) != 0) {
        const char* os[] = {"Windows 7", "Windows 10", "Windows XP"};
        a.sw.push_back(osRow(os[pick(3)], pick(2) == 0 ? "150000" : "99000"));
        const int programs = pick(9);
        for (int p = 0; p < programs; ++p) {
          // Ids run from 100 to 113 and take in the suite members 101, 102, 105, 110 and 111. The
          // vendor follows from the id, so here an id has the same vendor on each PC: 107 % 5 is
          // 2, Zeta. The last argument is "200" about once in four and "100" otherwise, so one id
          // can still give rows that differ.
          const int id = 100 + pick(14);
          const char* vendors[] = {"Acme", "Microsoft", "Zeta", "Adobe", "Corel"};
          a.sw.push_back(program(std::to_string(id), vendors[id % 5], "", pick(4) == 0 ? "200" : "100"));
        }
        // Suite members (900: 101;102;105 or 101;102).
        if (pick(3) == 0) a.sw.push_back(program("105", "Adobe"));
        const int keys = pick(3);
        for (int k = 0; k < keys; ++k) {
          // Six names and three folders are few enough for the same entry to turn up on several
          // PCs, or twice on one.
          const std::string n = std::to_string(pick(6));
          a.keys.push_back("K" + n + "\tKP\t1\tk" + n + ".exe\tk" + n + ".exe\tC:\\K" +
                           std::to_string(pick(3)));
        }
        if (pick(4) == 0) a.adds.push_back("A\tAP\t" + std::to_string(pick(2)) + "\ta.exe\ta.exe\tC:\\A");
      }
      paths.push_back(a.write(dir.file(prefix + pc + ".ipt")));
    }
    return paths;
  }
  // Gives 0 to n - 1, and n must be above zero. Each call moves the generator on, so a draw added
  // or taken out anywhere changes what comes after it in the round.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 random_;
};

class TotalsMergeTest : public ::testing::Test {
 protected:
  TempDir dir;
  PackageFile package;
  // GoogleTest runs this after a failed ASSERT too, so a piece size set in the middle of a loop
  // doesn't reach the next test.
  void TearDown() override { setMergePieceBytesForTesting(0); }
  // Suite 900 has an edition with all three members and one with 101 and 102 alone, so the audits
  // drawn can fill the whole edition, the smaller one or neither. The collections within a test
  // share this package; with other suites, the parts and the whole could not be compared.
  void SetUp() override {
    ASSERT_TRUE(collect_test::writePackage(
        dir.file("package.dat"), {"900\tAdobe\tSuite\t101;102;105", "901\tZeta\tPair\t110;111"},
        {"900\tPro\t500\t101;102;105;", "900\t-\t300\t101;102;", "901\t-\t50\t110;111;"}, package));
  }
  // Collects `paths` into `out` as the collect command does; its bytes.
  std::string collect(const std::vector<std::string>& paths, const std::string& out) {
    // A new TlsFile for each call keeps the totals of earlier calls out. The save is checked with
    // EXPECT_TRUE because a fatal ASSERT returns without a value, which a function that returns a
    // string can't do.
    TlsFile tls;
    GoOn sink;
    collectAuditFiles(tls, package, paths, sink, 0);
    EXPECT_TRUE(tls.save(out));
    return readFile(out);
  }
};

TEST_F(TotalsMergeTest, MergedPartsAreTheCollectionOfAllTheirAudits) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Round round(seed);
    const int count = 20 + round.pick(40);
    const std::vector<std::string> audits = round.write(dir, "s" + std::to_string(seed) + "_", count);
    const std::string whole = collect(audits, dir.file("whole.tls"));

    // A random split into 2 to 7 parts in order, each collected on its own.
    const int parts = 2 + round.pick(6);
    // Part p runs from cuts[p] up to, but not including, cuts[p + 1], so n parts need n + 1 cuts.
    // For 25 audits in three parts, draws of 9 and 9 sort to 0, 9, 9, 25: nine audits, none and
    // sixteen. Equal cuts give a part without audits, which must merge like the others.
    std::vector<size_t> cuts = {0, audits.size()};
    while (static_cast<int>(cuts.size()) < parts + 1)
      cuts.push_back(static_cast<size_t>(round.pick(count + 1)));
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::string> partPaths;
    for (int p = 0; p < parts; ++p) {
      const std::vector<std::string> slice(audits.begin() + static_cast<long>(cuts[p]),
                                           audits.begin() + static_cast<long>(cuts[p + 1]));
      partPaths.push_back(dir.file("part" + std::to_string(p) + ".tls"));
      collect(slice, partPaths.back());
    }
    // The history read in pieces of the usual size, of one byte and of a
    // few lines (pieces that begin and end inside lines).
    for (size_t piece : {0, 1, 61}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      setMergePieceBytesForTesting(piece);
      MergeOutcome merged = mergeTotals(partPaths, dir.file("merged.tls"));
      ASSERT_TRUE(merged.ok) << merged.error;
      EXPECT_EQ(readFile(dir.file("merged.tls")), whole);
      // Each audit counts as one PC, also when it brought no programs.
      EXPECT_EQ(merged.pcs, count);
      EXPECT_TRUE(merged.warnings.empty());
    }

    // Merged in a tree: the first two parts, then that with the rest.
    MergeOutcome first = mergeTotals({partPaths[0], partPaths[1]}, dir.file("first.tls"));
    ASSERT_TRUE(first.ok) << first.error;
    std::vector<std::string> rest = {dir.file("first.tls")};
    rest.insert(rest.end(), partPaths.begin() + 2, partPaths.end());
    ASSERT_TRUE(mergeTotals(rest, dir.file("tree.tls")).ok);
    EXPECT_EQ(readFile(dir.file("tree.tls")), whole);
  }
}

TEST_F(TotalsMergeTest, TheSameAuditInTwoPartsIsReported) {
  Audit a;
  a.user = "g\tPC01\tkim\tcpu\tos\t0\t-";
  a.sw = {osRow("Windows 7", "1"), program("300")};
  Audit other = a;
  other.sw = {osRow("Windows 7", "1"), program("301")};  // the same PC, other programs
  // one.tls holds the audit twice, two.tls holds it again, and three.tls has the same user line
  // with program 301 in place of 300. The user line alone makes no repeat, so three.tls isn't
  // reported. Rows in the report count from 0.
  collect({a.write(dir.file("a.ipt")), a.write(dir.file("b.ipt"))}, dir.file("one.tls"));
  collect({a.write(dir.file("c.ipt"))}, dir.file("two.tls"));
  collect({other.write(dir.file("d.ipt"))}, dir.file("three.tls"));
  MergeOutcome merged =
      mergeTotals({dir.file("one.tls"), dir.file("two.tls"), dir.file("three.tls")}, dir.file("all.tls"));
  ASSERT_TRUE(merged.ok) << merged.error;
  // Within one part the collection has told already; across parts once,
  // against the first of them.
  ASSERT_EQ(merged.repeated.size(), 1u);
  EXPECT_EQ(merged.repeated[0].path, dir.file("two.tls"));
  EXPECT_EQ(merged.repeated[0].row, 0);
  EXPECT_EQ(merged.repeated[0].earlierPath, dir.file("one.tls"));
  EXPECT_EQ(merged.repeated[0].earlierRow, 0);
  EXPECT_EQ(merged.repeated[0].pcName, "PC01");
}

// Joins raw rows into a totals file and checks nothing, so a test can write history that points at
// rows that don't exist. #PACKAGE, #KEYLIST and #ADDLIST stay empty. The LIST_ID of a history row
// with status 1 is a position in sw, counted from 0.
std::string totals(const std::vector<std::string>& sw, const std::vector<std::string>& users,
                   const std::vector<std::string>& history) {
  std::vector<std::string> l = {"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END",
                                "#SWLIST_START"};
  l.insert(l.end(), sw.begin(), sw.end());
  for (const char* s :
       {"#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END", "#USERINFO_START"})
    l.push_back(s);
  l.insert(l.end(), users.begin(), users.end());
  l.push_back("#USERINFO_END");
  l.push_back("#PCHISTORY_START");
  l.insert(l.end(), history.begin(), history.end());
  l.push_back("#PCHISTORY_END");
  return crlf(l);
}

// The bad part comes second, so the merge already has a good one when it fails. The output must
// still hold "old" afterwards, and failedPath must name the bad part.
TEST_F(TotalsMergeTest, BrokenPartsAreRefusedAndNothingIsWritten) {
  const std::string row = "300\t1\tCo\tP\t1\tp.exe\tAcme\tP\t100\t1";
  const std::string user = "g\tPC\tu\tc\to\t0\t-";
  const std::string good = totals({row}, {user}, {"1\t0\t0\tp.exe\tC:\\P"});
  struct Case {
    const char* label;
    std::string text;
    std::string error;  // the end of the outcome's error ("": the log says it)
    std::string logged;
  };
  std::string noKeyListEnd = good;
  // The marker's 12 characters plus CR LF, so the whole line goes.
  noKeyListEnd.erase(noKeyListEnd.find("#KEYLIST_END"), 14);
  const std::vector<Case> cases = {
      {"a marker missing", good.substr(0, good.find("#PCHISTORY_END")), "", "TLS DAMAGED"},
      {"a list's end marker missing", noKeyListEnd, "", "TLS DAMAGED"},
      {"a start marker again in the history",
       totals({row}, {user}, {"1\t0\t0\tp.exe\tC:\\P", "#USERINFO_START"}), "", "TLS DAMAGED"},
      {"a LIST_ID past the list", totals({row}, {user}, {"1\t1\t0\tp.exe\tC:\\P"}),
       "#PCHISTORY line 1 names no row of its list or no PC", ""},
      {"a USERINFO_ID past the PCs", totals({row}, {user}, {"1\t0\t3\tp.exe\tC:\\P"}),
       "#PCHISTORY line 1 names no row of its list or no PC", ""},
      {"a LIST_ID with a leading zero", totals({row}, {user}, {"1\t00\t0\tp.exe\tC:\\P"}),
       "#PCHISTORY line 1 names no row of its list or no PC", ""},
      {"a COUNT that is no number", totals({"300\t1\tCo\tP\t1\tp.exe\tAcme\tP\t100\tx"}, {user}, {}),
       "#SWLIST row 1: COUNT is not a number", ""},
  };
  for (const Case& c : cases) {
    // Pieces of three bytes spread each marker and row over several reads. The error, the log and
    // the untouched output must be the same as with the usual size.
    for (size_t piece : {0, 3}) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      setMergePieceBytesForTesting(piece);
      writeFile(dir.file("good.tls"), good);
      writeFile(dir.file("bad.tls"), c.text);
      writeFile(dir.file("out.tls"), "old");
      LogCapture capture;
      MergeOutcome outcome = mergeTotals({dir.file("good.tls"), dir.file("bad.tls")}, dir.file("out.tls"));
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.failedPath, dir.file("bad.tls"));
      if (!c.error.empty()) EXPECT_EQ(outcome.error, dir.file("bad.tls") + ": " + c.error);
      if (!c.logged.empty()) EXPECT_EQ(capture.lines(), std::vector<std::string>{c.logged});
      EXPECT_EQ(readFile(dir.file("out.tls")), "old");
    }
  }
}

TEST_F(TotalsMergeTest, AMergedFileOverTheLimitIsNotWritten) {
  Audit a;
  a.sw = {osRow("Windows 7", "1"), program("300")};
  collect({a.write(dir.file("a.ipt"))}, dir.file("a.tls"));
  collect({a.write(dir.file("b.ipt"))}, dir.file("b.tls"));
  const std::string whole = collect({dir.file("a.ipt"), dir.file("b.ipt")}, dir.file("whole.tls"));
  writeFile(dir.file("out.tls"), "old");
  // Each part may be read; the two together would be too large to read back.
  datainput::setMaxFileBytesForTesting(whole.size() - 1);
  MergeOutcome outcome = mergeTotals({dir.file("a.tls"), dir.file("b.tls")}, dir.file("out.tls"));
  // Put back right after the merge, because TearDown resets the piece size but not this limit, and
  // it would otherwise still hold in later tests.
  datainput::setMaxFileBytesForTesting(0);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "the merged file would be " + std::to_string(whole.size()) +
                               " bytes, more than the " + std::to_string(whole.size() - 1) +
                               " bytes a data file may have: merge fewer parts into it");
  EXPECT_EQ(readFile(dir.file("out.tls")), "old");
}

TEST_F(TotalsMergeTest, OddLinesAreReadAsTheLoaderReadsThem) {
  const std::string user = "g\tPC\tu\tc\to\t0\t-";
  // A refused history line (four cells; one led by '#' that is no marker)
  // is logged and left out; an empty cell reads as "-"; a program no
  // history row names goes after the others.
  writeFile(dir.file("a.tls"),
            totals({"300\t1\tCo\tP\t1\tp.exe\tAcme\tP\t100\t1", "301\t1\tCo\tQ\t1\tq.exe\tAcme\tQ\t100\t1"},
                   {user}, {"1\t0\t0\tp.exe", "1\t0\t0\t\tC:\\P"}));
  // Program 302 is row 0 of its own part but follows two rows of a.tls, so its LIST_ID 0 becomes
  // 2. The one PC of a.tls shifts the users by one: USERINFO_ID 1 becomes 2 and 0 becomes 1. The
  // history keeps the part's order, so user 2 stays ahead of user 1 in the merged file.
  writeFile(dir.file("b.tls"), totals({"302\t1\tCo\tR\t1\tr.exe\tAcme\tR\t100\t2"}, {user, user},
                                      {"1\t0\t1\tr.exe\tC:\\R", "#note", "1\t0\t0\tr.exe\tC:\\R"}));
  for (size_t piece : {0, 4}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    setMergePieceBytesForTesting(piece);
    LogCapture capture;
    MergeOutcome outcome = mergeTotals({dir.file("a.tls"), dir.file("b.tls")}, dir.file("m.tls"));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // A refused line is logged once in a merge, as a pair of messages, in the order of the parts.
    // Pieces of four bytes must not split its text or repeat it.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "MULTI TABLE ADD FALSE : 1\t0\t0\tp.exe", "TLS PCHISTORY INSERT FALE : 1\t0\t0\tp.exe",
                  "MULTI TABLE ADD FALSE : #note", "TLS PCHISTORY INSERT FALE : #note"}));
    // A program without history gives a warning and no error, so ok stays true and the row is
    // kept. The row number in the text counts from 1: row 2 is program 301.
    EXPECT_EQ(outcome.warnings,
              std::vector<std::string>{dir.file("a.tls") + ": #SWLIST row 2 has no installations; it is put "
                                                           "after the others"});
    EXPECT_EQ(
        readFile(dir.file("m.tls")),
        totals({"300\t1\tCo\tP\t1\tp.exe\tAcme\tP\t100\t1", "301\t1\tCo\tQ\t1\tq.exe\tAcme\tQ\t100\t1",
                "302\t1\tCo\tR\t1\tr.exe\tAcme\tR\t100\t2"},
               {user, user, user}, {"1\t0\t0\t-\tC:\\P", "1\t2\t2\tr.exe\tC:\\R", "1\t2\t1\tr.exe\tC:\\R"}));
  }
}

TEST_F(TotalsMergeTest, CommandLine) {
  // Together with the package.dat from SetUp, this empty checklist lets the test folder serve as
  // the one named by --home.
  writeFile(dir.file("checklist.dat"), "");
  Audit a;
  a.sw = {osRow("Windows 7", "1")};
  collect({a.write(dir.file("a.ipt"))}, dir.file("a.tls"));
  collect({a.write(dir.file("b.ipt"))}, dir.file("b.tls"));
  auto r = runCli(
      {"merge", "-o", dir.file("all.tls"), dir.file("a.tls"), dir.file("b.tls"), "--home", dir.path()});
  // Standard output holds the path of the new file and a line end, nothing more, so a script can
  // read it; the messages go to standard error. a.ipt and b.ipt hold the same audit, which brings
  // the question about a repeat but leaves the exit code at 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.file("all.tls") + "\n");
  EXPECT_NE(r.err.find("the same audit collected twice?"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("all.tls가 생성되었습니다."), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("all.tls")),
            collect({dir.file("a.ipt"), dir.file("b.ipt")}, dir.file("c.tls")));
  // -o makes its folder, as collect -o does.
  r = runCli({"merge", "-o", dir.file("new/sub/all.tls"), dir.file("a.tls"), dir.file("b.tls"), "--home",
              dir.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(dir.file("new/sub/all.tls")), readFile(dir.file("all.tls")));

  struct Case {
    const char* label;
    std::vector<std::string> args;
    int exit;
  };
  // Exit code 2 stands for arguments that are refused, among them an output that is also an input.
  // Exit code 1 stands for a merge that was asked for properly but failed, here because a part
  // doesn't exist.
  const std::vector<Case> cases = {
      {"no output", {"merge", dir.file("a.tls")}, 2},
      {"no parts", {"merge", "-o", dir.file("x.tls")}, 2},
      {"not a totals file", {"merge", "-o", dir.file("x.tls"), dir.file("a.ipt")}, 2},
      {"output is an input", {"merge", "-o", dir.file("a.tls"), dir.file("a.tls"), dir.file("b.tls")}, 2},
      {"a part missing", {"merge", "-o", dir.file("x.tls"), dir.file("a.tls"), dir.file("none.tls")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.push_back("--home");
    args.push_back(dir.path());
    EXPECT_EQ(runCli(args).exitCode, c.exit);
    // No case may leave x.tls behind, not even the last one, whose first part is good.
    EXPECT_FALSE(testing_support::exists(dir.file("x.tls")));
  }
}

}  // namespace
