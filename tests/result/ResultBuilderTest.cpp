/*
 * Checks how collected totals and a list of chosen programs become a result: one program row per
 * checked item that names a totals row, followed by that item's installations. Small fixed totals
 * pin exact rows, messages and progress, also when the building runs on a worker thread. Random
 * and large totals are compared with plainResult, a simple second implementation of the same
 * rules. The history is read as loaded from the file, with rows added in memory and as cell lists,
 * and the form must not alter the outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "ResultFiles.h"
#include "TestSupport.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "result/ResultBuilder.h"
#include "result/RstFile.h"

using result_test::pc;
using result_test::StoredTotals;
using testing_support::ko;
using testing_support::TempDir;

namespace {

// One package, an operating system, a program, a registered and an added
// program, collected from three PCs (PC01 a brand-name PC).
StoredTotals totals() {
  StoredTotals t;
  t.packages = {"1903\tHancom\tOffice(Std)\t264000\t2"};
  t.sw = {"0\t1\t-\t-\t-\t-\tMicrosoft\tWindows 7\t150000\t3",
          "300\t1\tCo\tWriter\t1\tw.exe\tAcme\tWriter Pro\t990\t2"};
  t.keys = {"K\tKP\t1\tk.exe\t1"};
  t.adds = {"A\tAP\t2\ta.exe\t1"};
  t.users = {pc("PC01", "0"), pc("PC02"), pc("PC03")};
  // The cells are STATUS (which of the four lists), LIST_ID (row in that list, from 0),
  // USERINFO_ID (row of the PC), file and path. The package has six rows but a count of 2, as its
  // three files lie on two PCs.
  t.history = {"0\t0\t0\th1.exe\tC:\\H",  "0\t0\t0\th2.exe\tC:\\H", "0\t0\t0\th3.exe\tC:\\H",
               "1\t0\t0\t-\tC:\\WINDOWS", "1\t1\t0\tw.exe\tC:\\W",  "2\t0\t0\tk.exe\tC:\\K",
               "0\t0\t1\th1.exe\tD:\\H",  "0\t0\t1\th2.exe\tD:\\H", "0\t0\t1\th3.exe\tD:\\H",
               "1\t0\t1\t-\tC:\\WINDOWS", "1\t1\t1\tw.exe\tD:\\W",  "1\t0\t2\t-\tC:\\WINDOWS",
               "3\t0\t2\ta.exe\tC:\\A"};
  return t;
}

class ResultBuilderTest : public ::testing::Test {
 protected:
  // Declared before tls, so the folder is removed only after the tables loaded from it are
  // destroyed.
  TempDir dir;
  TlsFile tls;
  // A fatal failure here keeps the test body from running on totals that did not load.
  void SetUp() override { ASSERT_TRUE(tls.load(totals().write(dir.file("t.tls")))); }
};

TEST_F(ResultBuilderTest, DefaultListChecksAllButTheRegisteredPrograms) {
  auto items = defaultProgramList(tls);
  ASSERT_EQ(items.size(), 5u);
  // Numbers run on across the four lists while the kind tells the list: one package is 001, two
  // programs are 002 and 003, the registered one is 004 and the added one 005.
  const char* numbers[] = {"001", "002", "003", "004", "005"};
  const char* kinds[] = {"0", "1", "1", "2", "3"};
  const bool checks[] = {true, true, true, false, true};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].number, numbers[i]);
    EXPECT_EQ(items[i].kind, kinds[i]);
    EXPECT_EQ(items[i].checked, checks[i]) << i;
  }
}

TEST_F(ResultBuilderTest, BuildsOneRowPerCheckedItemWithItsInstallations) {
  RstFile rst;
  std::string message;
  std::vector<std::pair<int, int>> progress;
  ASSERT_TRUE(buildResult(tls, defaultProgramList(tls), rst, message,
                          [&progress](int position, int range) { progress.emplace_back(position, range); }));
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(rst.isLoaded());
  EXPECT_FALSE(rst.isChanged());
  // The range counts the checked items, 4 of the 5, and a first call with position 0 comes before
  // any item is done, which makes five calls.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

  ASSERT_EQ(rst.swList().rowCount(), 4);
  // The package: no version, one count per PC, six component files.
  EXPECT_EQ(rst.swList().rowText(0), "1903\t0\t1\tHancom\tOffice(Std)\t-\t-\t2\t0\t264000\t2\tN");
  // The operating system on three PCs, one of them a brand-name PC.
  EXPECT_EQ(rst.swList().rowText(1), "0\t1\t1\tMicrosoft\tWindows 7\t-\t-\t3\t1\t150000\t3\tN");
  // Company and product come from the display columns of the totals, "Acme" and "Writer Pro", not
  // from "Co" and "Writer".
  EXPECT_EQ(rst.swList().rowText(2), "300\t1\t1\tAcme\tWriter Pro\t1\tw.exe\t2\t0\t990\t2\tN");
  EXPECT_EQ(rst.swList().rowText(3), "0\t3\t1\tA\tAP\t2\ta.exe\t1\t0\t0\t1\tN");

  // Every PC, also one none of whose programs is chosen.
  ASSERT_EQ(rst.userInfo().rowCount(), 3);
  EXPECT_EQ(rst.userInfo().rowText(2), pc("PC03"));
  // The STATUS and LIST_ID of the totals are replaced by one number, the program's row in the
  // result. Rows are grouped by that number and keep the totals' order inside a group; k.exe is
  // absent because its item is not checked.
  const std::vector<std::string> history = {
      "0\t0\th1.exe\tC:\\H\tN",  "0\t0\th2.exe\tC:\\H\tN",  "0\t0\th3.exe\tC:\\H\tN",
      "0\t1\th1.exe\tD:\\H\tN",  "0\t1\th2.exe\tD:\\H\tN",  "0\t1\th3.exe\tD:\\H\tN",
      "1\t0\t-\tC:\\WINDOWS\tN", "1\t1\t-\tC:\\WINDOWS\tN", "1\t2\t-\tC:\\WINDOWS\tN",
      "2\t0\tw.exe\tC:\\W\tN",   "2\t1\tw.exe\tD:\\W\tN",   "3\t2\ta.exe\tC:\\A\tN"};
  ASSERT_EQ(rst.history().rowCount(), static_cast<int>(history.size()));
  for (size_t h = 0; h < history.size(); ++h)
    EXPECT_EQ(rst.history().rowText(static_cast<int>(h)), history[h]);
  EXPECT_EQ(rst.headerTable().rowCount(), 0);
  EXPECT_EQ(rst.baseInfo().rowCount(), 0);
}

TEST_F(ResultBuilderTest, FollowsTheDisplayOrderAndEachItemsOwnRow) {
  // The list sorted some other way, the registered program checked, and
  // items that name no totals row.
  std::vector<ProgramListItem> items = {{"004", "2", true}, {"003", "1", true}, {"001", "1", true},
                                        {"009", "3", true}, {"002", "0", true}, {"001", "0", false}};
  RstFile rst;
  std::string message;
  ASSERT_TRUE(buildResult(tls, items, rst, message));
  // Only the first two items name a row. "001" of kind 1 gives index 1 - 1 - 1 = -1, "009" of kind
  // 3 gives 9 - 1 - 1 - 2 - 1 = 4 in a list of one, and "002" of kind 0 is past the single
  // package. The last item would fit but is not checked.
  ASSERT_EQ(rst.swList().rowCount(), 2);
  EXPECT_EQ(rst.swList().rowText(0), "0\t2\t1\tK\tKP\t1\tk.exe\t1\t0\t0\t1\tN");
  EXPECT_EQ(rst.swList().rowText(1), "300\t1\t1\tAcme\tWriter Pro\t1\tw.exe\t2\t0\t990\t2\tN");
  ASSERT_EQ(rst.history().rowCount(), 3);
  EXPECT_EQ(rst.history().rowText(0), "0\t0\tk.exe\tC:\\K\tN");
  EXPECT_EQ(rst.history().rowText(2), "1\t1\tw.exe\tD:\\W\tN");
}

TEST_F(ResultBuilderTest, OperatingSystemWithoutBrandPcsIsNotLicensed) {
  StoredTotals t = totals();
  // Now no PC has the kind "0", the one that counts toward RIGHT_CNT.
  t.users = {pc("PC01"), pc("PC02"), pc("PC03")};
  TlsFile plain;
  ASSERT_TRUE(plain.load(t.write(dir.file("p.tls"))));
  RstFile rst;
  std::string message;
  // Number 002 less the one package is row 0 of the program list, the entry whose DB_ID is "0" and
  // which therefore counts brand-name PCs.
  ASSERT_TRUE(buildResult(plain, {{"002", "1", true}}, rst, message));
  EXPECT_EQ(rst.swList().cell(0, "RIGHT_CNT"), "0");
  EXPECT_EQ(rst.swList().cell(0, "INSTALL_CNT"), "3");
}

TEST_F(ResultBuilderTest, NothingCheckedChangesNothing) {
  auto items = defaultProgramList(tls);
  for (auto& i : items) i.checked = false;
  RstFile rst;
  std::string message;
  // The refusal has to come before anything is written to the result, as the PC table stays empty
  // and the result does not count as loaded.
  EXPECT_FALSE(buildResult(tls, items, rst, message));
  EXPECT_EQ(message, ko("선택된 항목이 없습니다."));
  EXPECT_EQ(rst.userInfo().rowCount(), 0);
  EXPECT_FALSE(rst.isLoaded());
}

// On a worker of its own the building gives the result that buildResult
// gives here, its answer and message in the last call from the worker; a
// worker starts once.
TEST_F(ResultBuilderTest, AWorkerBuildsTheSameResult) {
  for (bool anyChecked : {true, false}) {
    SCOPED_TRACE(anyChecked);
    auto items = defaultProgramList(tls);
    if (!anyChecked)
      for (ProgramListItem& item : items) item.checked = false;
    RstFile here, there;
    std::string message;
    const bool built = buildResult(tls, items, here, message);
    std::vector<int> steps;
    // Starts as the opposite of the expected answer, so the comparison below fails if the finished
    // callback is never called.
    bool answer = !built;
    std::string told;
    // Both start as the calling thread; only a finished callback run on another thread makes them
    // differ.
    std::thread::id caller = std::this_thread::get_id(), worker = caller;
    ResultBuildThread::Callbacks callbacks;
    callbacks.progress = [&](int position, int) { steps.push_back(position); };
    callbacks.finished = [&](bool b, const std::string& m) {
      answer = b;
      told = m;
      worker = std::this_thread::get_id();
    };
    // Declared after the locals that the callbacks write to, so it is destroyed before them.
    ResultBuildThread thread(tls, items, there, callbacks);
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    // The callbacks write steps, answer, told and worker without a lock, so these may be read only
    // after the worker has ended.
    thread.wait();
    EXPECT_EQ(answer, built);
    EXPECT_EQ(told, message);
    EXPECT_NE(worker, caller);
    // With nothing checked not even the first progress call with position 0 is made.
    EXPECT_EQ(steps.empty(), !built);
    if (built) {
      ASSERT_TRUE(here.save(dir.file("here.rst")));
      ASSERT_TRUE(there.save(dir.file("there.rst")));
      // Comparing the saved files covers every stored section at once, not just the program rows.
      EXPECT_EQ(testing_support::readFile(dir.file("there.rst")),
                testing_support::readFile(dir.file("here.rst")));
    }
  }
}

TEST_F(ResultBuilderTest, OnlyPcKindZeroIsABrandPcForTheOperatingSystem) {
  StoredTotals t = totals();
  // The kind is compared as text: "00" has the value 0 but is not "0", so only PC02 counts.
  t.users = {pc("PC01", "-1"), pc("PC02", "0"), pc("PC03", "00")};
  TlsFile kinds;
  ASSERT_TRUE(kinds.load(t.write(dir.file("k.tls"))));
  RstFile rst;
  std::string message;
  ASSERT_TRUE(buildResult(kinds, {{"002", "1", true}}, rst, message));
  EXPECT_EQ(rst.swList().cell(0, "RIGHT_CNT"), "1");
  EXPECT_EQ(rst.swList().cell(0, "INSTALL_CNT"), "3");
}

}  // namespace

namespace {

// The result's history takes the totals' bytes over where it can; a user
// index in another form than plain decimal is written in that form, rows
// added in memory and rows turned into cell lists give the same result.
TEST(ResultBuilder, InstallationsReadTheSameFromTheFileFromMemoryAndFromCellLists) {
  StoredTotals t = totals();
  // The index is written to the result as the number 7. The row is kept although the totals have
  // only three PCs.
  t.history.push_back("1\t1\t007\tw.exe\tC:\\W7");  // PC 7 written with leading zeros
  // LIST_ID is matched as text, so "01" does not stand for list row 1 and this row must not show
  // up in the result.
  t.history.push_back("1\t01\t1\tw.exe\tC:\\W1");   // no program "01"
  TempDir dir;
  const std::string path = t.write(dir.file("t.tls"));
  std::vector<std::string> first;
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    TlsFile tls;
    ASSERT_TRUE(tls.load(path));
    if (variant == 1) tls.history().addRowText("1\t1\t2\tw.exe\tE:\\W", "\t");  // in the table's own bytes
    if (variant == 2) {
      tls.history().addRowText("1\t1\t2\tw.exe\tE:\\W", "\t");
      ASSERT_NE(tls.history().row(0), nullptr);  // every row a cell list from now on
    }
    RstFile rst;
    std::string message;
    ASSERT_TRUE(buildResult(tls, defaultProgramList(tls), rst, message));
    std::vector<std::string> rows;
    for (int h = 0; h < rst.history().rowCount(); ++h) rows.push_back(rst.history().rowText(h));
    // The program "300" is the result's third row (after the package and the
    // operating system).
    std::vector<std::string> writer = {"2\t0\tw.exe\tC:\\W\tN", "2\t1\tw.exe\tD:\\W\tN",
                                       "2\t7\tw.exe\tC:\\W7\tN"};
    // Variants 1 and 2 hold one more row than the file. It was added last, so it also comes last
    // among the program's installations.
    if (variant > 0) writer.push_back("2\t2\tw.exe\tE:\\W\tN");
    std::vector<std::string> got;
    // A search from the end that may start only at position 0 is a test for the prefix; the tab
    // keeps a row number such as 20 from matching.
    for (const std::string& r : rows)
      if (r.rfind("2\t", 0) == 0) got.push_back(r);
    EXPECT_EQ(got, writer);
    // Variant 0 lacks the added row, so only variants 1 and 2 can be compared as a whole.
    if (variant == 1) first = rows;
    if (variant == 2) EXPECT_EQ(rows, first);
  }
}

}  // namespace

namespace {

// The result as the plain reading of the rules gives it: every checked item
// naming a totals row, in the items' order, and for each one every history
// row whose STATUS and LIST_ID texts are its kind and list number.
void plainResult(TlsFile& tls, const std::vector<ProgramListItem>& items, std::vector<std::string>& programs,
                 std::vector<std::string>& history) {
  programs.clear();
  history.clear();
  // The order matters: the item's kind is used as the index into this array.
  const MultiTable* lists[] = {&tls.packageList(), &tls.swList(), &tls.keyList(), &tls.addList()};
  const int P = lists[0]->rowCount(), S = lists[1]->rowCount(), K = lists[2]->rowCount();
  const MultiTable& h = tls.history();
  for (const ProgramListItem& item : items) {
    if (!item.checked) continue;
    const int n = AppUtil::toInt(item.number);
    // Only the exact texts "0" to "3" name a list; anything else, such as "7", becomes -1 and the
    // item is skipped.
    int kind = item.kind == "0" ? 0 : item.kind == "1" ? 1 : item.kind == "2" ? 2 : item.kind == "3" ? 3 : -1;
    if (kind < 0 || n < 1) continue;
    // Takes the running number back to a row of its own list by subtracting the lengths of the
    // lists before it. In the fixed totals, number 004 of kind 2 gives 4 - 1 - 1 - 2 = 0, the
    // first registered program.
    const int index = n - 1 - (kind > 0 ? P : 0) - (kind > 1 ? S : 0) - (kind > 2 ? K : 0);
    const MultiTable& list = *lists[kind];
    if (index < 0 || index >= list.rowCount()) continue;
    std::vector<int> rows;
    // One pass over the whole history per item, so the rows stay in the totals' order. Both cells
    // are compared as text: a LIST_ID "03" equals no index, since intToText writes 3 as "3".
    for (int r = 0; r < h.rowCount(); ++r)
      if (h.cell(r, "STATUS") == item.kind && h.cell(r, "LIST_ID") == AppUtil::intToText(index))
        rows.push_back(r);
    const std::string count = list.cell(index, "COUNT");
    std::vector<std::string> cells;
    // A package row has no version or file of its own, hence the two "-" cells. The count is
    // stored twice, on either side of the brand-name count and the price.
    if (kind == 0) {
      cells = {list.cell(index, "DB_ID"),
               "0",
               "1",
               list.cell(index, "COMPANY"),
               list.cell(index, "PRODUCT"),
               "-",
               "-",
               count,
               "0",
               list.cell(index, "PRICE"),
               count,
               "N"};
    } else if (kind == 1) {
      // Counted only for an entry with DB_ID "0", and per matching history row, not per different
      // PC: a PC with two such rows adds 2.
      int brand = 0;
      if (list.cell(index, "DB_ID") == "0")
        for (int r : rows)
          if (tls.userInfo().cell(AppUtil::toInt(h.cell(r, "USERINFO_ID")), "PC_KINDS") == "0") ++brand;
      cells = {list.cell(index, "DB_ID"),
               "1",
               list.cell(index, "GUBUN"),
               list.cell(index, "DISP_COMPANY"),
               list.cell(index, "DISP_PRODUCT"),
               list.cell(index, "VERSION"),
               list.cell(index, "ORIGINAL_FILE"),
               count,
               AppUtil::intToText(brand),
               list.cell(index, "PRICE"),
               count,
               "N"};
    } else {
      // Registered and added programs have no DB_ID or price in the result, so both cells are "0";
      // they share this branch and differ in the kind cell.
      cells = {"0",
               item.kind,
               "1",
               list.cell(index, "COMPANY"),
               list.cell(index, "PRODUCT"),
               list.cell(index, "VERSION"),
               list.cell(index, "ORIGINAL_FILE"),
               count,
               "0",
               "0",
               count,
               "N"};
    }
    std::string line;
    // An empty line stands for "no cell yet", which holds as long as the first cell is not empty.
    for (const std::string& c : cells) line += (line.empty() ? "" : "\t") + c;
    // Taken before the push, so it is the zero-based row this program is about to get. An item
    // listed twice gets two rows, each with its own copy of the installations.
    const int row = static_cast<int>(programs.size());
    programs.push_back(line);
    // The user index goes through a number and back, which drops leading zeros: "007" is written
    // as "7". The final "N" is the DELETE cell.
    for (int r : rows)
      history.push_back(AppUtil::intToText(row) + "\t" +
                        AppUtil::intToText(AppUtil::toInt(h.cell(r, "USERINFO_ID"))) + "\t" +
                        h.cell(r, "EXE_FILE") + "\t" + h.cell(r, "PATH") + "\tN");
  }
}

// Random totals with history rows in odd forms too (a LIST_ID "03", a
// STATUS no list has, a user index with leading zeros, a list number past
// its list), random selections in random orders with repeated and
// unknown items; read from the file, with rows added in memory and with
// every row a cell list, the result equals the plain reading's.
TEST(ResultBuilder, EqualsThePlainReadingOverRandomTotals) {
  // A fixed seed gives the same sequence of raw numbers on every run, so a failing round can be
  // repeated.
  std::mt19937 random(20261225);
  // Gives 0 to n - 1. n must not be 0, as the remainder would then divide by zero.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // "1" stands here three times so that programs get more rows than the other lists; "4" and "01"
  // match no kind and their rows must be left out.
  const std::vector<std::string> statuses = {"0", "1", "2", "3", "1", "1", "4", "01"};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    StoredTotals t;
    // There is always at least one program and one PC, while the other three lists may be empty.
    const int packages = pick(3), programs = 1 + pick(6), keys = pick(3), adds = pick(3), users = 1 + pick(5);
    for (int i = 0; i < packages; ++i) t.packages.push_back("19" + std::to_string(i) + "\tCo\tSuite\t10\t1");
    for (int i = 0; i < programs; ++i)
      t.sw.push_back((pick(3) == 0 ? "0" : std::to_string(100 + i)) + "\t1\tC\tP\t1\tp.exe\tDC\tDP\t5\t2");
    for (int i = 0; i < keys; ++i) t.keys.push_back("K\tKP" + std::to_string(i) + "\t1\tk.exe\t1");
    for (int i = 0; i < adds; ++i) t.adds.push_back("A\tAP" + std::to_string(i) + "\t1\ta.exe\t1");
    for (int i = 0; i < users; ++i) t.users.push_back(pc("PC" + std::to_string(i), pick(2) == 0 ? "0" : "1"));
    const int rows = pick(60);
    for (int r = 0; r < rows; ++r) {
      const std::string status = statuses[static_cast<size_t>(pick(static_cast<int>(statuses.size())))];
      // List numbers go up to 6, yet the longest list has six rows, 0 to 5, so some rows point
      // past the end of their list.
      std::string listId = std::to_string(pick(7));
      if (pick(12) == 0) listId = "0" + listId;
      // The upper value, users itself, is one past the last PC.
      std::string user = std::to_string(pick(users + 1));
      if (pick(10) == 0) user = "00" + user;
      // The file name carries the row number, so a lost, doubled or misplaced row shows in the
      // comparison.
      t.history.push_back(status + "\t" + listId + "\t" + user + "\tf" + std::to_string(r) + ".exe\tC:\\D" +
                          std::to_string(pick(4)));
    }
    TempDir dir;
    const std::string path = t.write(dir.file("t.tls"));
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(variant);
      TlsFile tls;
      ASSERT_TRUE(tls.load(path));
      // Variant 0 reads the history as loaded, variant 1 adds a row in memory, and variant 2 also
      // turns the rows into cell lists by asking for one.
      if (variant > 0) tls.history().addRowText("1\t0\t0\tnew.exe\tE:\\N", "\t");
      if (variant == 2) ASSERT_NE(tls.history().row(0), nullptr);
      std::vector<ProgramListItem> items = defaultProgramList(tls);
      // The selection and its order are drawn anew for each variant, so variants are compared with
      // the plain reading and not with each other.
      for (ProgramListItem& item : items) item.checked = pick(3) != 0;
      std::shuffle(items.begin(), items.end(), random);
      // Repeats one item, checked or not. Coming after the shuffle, the copy is behind the
      // original.
      if (!items.empty()) items.push_back(items[static_cast<size_t>(pick(static_cast<int>(items.size())))]);
      // This and the next item are checked but name no row. They keep the selection from being
      // empty when the draws leave everything else unchecked, so buildResult must answer true even
      // if no program row results.
      items.push_back({"999", "1", true});
      items.push_back({"001", "7", true});
      std::vector<std::string> wantPrograms, wantHistory;
      plainResult(tls, items, wantPrograms, wantHistory);
      RstFile rst;
      std::string message;
      const bool built = buildResult(tls, items, rst, message);
      ASSERT_TRUE(built);
      std::vector<std::string> gotPrograms, gotHistory;
      for (int r = 0; r < rst.swList().rowCount(); ++r) gotPrograms.push_back(rst.swList().rowText(r));
      for (int r = 0; r < rst.history().rowCount(); ++r) gotHistory.push_back(rst.history().rowText(r));
      EXPECT_EQ(gotPrograms, wantPrograms);
      EXPECT_EQ(gotHistory, wantHistory);
    }
  }
}

// A history large enough to be read on several threads gives the same
// result as the plain reading and as the same rows read on one thread.
TEST(ResultBuilder, ALargeHistoryReadOnSeveralThreadsEqualsThePlainReading) {
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  StoredTotals t;
  t.packages = {"1903\tHancom\tOffice\t264000\t2"};
  for (int i = 0; i < 6; ++i)
    t.sw.push_back((i == 2 ? "0" : std::to_string(100 + i)) + "\t1\tC\tP\t1\tp.exe\tDC\tDP\t5\t2");
  t.keys = {"K\tKP\t1\tk.exe\t1"};
  t.adds = {"A\tAP\t1\ta.exe\t1"};
  for (int i = 0; i < 40; ++i) t.users.push_back(pc("PC" + std::to_string(i), i % 3 == 0 ? "0" : "1"));
  const char* statuses[] = {"0", "1", "1", "1", "2", "3", "4"};
  // With 300000 rows, about 60 get a LIST_ID with a leading zero and about 100 a user index with
  // one, so the odd forms lie far apart among plain rows.
  for (int r = 0; r < 300000; ++r) {
    std::string listId = std::to_string(pick(7));
    if (pick(5000) == 0) listId = "0" + listId;
    std::string user = std::to_string(pick(41));
    if (pick(3000) == 0) user = "0" + user;
    // The path ends in the row number, which makes each row unique; rows joined in the wrong order
    // after a parallel reading would be noticed.
    t.history.push_back(std::string(statuses[pick(7)]) + "\t" + listId + "\t" + user + "\tf" +
                        std::to_string(pick(50)) + ".exe\tC:\\D" + std::to_string(r));
  }
  TempDir dir;
  const std::string path = t.write(dir.file("large.tls"));
  std::vector<std::string> firstPrograms, firstHistory;
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    TlsFile tls;
    ASSERT_TRUE(tls.load(path));
    if (variant == 1) ASSERT_NE(tls.history().row(0), nullptr);  // cell lists: read on one thread
    std::vector<ProgramListItem> items = defaultProgramList(tls);
    items[3].checked = true;
    // The program numbered 003 is now listed twice and must get two result rows with the same
    // installations, the second behind all other programs.
    items.push_back(items[2]);
    items.push_back({"999", "1", true});
    std::vector<std::pair<int, int>> progress;
    RstFile rst;
    std::string message;
    ASSERT_TRUE(buildResult(tls, items, rst, message, [&progress](int position, int range) {
      progress.emplace_back(position, range);
    }));
    // Copied before the deletions below, so the comparisons at the end see the result as it was
    // built.
    std::vector<std::string> programs, history;
    for (int r = 0; r < rst.swList().rowCount(); ++r) programs.push_back(rst.swList().rowText(r));
    for (int r = 0; r < rst.history().rowCount(); ++r) history.push_back(rst.history().rowText(r));
    // Every step told once, in order, on this thread.
    ASSERT_FALSE(progress.empty());
    for (size_t k = 0; k < progress.size(); ++k) EXPECT_EQ(progress[k].first, static_cast<int>(k));
    if (variant == 0) {
      // Saved with a program and one installation deleted: the rest in
      // program order, the programs numbered again.
      ASSERT_TRUE(rst.swList().setCell(1, "DELETE", "Y"));
      // Row 5 belongs to the package, which comes first and has thousands of rows, so this
      // deletion is independent of that of program 1.
      ASSERT_TRUE(rst.history().setCell(5, "DELETE", "Y"));
      std::string want;
      // Maps each result row to its number in the saved file, -1 for a deleted one: with row 1
      // deleted, 0 stays 0, 2 becomes 1 and 3 becomes 2.
      std::vector<int> newIndex(static_cast<size_t>(rst.swList().rowCount()), -1);
      for (int r = 0, n = 0; r < rst.swList().rowCount(); ++r)
        if (rst.swList().cell(r, "DELETE") == "N") newIndex[static_cast<size_t>(r)] = n++;
      for (int h = 0; h < rst.history().rowCount(); ++h) {
        const int sw = AppUtil::toInt(rst.history().cell(h, "SW_ID"));
        // A row is left out if its program is deleted or if it is deleted itself.
        if (newIndex[static_cast<size_t>(sw)] < 0 || rst.history().cell(h, "DELETE") != "N") continue;
        want += std::to_string(newIndex[static_cast<size_t>(sw)]) + "\t" +
                rst.history().cell(h, "USERINFO_ID") + "\t" + rst.history().cell(h, "EXE_FILE") + "\t" +
                rst.history().cell(h, "PATH") + "\r\n";
      }
      ASSERT_TRUE(rst.save(dir.file("large.rst")));
      const std::string saved = testing_support::readFile(dir.file("large.rst"));
      // 18 is the length of the marker line, 16 characters plus CR LF, so start is the first byte
      // of the rows.
      const size_t start = saved.find("#PCHISTORY_START\r\n") + 18;
      // The comparison runs to the end of the file, so nothing may follow the end marker.
      EXPECT_TRUE(saved.compare(start, std::string::npos, want + "#PCHISTORY_END\r\n") == 0);
      ASSERT_TRUE(rst.swList().setCell(1, "DELETE", "N"));
      ASSERT_TRUE(rst.history().setCell(5, "DELETE", "N"));
      std::vector<std::string> wantPrograms, wantHistory;
      plainResult(tls, items, wantPrograms, wantHistory);
      EXPECT_EQ(programs, wantPrograms);
      EXPECT_EQ(history, wantHistory);
      // Kept for variant 1, which is checked against these rows and so needs no second plain
      // reading, a full pass over the history for each item found.
      firstPrograms = programs;
      firstHistory = history;
    } else {
      EXPECT_EQ(programs, firstPrograms);
      EXPECT_EQ(history, firstHistory);
    }
  }
}

}  // namespace
