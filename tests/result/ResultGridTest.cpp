/*
 * Checks how a result grid lists programs, validates and stores edited counts, and sets
 * installation rows aside when an install count is lowered. The fixture writes a small result
 * file, loads it into `rst`, and hands out grids that reach it through a callback, so a test can
 * swap the result under a live grid. An edit goes in through validateAndStore() and is then read
 * back from the list's cells, the table's cells, the DELETE marks of the history or the calls the
 * owner recorded. Edits stay in `rst`, so loops call SetUp() again to start from the loaded state.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ResultFiles.h"
#include "TestSupport.h"
#include "result/ResultGrid.h"
#include "result/RstFile.h"

using result_test::pc;
using result_test::StoredResult;
using testing_support::ko;
using testing_support::TempDir;

namespace {

// Keeps the grid's notifications as strings in the order they arrive, so one vector comparison
// checks the calls, their order and their arguments.
class RecordingOwner : public ResultGrid::Owner {
 public:
  std::vector<std::string> calls;
  void showInstallations(int programIndex) override {
    calls.push_back("show " + std::to_string(programIndex));
  }
  void forgetShownProgram() override { calls.push_back("forget"); }
};

// The engine sits behind a shared pointer so that copies of the returned callable draw from one
// sequence instead of each restarting it. The cast is there because mt19937's result type may be
// wider than 32 bits.
ResultGrid::Random seeded(uint32_t seed) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine] { return static_cast<uint32_t>((*engine)()); };
}

class ResultGridTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<RstFile> rst;
  // The grids hold this object's address, so it has to outlive them; they are locals of the test
  // bodies. SetUp() does not empty its calls.
  RecordingOwner owner;

  // Row 0: a program with install 5 and licensed 2; row 1: a suite on three
  // PCs with four component files; row 2: a program with four installations;
  // row 3: a program with an install count of 0 (a hand-edited file).
  void SetUp() override {
    StoredResult r;
    // The eighth field is the install count and the ninth the licensed count. The "0" in the
    // second field makes row 1 a suite, counted per PC.
    r.sw = {"10\t1\t1\tA\tFive\t1\ta.exe\t5\t2\t100", "20\t0\t1\tB\tSuite\t-\t-\t3\t0\t500",
            "30\t1\t1\tC\tFour\t1\tc.exe\t4\t0\t10", "40\t1\t1\tD\tZero\t1\td.exe\t0\t0\t10"};
    r.users = {pc("PC01"), pc("PC02"), pc("PC03")};
    // Each row starts with the program's and the PC's table positions, both from 0. Program 2 has
    // two rows on PC03, so its four installations lie on only three PCs.
    r.history = {"1\t0\ts1.exe\tC:\\S", "2\t0\tc.exe\tC:\\C",  "1\t1\ts1.exe\tC:\\S", "1\t1\ts2.exe\tC:\\S",
                 "2\t1\tc.exe\tC:\\C",  "1\t2\ts1.exe\tC:\\S", "2\t2\tc.exe\tC:\\C",  "2\t2\tc2.exe\tC:\\C"};
    rst = std::make_unique<RstFile>();
    ASSERT_TRUE(rst->load(r.write(dir.file("a.rst"))));
  }
  // The lambda captures the fixture and not a pointer to the current result, so the grid sees
  // whatever `rst` holds at the time of each call.
  ResultGrid grid(uint32_t seed = 1) {
    ResultGrid g([this] { return rst.get(); }, seeded(seed));
    g.setOwner(&owner);
    g.fill();
    return g;
  }
  // One character per history row, so a position in the string is the history row's number as long
  // as each DELETE cell is a single "Y" or "N".
  std::string marks() {
    std::string m;
    for (int h = 0; h < rst->history().rowCount(); ++h) m += rst->history().cell(h, "DELETE");
    return m;
  }
};

TEST_F(ResultGridTest, FillShowsTheRowsNotDeletedWithTheirTableNumbers) {
  // Marked before the grid is filled, so table row 2 moves up to list row 1 but keeps its number
  // "003", which is the table row plus one.
  rst->markDeleted(1);
  ResultGrid g = grid();
  ASSERT_EQ(g.rowCount(), 3);
  EXPECT_EQ(g.text(0, ResultGrid::kNumber), "001");
  EXPECT_EQ(g.text(1, ResultGrid::kNumber), "003");
  EXPECT_EQ(g.text(1, ResultGrid::kProduct), "Four");
  EXPECT_EQ(g.text(0, ResultGrid::kCopies), "3");
  EXPECT_EQ(g.text(0, ResultGrid::kRate), "60");
  EXPECT_EQ(g.text(2, ResultGrid::kRate), "0");  // no division by an install count of 0
  EXPECT_EQ(g.text(2, ResultGrid::kStatus), "1");
  EXPECT_EQ(g.rowOfNumber(3), 1);
  EXPECT_EQ(g.rowOfNumber(2), -1);
  EXPECT_EQ(g.text(7, 0), "");
}

TEST_F(ResultGridTest, CountsAreCheckedAndStored) {
  const struct {
    const char* label;
    int column;
    const char* text;
    bool stored;
    const char* message;  // UTF-8
    const char* install;  // the table's INSTALL_CNT and RIGHT_CNT afterwards
    const char* licensed;
    const char* copies;  // the list's copies and rate afterwards
    const char* rate;
  } cases[] = {
      {"lower install", 5, "4", true, "", "4", "2", "2", "50"},
      {"leading zeros", 5, "004", true, "", "4", "2", "2", "50"},
      {"blanks around", 5, " 3 ", true, "", "3", "2", "1", "33"},
      {"install below licensed", 5, "1", false, "설치수량이 정품수량 보다 작습니다.", "5", "2", "3", "60"},
      {"install above max", 5, "6", false, "설치수량은 최대 5개 입니다.", "5", "2", "3", "60"},
      {"empty", 5, "  ", false, "수량을 입력해 주세요.", "5", "2", "3", "60"},
      {"licensed 0", 6, "0", true, "", "5", "0", "5", "100"},
      {"licensed all", 6, "5", true, "", "5", "5", "0", "0"},
      {"licensed above install", 6, "6", false, "정품수량이 설치수량 큼니다.", "5", "2", "3", "60"},
      {"licensed not digits", 6, "x", false, "정품수량이 설치수량 큼니다.", "5", "2", "3", "60"},
      {"same text", 5, "5", true, "", "5", "2", "3", "60"},
      {"another column", 2, "New", true, "", "5", "2", "3", "60"},
  };
  // Worked case: lowering 5 to 4 with 2 licensed leaves 2 copies, and 2 of 4 is 50 per cent. A
  // refused text must leave both the table and the list at 5, 2, 3 and 60.
  for (const auto& c : cases) {
    SetUp();
    ResultGrid g = grid();
    std::string message;
    EXPECT_EQ(g.validateAndStore(0, c.column, c.text, message), c.stored) << c.label;
    EXPECT_EQ(message, ko(c.message)) << c.label;
    EXPECT_EQ(rst->swList().cell(0, "INSTALL_CNT"), c.install) << c.label;
    EXPECT_EQ(rst->swList().cell(0, "RIGHT_CNT"), c.licensed) << c.label;
    EXPECT_EQ(g.text(0, ResultGrid::kInstall), c.install) << c.label;
    EXPECT_EQ(g.text(0, ResultGrid::kLicensed), c.licensed) << c.label;
    EXPECT_EQ(g.text(0, ResultGrid::kCopies), c.copies) << c.label;
    EXPECT_EQ(g.text(0, ResultGrid::kRate), c.rate) << c.label;
    EXPECT_EQ(g.text(0, ResultGrid::kProduct), "Five") << c.label;
  }
}

TEST_F(ResultGridTest, TheRateTruncates) {
  // 3 installed, 1 licensed: 2 copies of 3 are 66.7 per cent, shown as 66.
  ResultGrid g = grid();
  std::string message;
  ASSERT_TRUE(g.validateAndStore(2, 5, "3", message)) << message;
  ASSERT_TRUE(g.validateAndStore(2, 6, "1", message)) << message;
  EXPECT_EQ(g.text(2, ResultGrid::kCopies), "2");
  EXPECT_EQ(g.text(2, ResultGrid::kRate), "66");
  // The same when the stored counts are read back.
  ResultGrid reread = grid();
  EXPECT_EQ(reread.text(2, ResultGrid::kRate), "66");
}

TEST_F(ResultGridTest, InstallCountOfOneWithNothingLicensedIsTheMinimum) {
  ResultGrid g = grid();
  std::string message;
  ASSERT_TRUE(g.validateAndStore(0, 6, "0", message));
  // The licensed count had to go to 0 first: with 2 licensed, a low install count is refused for
  // being below the licensed one, and the minimum is not what gets reported.
  EXPECT_FALSE(g.validateAndStore(0, 5, "0", message));
  EXPECT_EQ(message, ko("설치수량은 최소 1개이상 입니다."));
  EXPECT_TRUE(g.validateAndStore(0, 5, "1", message));
  EXPECT_EQ(g.text(0, ResultGrid::kRate), "100");
  // A licensed count for a program whose install count is 0 is refused.
  EXPECT_TRUE(g.validateAndStore(3, 6, "0", message));  // the text it holds
  EXPECT_FALSE(g.validateAndStore(3, 6, "1", message));
  EXPECT_EQ(message, ko("정품수량이 설치수량 큼니다."));
}

TEST_F(ResultGridTest, CellsOutsideTheListAndVanishedProgramsAreHandled) {
  ResultGrid g = grid();
  std::string message = "old";
  // Rows -1 and 4 lie outside the four listed, and column 11 outside the columns. Such cells count
  // as accepted, and the old message is cleared.
  EXPECT_TRUE(g.validateAndStore(-1, 5, "1", message));
  EXPECT_TRUE(g.validateAndStore(4, 5, "1", message));
  EXPECT_TRUE(g.validateAndStore(0, 11, "1", message));
  EXPECT_TRUE(message.empty());
  // The document's result was replaced by one without the program.
  rst = std::make_unique<RstFile>();
  // The list still shows the row because fill() has not run again, but the new result has no
  // program 0. The edit is refused without a message.
  EXPECT_FALSE(g.validateAndStore(0, 5, "4", message));
  EXPECT_TRUE(message.empty());
}

TEST_F(ResultGridTest, LoweringTheInstallCountSetsInstallationsAsideAtRandom) {
  std::set<std::string> seen;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SetUp();
    owner.calls.clear();
    ResultGrid g = grid(seed);
    std::string message;
    // Per PC for a suite: three PCs, one of them (PC02) with two files.
    ASSERT_TRUE(g.validateAndStore(1, 5, "1", message));
    const std::string m = marks();
    // History rows of the suite: 0 (PC01), 2 and 3 (PC02), 5 (PC03).
    const std::string suite = {m[0], m[2], m[3], m[5]};
    EXPECT_EQ(suite[1], suite[2]) << seed;  // the rows of one PC go together
    // suite[2] is left out because it belongs to the same PC as suite[1]. Lowering 3 to 1 must set
    // two PCs aside.
    const int pcsAside = (suite[0] == 'Y') + (suite[1] == 'Y') + (suite[3] == 'Y');
    EXPECT_EQ(pcsAside, 2) << seed;
    // With two of three PCs aside and PC02's rows moving together, just three strings are
    // possible: "NYYY", "YNNY" and "YYYN". The final size check needs all of them to turn up
    // within the 40 seeds.
    seen.insert(suite);
    // The other programs' rows are untouched.
    EXPECT_EQ(std::string({m[1], m[4], m[6], m[7]}), "NNNN") << seed;
    // Compared before the next edit, so the list holds the calls of the suite's edit alone.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"forget", "show 1"})) << seed;

    // One by one otherwise: four installations lowered to two.
    ASSERT_TRUE(g.validateAndStore(2, 5, "2", message));
    const std::string n = marks();
    // Rows 6 and 7 share PC03 but may be marked differently, since this program is counted by
    // installation and not by PC.
    const std::string single = {n[1], n[4], n[6], n[7]};
    EXPECT_EQ(std::count(single.begin(), single.end(), 'Y'), 2) << seed;
    // Raising back to the maximum counts every installation again.
    ASSERT_TRUE(g.validateAndStore(2, 5, "4", message));
    EXPECT_EQ(std::string({marks()[1], marks()[4], marks()[6], marks()[7]}), "NNNN") << seed;
  }
  // Every PC can be the one that stays.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ResultGridTest, TheSameSeedMakesTheSameChoice) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // Reloading clears the marks of the first run, so both runs choose from the same four unmarked
    // rows.
    SetUp();
    ResultGrid g = grid(7);
    std::string message;
    ASSERT_TRUE(g.validateAndStore(2, 5, "1", message));
    if (run == 0)
      first = marks();
    else
      EXPECT_EQ(marks(), first);
  }
}

TEST_F(ResultGridTest, TabMovesBetweenTheEditableColumns) {
  ResultGrid g = grid();
  EXPECT_EQ(g.nextEditableColumn(5), -1);
  g.setEditableColumn(5, true);
  g.setEditableColumn(6, true);
  g.setEditableColumn(11, true);
  // Columns -1 and 11 do not exist and are ignored, which is why tabbing on from 6 wraps round to
  // 5.
  g.setEditableColumn(-1, true);
  EXPECT_TRUE(g.isEditableColumn(5));
  EXPECT_TRUE(g.isNumericOnly(6));
  EXPECT_FALSE(g.isEditableColumn(11));
  EXPECT_EQ(g.nextEditableColumn(5), 6);
  EXPECT_EQ(g.nextEditableColumn(6), 5);
  EXPECT_EQ(g.nextEditableColumn(0), 5);
  ResultGrid one = grid();
  one.setEditableColumn(0, false);
  EXPECT_EQ(one.nextEditableColumn(0), -1);
}

TEST_F(ResultGridTest, SortedRowsKeepTheirLinkToTheTable) {
  ResultGrid g = grid();
  ASSERT_TRUE(g.onHeaderClick(ResultGrid::kInstall));  // descending by text: 5, 4, 3, 0
  EXPECT_EQ(g.text(0, ResultGrid::kNumber), "001");
  EXPECT_EQ(g.text(3, ResultGrid::kNumber), "004");
  ASSERT_TRUE(g.onHeaderClick(ResultGrid::kInstall));  // then ascending
  EXPECT_EQ(g.text(0, ResultGrid::kProduct), "Zero");
  ASSERT_EQ(g.text(1, ResultGrid::kProduct), "Suite");
  std::string message;
  // The edit goes by list row, and the grid must translate it to the table row behind it: the
  // suite's count changes from 3 to 2 while program 0 keeps its 5.
  ASSERT_TRUE(g.validateAndStore(1, 5, "2", message));
  EXPECT_EQ(rst->swList().cell(1, "INSTALL_CNT"), "2");
  EXPECT_EQ(rst->swList().cell(0, "INSTALL_CNT"), "5");
  EXPECT_FALSE(g.onHeaderClick(ResultGrid::kColumns));
}

TEST_F(ResultGridTest, ShowInstallInfoNamesTheRowsProgram) {
  rst->markDeleted(0);
  ResultGrid g = grid();
  // With program 0 deleted, list row 1 is table row 2, and that index is what the owner receives.
  // A row past the list is reported as -1.
  g.showInstallInfo(1);
  g.showInstallInfo(9);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"show 2", "show -1"}));
}

TEST_F(ResultGridTest, InstallationRowsFollowTheCurrentResult) {
  ResultGrid g = grid();
  const struct {
    int program;
    std::vector<int> rows;
  } cases[] = {{1, {0, 2, 3, 5}}, {2, {1, 4, 6, 7}}, {0, {}}, {3, {}}, {4, {}}, {-1, {}}};
  for (const auto& c : cases) EXPECT_EQ(g.installationRows(c.program), c.rows) << c.program;

  // Another result in its place: the rows are those of the new history, even
  // before the next fill().
  StoredResult r;
  r.sw = {"10\t1\t1\tA\tFive\t1\ta.exe\t5\t2\t100", "20\t0\t1\tB\tSuite\t-\t-\t3\t0\t500"};
  r.users = {pc("PC01")};
  r.history = {"1\t0\ts1.exe\tC:\\S", "0\t0\ta.exe\tC:\\A"};
  auto other = std::make_unique<RstFile>();
  ASSERT_TRUE(other->load(r.write(dir.file("b.rst"))));
  // This destroys the old result while the grid lives on, so nothing remembered from the old
  // history may be used in the answers below.
  rst = std::move(other);
  EXPECT_EQ(g.installationRows(1), std::vector<int>{0});
  EXPECT_EQ(g.installationRows(0), std::vector<int>{1});
  EXPECT_TRUE(g.installationRows(2).empty());
}

}  // namespace
