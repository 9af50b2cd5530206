/*
 * These tests make one result in two ways and require the same bytes from both. inMemory() loads
 * the totals, builds the whole result, edits it through a ResultGrid and saves it; streamed() lets
 * StreamedResult load the totals, build what the grid needs and write the rows while saving. Both
 * draw from generators with the same seed, because lowering an install count involves random
 * choices. The order is fixed: load the totals, select programs, build, fill the grid, edit, save.
 * The last test breaks this chain at different points and expects no output file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ResultFiles.h"
#include "TestSupport.h"
#include "collect/TlsFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Files.h"
#include "result/CompanyInfo.h"
#include "result/ResultBuilder.h"
#include "result/ResultGrid.h"
#include "result/RstFile.h"
#include "result/StreamedResult.h"

using result_test::pc;
using result_test::StoredTotals;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// Totals of `pcs` PCs with installations drawn at random (from `seed`):
// two packages, six programs (one counting brand-name PCs), two registered
// and two added programs, and among the history's rows every odd form the
// reader meets: a list number with a leading zero, a user index that is
// no plain number, an empty cell, a CR inside a line, a line of four cells
// (refused), an empty line, a kind that names no list and a list number
// past its list's end.
StoredTotals randomTotals(unsigned seed, int pcs, int rows) {
  // The standard fixes the output of mt19937, and the values are reduced with % rather than a
  // library distribution, so a seed gives the same totals on every platform.
  std::mt19937 random(seed);
  StoredTotals t;
  // Installations drawn so far, by kind and then by list entry: 0 packages, 1 programs, 2
  // registered and 3 added programs. The sizes here also bound the drawn list numbers.
  std::vector<int> counts[4] = {std::vector<int>(2), std::vector<int>(6), std::vector<int>(2),
                                std::vector<int>(2)};
  for (int u = 0; u < pcs; ++u) t.users.push_back(pc("PC" + std::to_string(u), u % 3 == 0 ? "0" : "1"));
  for (int h = 0; h < rows; ++h) {
    const int kind = static_cast<int>(random() % 4);
    const int list = static_cast<int>(random() % counts[kind].size());
    const int user = static_cast<int>(random() % static_cast<unsigned>(pcs));
    ++counts[kind][static_cast<size_t>(list)];
    const std::string file = "f" + std::to_string(random() % 7) + ".exe";
    std::string path = "C:\\P" + std::string(random() % 30, 'x');
    if (random() % 3 == 0) path += "\\" + testing_support::ko("한글");
    t.history.push_back(std::to_string(kind) + "\t" + std::to_string(list) + "\t" + std::to_string(user) +
                        "\t" + file + "\t" + path);
    // The odd rows below come on top of the drawn ones and are not added to counts. With 700 rows
    // each form turns up seven or eight times; with 20 rows only this first one does.
    if (h % 97 == 10) t.history.push_back("1\t01\t3\todd.exe\tC:\\Odd");
    if (h % 97 == 20) t.history.push_back("1\t2\t007\tzero.exe\tC:\\Zero");
    if (h % 97 == 30) t.history.push_back("0\t1\tx" + std::to_string(h) + "\tnum.exe\tC:\\Num");
    if (h % 97 == 40) t.history.push_back("1\t3\t4\t\tC:\\Empty");
    if (h % 97 == 50) t.history.push_back("1\t4\t5\tcr.exe\tC:\\C\rR");
    if (h % 97 == 60) t.history.push_back("1\t4\t5\tshort.exe");
    if (h % 97 == 70) t.history.push_back("");
    if (h % 97 == 80) t.history.push_back("7\t0\t1\tnone.exe\tC:\\None");
    if (h % 97 == 90) t.history.push_back("2\t9\t1\tpast.exe\tC:\\Past");
  }
  // The lists are written after the history because their last cell is the number of installations
  // drawn for them.
  for (int i = 0; i < 2; ++i)
    t.packages.push_back("19" + std::to_string(i) + "\tCo\tSuite " + std::to_string(i) + "\t1000\t" +
                         std::to_string(counts[0][static_cast<size_t>(i)]));
  for (int i = 0; i < 6; ++i)
    t.sw.push_back(std::string(i == 0 ? "0" : "30" + std::to_string(i)) + "\t1\tCo\tP" + std::to_string(i) +
                   "\t1\tp" + std::to_string(i) + ".exe\tMaker\tProgram " + std::to_string(i) + "\t990\t" +
                   std::to_string(counts[1][static_cast<size_t>(i)]));
  for (int i = 0; i < 2; ++i)
    t.keys.push_back("K\tKey " + std::to_string(i) + "\t1\tk.exe\t" +
                     std::to_string(counts[2][static_cast<size_t>(i)]));
  for (int i = 0; i < 2; ++i)
    t.adds.push_back("A\tAdd " + std::to_string(i) + "\t2\ta.exe\t" +
                     std::to_string(counts[3][static_cast<size_t>(i)]));
  return t;
}

struct Edit {
  int column;  // ResultGrid::kInstall or kLicensed
  int number;  // the row's number in the result's program list
  std::string count;
};

// One run of the comparison. The edits are applied in order, so a later one sees the counts an
// earlier one left. The tuning matters to the streamed way only.
struct Case {
  const char* name;
  unsigned totalsSeed;
  const char* select;
  std::vector<Edit> edits;
  StreamedResult::Tuning tuning;
};

// A grid edit as the command line makes it: the row by its number.
bool edit(ResultGrid& grid, const Edit& e) {
  std::string message;
  // A number that the grid does not show gives a negative row, and the edit then counts as
  // refused. The message is dropped, since the tests compare only the answers.
  const int row = grid.rowOfNumber(e.number);
  return row >= 0 && grid.validateAndStore(row, e.column, e.count, message);
}

CompanyInfo particulars(RstFile& rst) {
  CompanyInfo info;
  // The result fills the particulars first; the fixed names come after it and so have the last
  // word.
  info.fillFromResult(rst);
  info.checkDept = "Audit";
  info.checkerName = "Kim";
  info.confirmDept = "IT";
  info.confirmName = "Lee";
  return info;
}

ResultGrid::Random seeded(unsigned seed) {
  // Copies of the returned function share one engine through the pointer. With an engine held by
  // value, each copy would repeat the sequence from its start.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine] { return static_cast<uint32_t>((*engine)()); };
}

// The result as the desktop program makes and saves it, in memory; the
// edits' answers go to `accepted`.
bool inMemory(const std::string& totals, const Case& c, const std::string& out, std::vector<bool>& accepted) {
  TlsFile tls;
  if (!tls.load(totals)) return false;
  std::vector<ProgramListItem> items = defaultProgramList(tls);
  std::string bad, message;
  if (!selectPrograms(items, c.select, bad)) return false;
  RstFile rst;
  if (!buildResult(tls, items, rst, message)) return false;
  // The seed must equal the one in streamed(), or the two ways would choose different
  // installations.
  ResultGrid grid([&rst] { return &rst; }, seeded(11));
  grid.fill();
  for (const Edit& e : c.edits) accepted.push_back(edit(grid, e));
  return saveResultFile(rst, particulars(rst), out, message);
}

// The same straight into the file.
bool streamed(const std::string& totals, const Case& c, const std::string& out, std::vector<bool>& accepted) {
  TlsFile tls;
  // The totals are read into tls through s, so tls holds the lists only after loadTotals() and
  // must outlive s.
  StreamedResult s(tls, c.tuning);
  if (!s.loadTotals(totals)) return false;
  std::vector<ProgramListItem> items = defaultProgramList(tls);
  std::string bad, message;
  if (!selectPrograms(items, c.select, bad)) return false;
  RstFile rst;
  if (!s.build(items, rst, message)) return false;
  // The grid and the later save take copies of this one generator, so the save continues the
  // sequence where the grid's draws ended.
  ResultGrid::Random random = seeded(11);
  ResultGrid grid([&rst] { return &rst; }, random);
  // The remark has to be in place before fill() makes the grid's rows.
  grid.setRemark(s.remark());
  grid.fill();
  for (const Edit& e : c.edits) accepted.push_back(edit(grid, e));
  // saveResultFile() does its usual work but hands the writing of the file to this function, which
  // runs before the call returns. That is why the references to s and random stay valid.
  return saveResultFile(rst, particulars(rst), out, message,
                        [&](RstFile& r, const std::string& path) { return s.save(r, path, random); });
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

constexpr int kInstall = ResultGrid::kInstall;
constexpr int kLicensed = ResultGrid::kLicensed;

StreamedResult::Tuning tuning(size_t pieceBytes, size_t parts, size_t bufferBytes) {
  // All three values are of type size_t, so arguments in the wrong order would still compile.
  StreamedResult::Tuning t;
  t.pieceBytes = pieceBytes;
  t.parts = parts;
  t.bufferBytes = bufferBytes;
  return t;
}

}  // namespace

TEST(StreamedResult, WritesTheFileThatTheBuildingInMemorySaves) {
  const StreamedResult::Tuning usual;
  // A drawn history row has at least 17 bytes, as in three one-digit cells, f0.exe and C:\P with
  // their tabs. With pieces of 7 bytes each such row therefore spans several pieces.
  const StreamedResult::Tuning tiny = tuning(7, 3, 64);
  const Case cases[] = {
      {"every item but the registered ones", 1, "default", {}, usual},
      {"all items, rows across tiny pieces on three threads", 2, "all", {}, tiny},
      {"a few items, one of them twice named", 3, "1,3,5,12", {}, tuning(64, 4, 1 << 20)},
      {"lowered install counts: a package by PCs, a program by installations",
       4,
       "all",
       {{kInstall, 1, "3"}, {kInstall, 4, "2"}, {kLicensed, 4, "1"}},
       tiny},
      {"a count lowered, raised again, a refused one and one lowered twice",
       5,
       "default",
       {{kInstall, 2, "1"},
        {kInstall, 2, "1000000"},
        {kInstall, 2, "4"},
        {kLicensed, 5, "2"},
        {kInstall, 6, "1"},
        {kInstall, 6, "2"}},
       tuning(13, 5, 200)},
      {"edits on one thread with pieces of one byte",
       6,
       "all",
       {{kInstall, 3, "1"}, {kInstall, 7, "2"}},
       tuning(1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string totals = randomTotals(c.totalsSeed, 23, 700).write(dir.file("t.tls"));
    // Both lists hold one answer per edit in order, so a refusal in only one of the two ways shows
    // up even if the files agree.
    std::vector<bool> acceptedInMemory, acceptedStreamed;
    ASSERT_TRUE(inMemory(totals, c, dir.file("memory.rst"), acceptedInMemory));
    ASSERT_TRUE(streamed(totals, c, dir.file("streamed.rst"), acceptedStreamed));
    EXPECT_EQ(acceptedStreamed, acceptedInMemory);
    // (Each case with edits has some that the grid takes.)
    if (!c.edits.empty()) EXPECT_NE(std::count(acceptedInMemory.begin(), acceptedInMemory.end(), true), 0);
    const std::string expected = readFile(dir.file("memory.rst"));
    // Guards against two nearly empty files that would agree without proving anything.
    ASSERT_GT(expected.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
    EXPECT_TRUE(readFile(dir.file("streamed.rst")) == expected);
  }
}

TEST(StreamedResult, ARefusedOrNearlyEmptyTotalsFileBehavesAsInMemory) {
  TempDir dir;
  // No history row names an item.
  StoredTotals none = randomTotals(7, 5, 20);
  // The prefix turns kinds 0 to 3 into 90 to 93, which name no list. The rows stay well formed and
  // are read, but belong to no item.
  for (std::string& row : none.history) row = "9" + row;
  // The seed of 0 is not used here, as the totals are already made.
  const Case c{"", 0, "all", {}, tuning(5, 2, 16)};
  std::vector<bool> a, b;
  // This call also writes none.tls, which the next line reads, so the two must stay in this order.
  ASSERT_TRUE(inMemory(none.write(dir.file("none.tls")), c, dir.file("m.rst"), a));
  ASSERT_TRUE(streamed(dir.file("none.tls"), c, dir.file("s.rst"), b));
  EXPECT_EQ(readFile(dir.file("s.rst")), readFile(dir.file("m.rst")));

  // A file without its history's end marker is refused, as the reader
  // refuses it.
  std::string text = randomTotals(7, 5, 20).text();
  // Removes the marker and whatever follows it, up to the end of the text.
  text.erase(text.find("#PCHISTORY_END"));
  testing_support::writeFile(dir.file("damaged.tls"), text);
  LogCapture capture;
  TlsFile tls;
  StreamedResult s(tls);
  EXPECT_FALSE(s.loadTotals(dir.file("damaged.tls")));
  EXPECT_NE(std::find(capture.lines().begin(), capture.lines().end(), "TLS DAMAGED"), capture.lines().end());
}

TEST(StreamedResult, AFailedWriteOrAChangedTotalsFileLeavesNoFile) {
  TempDir dir;
  const std::string totals = randomTotals(8, 17, 500).write(dir.file("t.tls"));
  const std::string out = dir.file("out.rst");
  struct Failure {
    const char* name;
    // Done after the loading (0) or after the building (1).
    int when;
    std::function<void()> act;
    std::string logged;
  };
  // act runs between two steps of the making, so each failure hits a known moment. The two changes
  // to the totals file are told apart by when they happen: before build() it is the build that
  // fails, after it the save.
  const Failure failures[] = {
      {"a write refused", 1, [] { platform::injectFileFault(platform::FileStep::Write, "out.rst"); },
       "RST CREATE FAIL : "},
      {"a result larger than a data file may be", 1, [] { datainput::setMaxFileBytesForTesting(4000); },
       "the limit of a data file"},
      {"the totals grew before the history was read", 0,
       [&] { testing_support::writeFile(totals, readFile(totals) + "more\r\n"); },
       "changed while the result was made from it"},
      {"a history row changed, the size kept, before the rows were written", 1,
       [&] {
         std::string text = readFile(totals);
         // The search starts at the history, so a program list entry cannot be hit. Changing the
         // digit turns f3.exe into f4.exe at the same length, so the file's size cannot give the
         // change away.
         const size_t at = text.find("f3.exe", text.find("#PCHISTORY_START"));
         text[at + 1] = '4';
         testing_support::writeFile(totals, text);
       },
       "changed while the result was made from it"},
  };
  const std::string original = readFile(totals);
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    // Two of the failures alter the totals file, so each round starts by putting its first content
    // back.
    testing_support::writeFile(totals, original);
    LogCapture capture;
    TlsFile tls;
    StreamedResult s(tls, tuning(64, 3, 128));
    ASSERT_TRUE(s.loadTotals(totals));
    if (f.when == 0) f.act();
    std::vector<ProgramListItem> items = defaultProgramList(tls);
    RstFile rst;
    std::string message;
    const bool built = s.build(items, rst, message);
    if (f.when == 0) {
      EXPECT_FALSE(built);
      EXPECT_NE(message.find("changed"), std::string::npos) << message;
    } else {
      ASSERT_TRUE(built);
      f.act();
      // No install count was lowered here, so an empty random function is enough for the save.
      EXPECT_FALSE(saveResultFile(rst, particulars(rst), out, message,
                                  [&](RstFile& r, const std::string& path) { return s.save(r, path, {}); }));
    }
    // Both overrides are lifted whichever one was set, before the folder is checked and the next
    // round begins.
    platform::clearFileFaults();
    datainput::setMaxFileBytesForTesting(0);
    bool named = false;
    for (const std::string& line : capture.lines()) named = named || line.find(f.logged) != std::string::npos;
    EXPECT_TRUE(named) << (capture.lines().empty() ? "" : capture.lines().back());
    // Nothing of the result is left, not even its temporary file.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"t.tls"});
  }
}
