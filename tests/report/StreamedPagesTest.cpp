// The report pages of a result whose history is read in pieces are those of
// the same result held in memory, byte for byte, with the same log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Logger.h"
#include "core/SectionPieces.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"
#include "result/RstHistory.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A stored result: programs of ten cells, PCs of seven, history rows as given
// (a stored row has four cells), CR LF after every line unless `lf`.
std::string resultText(const std::vector<std::string>& programs, const std::vector<std::string>& pcs,
                       const std::vector<std::string>& history, bool lf = false) {
  const std::string eol = lf ? "\n" : "\r\n";
  std::string t = "#HEADER_START" + eol + "5.0" + eol + "#HEADER_END" + eol + "#BASEINFO_START" + eol;
  for (int i = 0; i < 21; ++i) t += (i > 0 ? "\t" : "") + std::string("b") + std::to_string(i);
  t += eol + "#BASEINFO_END" + eol + "#SWLIST_START" + eol;
  for (const auto& p : programs) t += p + eol;
  t += "#SWLIST_END" + eol + "#USERINFO_START" + eol;
  for (const auto& p : pcs) t += p + eol;
  t += "#USERINFO_END" + eol + "#PCHISTORY_START" + eol;
  for (const auto& h : history) t += h + eol;
  t += "#PCHISTORY_END" + eol;
  return t;
}

std::string program(const std::string& status, const std::string& product, int installs) {
  return "7\t" + status + "\t1\tCo\t" + product + "\t1\tp.exe\t" + std::to_string(installs) + "\t1\t100";
}

std::vector<std::string> pcsOf(int n, int groups) {
  std::vector<std::string> pcs;
  for (int i = 0; i < n; ++i)
    pcs.push_back("G" + std::to_string(i % groups) + "\tPC" + std::to_string(i) + "\tU" + std::to_string(i) +
                  "\tcpu\tos\t1\t-");
  return pcs;
}

// A history ordered by program, as results are, with a suite of several
// files per PC, PCs without programs, and rows that the loader refuses or
// that name no program or PC.
std::vector<std::string> historyOf(int pcs, bool odd) {
  std::vector<std::string> h;
  for (int s = 0; s < 4; ++s)
    for (int u = 0; u < pcs; ++u) {
      if ((u + s) % 3 == 0) continue;
      h.push_back(std::to_string(s) + "\t" + std::to_string(u) + "\tf" + std::to_string(s) + ".exe\tC:\\P" +
                  std::to_string(u));
      if (s == 0) h.push_back("0\t" + std::to_string(u) + "\tsecond.dll\tC:\\P");  // the suite's other file
    }
  if (odd) {
    h.insert(h.begin() + 3, "1\t2\tthree");                             // too few cells: refused
    h.insert(h.begin() + 5, "1\t2\tx.exe\tC:\\X\tY");                   // a stored DELETE cell: refused
    h.insert(h.begin() + 7, "2\t\tempty.exe\tC:\\E");                   // an empty cell
    h.insert(h.begin() + 9, "2\t1\tc\rr.exe\tC:\\R");                   // a CR inside
    h.push_back("9\t1\tnone.exe\tC:\\N");                               // no such program
    h.push_back("1\t" + std::to_string(pcs + 5) + "\tfar.exe\tC:\\F");  // no such PC
    h.push_back("x\ty\tword.exe\tC:\\W");                               // not numbers
    h.push_back(std::string(400, 'L') + "\t1\t2");                      // long and refused
  }
  return h;
}

std::vector<std::string> programsOf() {
  return {program("0", "Suite", 5), program("1", "Tool", 4), program("2", "Other", 3),
          program("1", "More", 2)};
}

// Every page of the result at `path`, as the command line writes them, into
// `folder`; the log lines written meanwhile (loading included).
struct Written {
  std::vector<std::string> logs;
  std::vector<std::string> paths;
  std::string error;
};

Written writeAll(const std::string& path, const std::string& folder, int partSize, bool streamed) {
  Written w;
  LogCapture capture;
  RstFile rst;
  RstHistory history;
  const bool loaded = streamed ? rst.loadWithoutHistory(path) : rst.load(path);
  EXPECT_TRUE(loaded);
  if (streamed) EXPECT_TRUE(rst.historyLeftOut());
  ReportPages pages(rst, folder);
  if (streamed && (!history.open(rst) || !pages.readHistory(history))) {
    w.error = pages.error().empty() ? history.error() : pages.error();
    w.logs = capture.lines();
    return w;
  }
  for (ReportPage p : {ReportPage::kCheckTable, ReportPage::kCheckTableWithPrices, ReportPage::kSwUsage,
                       ReportPage::kGroups}) {
    w.paths.push_back(pages.makePage(p));
  }
  std::vector<std::string> parts;
  w.paths.push_back(pages.makePcUsagePages(partSize, parts));
  if (w.paths.back().empty()) w.error = pages.error();
  w.paths.insert(w.paths.end(), parts.begin(), parts.end());
  w.logs = capture.lines();
  return w;
}

struct Seams {
  Seams(size_t piece, size_t sweep, unsigned threads) {
    sectioned::LinePieces::setPieceBytesForTesting(piece);
    sectioned::LinePieces::setThreadsForTesting(threads);
    ReportPages::setSweepBytesForTesting(sweep);
  }
  ~Seams() {
    sectioned::LinePieces::setPieceBytesForTesting(0);
    sectioned::LinePieces::setThreadsForTesting(0);
    ReportPages::setSweepBytesForTesting(0);
  }
};

struct Case {
  const char* name;
  int pcs, groups;
  bool odd, lf;
  int partSize;
  size_t pieceBytes, sweepBytes;
  unsigned threads;
};

class StreamedPages : public ::testing::TestWithParam<Case> {};

TEST_P(StreamedPages, EqualThoseOfTheHistoryInMemory) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("r.rst");
  writeFile(path, resultText(programsOf(), pcsOf(c.pcs, c.groups), historyOf(c.pcs, c.odd), c.lf));
  const Written memory = writeAll(path, dir.file("memory"), c.partSize, false);
  Written streamed;
  {
    Seams seams(c.pieceBytes, c.sweepBytes, c.threads);
    streamed = writeAll(path, dir.file("streamed"), c.partSize, true);
  }
  ASSERT_EQ(streamed.error, "");
  EXPECT_EQ(streamed.logs, memory.logs);
  if (c.odd) EXPECT_FALSE(memory.logs.empty());
  ASSERT_EQ(streamed.paths.size(), memory.paths.size());
  for (size_t i = 0; i < memory.paths.size(); ++i) {
    ASSERT_FALSE(memory.paths[i].empty()) << i;
    const std::string name = platform::path::fileNameOf(memory.paths[i]);
    EXPECT_EQ(platform::path::fileNameOf(streamed.paths[i]), name);
    const std::string page = readFile(memory.paths[i]);
    EXPECT_FALSE(page.empty()) << name;
    EXPECT_TRUE(readFile(streamed.paths[i]) == page) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Results, StreamedPages,
                         ::testing::Values(Case{"Small", 5, 2, false, false, 1000, 0, 0, 0},
                                           Case{"SmallOddRows", 6, 2, true, false, 1000, 0, 0, 0},
                                           Case{"NoPcs", 0, 1, false, false, 1000, 0, 0, 0},
                                           Case{"TinyPiecesOneThread", 9, 3, true, false, 1000, 7, 0, 1},
                                           Case{"TinyPiecesManyThreads", 9, 3, true, true, 1000, 13, 0, 4},
                                           Case{"PartsOneSweep", 23, 4, true, false, 5, 64, 0, 3},
                                           Case{"PartsManySweeps", 23, 4, true, false, 5, 31, 1, 3},
                                           Case{"WholePageManySweeps", 23, 4, true, false, 0, 50, 100, 2},
                                           Case{"PartsBudgetOfTwoParts", 40, 5, false, false, 4, 97, 400, 8}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A file changed or cut short by another program while its pages are
// written ends in a clear error with a log line, and the page being written
// is not left.
TEST(StreamedPagesChanged, FileChangedOrCutShortFailsClearly) {
  struct Change {
    const char* name;
    bool truncate;  // else one byte of a history row changes
    bool beforeFirstPass;
    bool beforeOpen;
  };
  auto logged = [](const LogCapture& log) {
    for (const std::string& line : log.lines())
      if (line.find("RST FILE OPEN FAIL : ") == 0 && line.find("changed") != std::string::npos) return true;
    return false;
  };
  for (const Change& change :
       {Change{"cut", true, false, false}, Change{"changed", false, false, false},
        Change{"cut before", true, true, false}, Change{"cut before open", true, true, true}}) {
    SCOPED_TRACE(change.name);
    Seams seams(64, 0, 2);
    TempDir dir;
    const std::string path = dir.file("r.rst");
    const std::string text = resultText(programsOf(), pcsOf(12, 3), historyOf(12, false));
    writeFile(path, text);
    RstFile rst;
    ASSERT_TRUE(rst.loadWithoutHistory(path));
    RstHistory history;
    ReportPages pages(rst, dir.file("pages"));
    auto alter = [&] {
      if (change.truncate) {
        writeFile(path, text.substr(0, text.size() - 200));
      } else {
        std::string other = text;
        const size_t at = other.rfind("C:\\P");
        other[at + 3] = 'Q';
        writeFile(path, other);
      }
    };
    if (change.beforeOpen) {
      alter();
      LogCapture log;
      EXPECT_FALSE(history.open(rst));
      EXPECT_TRUE(logged(log));
      continue;
    }
    ASSERT_TRUE(history.open(rst));
    if (change.beforeFirstPass) {
      alter();
      LogCapture log;
      EXPECT_FALSE(pages.readHistory(history));
      EXPECT_FALSE(pages.error().empty());
      EXPECT_TRUE(logged(log));
      continue;
    }
    ASSERT_TRUE(pages.readHistory(history));
    alter();
    std::vector<std::string> parts;
    LogCapture log;
    EXPECT_EQ(pages.makePcUsagePages(5, parts), "");
    EXPECT_TRUE(logged(log));
    EXPECT_NE(pages.error().find("changed"), std::string::npos) << pages.error();
    // The error names the result that changed, not the pages' folder.
    EXPECT_NE(pages.error().find("r.rst"), std::string::npos) << pages.error();
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(testing_support::exists(dir.file("pages/PC별 사용현황.html")));
  }
}

}  // namespace
