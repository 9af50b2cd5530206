#include <gtest/gtest.h>

#include <random>

#include "ResultFiles.h"
#include "TestSupport.h"
#include "core/AppUtil.h"
#include "result/ResultGrid.h"
#include "result/ResultGroups.h"
#include "result/ResultIndex.h"
#include "result/RstFile.h"

using result_test::StoredResult;
using testing_support::TempDir;

namespace {

// A result of `programs` programs on `pcs` PCs in four groups with `rows`
// history rows, some of them naming no program (a number past the list, a
// text that is no number), a PC past the list or a leading zero, and about
// one in five marked deleted after the load.
std::unique_ptr<RstFile> generated(TempDir& dir, int programs, int pcs, int rows, uint32_t seed) {
  std::mt19937 random(seed);
  StoredResult r;
  for (int p = 0; p < programs; ++p)
    r.sw.push_back("1\t1\t1\tMaker\tP" + std::to_string(p) + "\t1\tp.exe\t1\t0\t0");
  const char* groups[] = {"HQ", "Lab", "Sales", "HQ2"};
  for (int u = 0; u < pcs; ++u)
    r.users.push_back(std::string(groups[(u * 7 + u / 3) % 4]) + "\tPC" + std::to_string(u) +
                      "\tuser\tc\to\t1\t-");
  for (int h = 0; h < rows; ++h) {
    std::string sw = std::to_string(random() % static_cast<uint32_t>(programs));
    std::string user = std::to_string(random() % static_cast<uint32_t>(pcs));
    switch (random() % 40) {
      case 0:
        sw = std::to_string(programs + 3);
        break;
      case 1:
        sw = "x";
        break;
      case 2:
        user = std::to_string(pcs + 1);
        break;
      case 3:
        sw = "0" + sw;
        break;
      default:
        break;
    }
    r.history.push_back(sw + "\t" + user + "\tp.exe\tC:\\P");
  }
  auto rst = std::make_unique<RstFile>();
  EXPECT_TRUE(rst->load(r.write(dir.file("g" + std::to_string(rows) + ".rst"))));
  for (int h = 0; h < rows; ++h)
    if (random() % 5 == 0) rst->history().setCell(h, "DELETE", "Y");
  return rst;
}

// The rows whose SW_ID reads as each program, as a plain pass finds them.
std::vector<std::vector<int>> rowsOfEachProgram(const RstFile& rst) {
  std::vector<std::vector<int>> out(static_cast<size_t>(rst.swList().rowCount()));
  for (int h = 0; h < rst.history().rowCount(); ++h) {
    const int p = AppUtil::toInt(rst.history().cellView(h, 0));
    if (p >= 0 && static_cast<size_t>(p) < out.size()) out[static_cast<size_t>(p)].push_back(h);
  }
  return out;
}

void expectSameAnswers(const ResultIndex& index, const RstFile& rst) {
  const auto rows = rowsOfEachProgram(rst);
  for (int p = -1; p <= static_cast<int>(rows.size()); ++p) {
    const std::vector<int> expected =
        p >= 0 && static_cast<size_t>(p) < rows.size() ? rows[static_cast<size_t>(p)] : std::vector<int>{};
    EXPECT_EQ(index.installations(p), expected) << "program " << p;
  }
  EXPECT_EQ(index.groups(), resultGroups(rst));
  for (const std::string& g : resultGroups(rst))
    EXPECT_EQ(index.programsOfGroup(g), programsOfGroup(rst, g)) << g;
  EXPECT_EQ(index.programsOfGroup("nobody"), std::vector<char>(rows.size(), 0));
}

// Small histories are indexed on one thread, large ones on several: both
// answer as the plain passes over the tables do.
TEST(ResultIndex, AnswersAsThePlainPassesDo) {
  TempDir dir;
  const struct { int programs, pcs, rows; } cases[] = {{5, 3, 40}, {300, 900, 150000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    auto rst = generated(dir, c.programs, c.pcs, c.rows, 7);
    ResultIndex index;
    ASSERT_TRUE(index.build(*rst));
    EXPECT_TRUE(index.isFor(rst.get()));
    expectSameAnswers(index, *rst);
  }
}

// A program whose installations the grid marks again is looked at anew: the
// group filter follows the marks.
TEST(ResultIndex, GroupsFollowTheInstallationsMarkedAgain) {
  TempDir dir;
  auto rst = generated(dir, 3, 12, 60, 3);
  ResultGrid grid([&] { return rst.get(); }, [] { return 0u; });
  grid.fill();
  for (int keep : {1, 20, 1}) {
    const int max = static_cast<int>(grid.installationRows(1).size());
    grid.remarkInstallations(1, max, std::min(keep, max), false);
    for (const std::string& g : resultGroups(*rst))
      EXPECT_EQ(grid.programsOfGroup(g), programsOfGroup(*rst, g)) << g << " keeping " << keep;
  }
  // Deleting programs through the grid marks what RstFile::markDeleted marks.
  grid.markDeleted({2});
  for (int h = 0; h < rst->history().rowCount(); ++h)
    if (AppUtil::toInt(rst->history().cellView(h, 0)) == 2) EXPECT_EQ(rst->history().cell(h, "DELETE"), "Y");
  EXPECT_EQ(rst->swList().cell(2, "DELETE"), "Y");
}

// A stopped making leaves the index empty; an index is taken only by the
// grid of the result it was made for.
TEST(ResultIndex, AStoppedIndexIsEmptyAndOnlyItsResultsGridTakesOne) {
  TempDir dir;
  auto rst = generated(dir, 50, 100, 100000, 5);
  ResultIndex stopped;
  int calls = 0;
  EXPECT_FALSE(stopped.build(*rst, [&](uint64_t, uint64_t) { return ++calls < 2; }));
  EXPECT_TRUE(stopped.empty());
  EXPECT_TRUE(stopped.installations(0).empty());

  auto other = generated(dir, 4, 4, 10, 5);
  ResultIndex ofOther;
  ASSERT_TRUE(ofOther.build(*other));
  ResultGrid grid([&] { return rst.get(); });
  EXPECT_FALSE(grid.adoptIndex(std::move(ofOther)));
  ResultIndex ofThis;
  ASSERT_TRUE(ofThis.build(*rst));
  const std::vector<int> rows = ofThis.installations(3);
  EXPECT_TRUE(grid.adoptIndex(std::move(ofThis)));
  grid.fill(true);
  EXPECT_EQ(grid.installationRows(3), rows);
}

}  // namespace
