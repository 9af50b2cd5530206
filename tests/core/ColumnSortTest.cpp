/*
 * Checks sorting through the SortableList interface with a small list held in memory. The sort
 * sees only counts, cell texts and swapRows, so the order of the rows afterwards shows the swaps
 * it asked for. ColumnSortState sits on top and picks the direction from the clicks before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/AppUtil.h"
#include "core/ColumnSort.h"

namespace {

struct Row {
  std::vector<std::string> texts;
  int data;
  bool checked;
};

// Swapping whole Row values carries data and checked along with the texts, as a real list must do.
class VectorList : public SortableList {
 public:
  std::vector<Row> rows;
  int columns = 2;
  int columnCount() const override { return columns; }
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string text(int row, int column) const override { return rows[row].texts[column]; }
  void swapRows(int a, int b) override { std::swap(rows[a], rows[b]); }
  std::vector<std::string> column(int c) const {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.texts[c]);
    return out;
  }
};

// Column 1 and data both record the starting place, and only the first row is checked, so a moved
// row can be recognised after the sort.
VectorList listOf(std::vector<std::string> texts) {
  VectorList l;
  int i = 0;
  for (auto& t : texts) l.rows.push_back({{t, std::to_string(i)}, i, i == 0}), ++i;
  return l;
}

// Texts compare character by character, so "100" comes before "9".
TEST(ColumnSort, SortsTextsNotNumbers) {
  VectorList l = listOf({"10", "9", "100"});
  EXPECT_TRUE(AppUtil::sortListByColumn(0, true, 0, -1, l));
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"10", "100", "9"}));
  EXPECT_TRUE(AppUtil::sortListByColumn(0, false, 0, -1, l));
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"9", "100", "10"}));
}

TEST(ColumnSort, RefusesWhatCannotBeSorted) {
  VectorList one = listOf({"a"});
  EXPECT_FALSE(AppUtil::sortListByColumn(0, true, 0, -1, one));
  VectorList none = listOf({});
  EXPECT_FALSE(AppUtil::sortListByColumn(0, true, 0, -1, none));
  VectorList two = listOf({"b", "a"});
  EXPECT_FALSE(AppUtil::sortListByColumn(2, true, 0, -1, two));  // column == column count
  EXPECT_EQ(two.column(0), (std::vector<std::string>{"b", "a"}));
}

TEST(ColumnSort, RowsMoveWithTheirDataAndState) {
  VectorList l = listOf({"c", "a", "b"});
  ASSERT_TRUE(l.rows[0].checked);
  EXPECT_TRUE(AppUtil::sortListByColumn(0, true, 0, -1, l));
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"a", "b", "c"}));
  // "c" started in row 0 and ends in row 2; its data, check mark and second cell must have come
  // with it.
  EXPECT_EQ(l.rows[2].data, 0);
  EXPECT_TRUE(l.rows[2].checked);
  EXPECT_EQ(l.rows[2].texts[1], "0");
}

TEST(ColumnSort, HeaderClicksAlternateStartingDescending) {
  VectorList l = listOf({"b", "c", "a"});
  ColumnSortState state;
  state.onHeaderClick(0, l);
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"c", "b", "a"}));
  state.onHeaderClick(0, l);
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"a", "b", "c"}));
  state.onHeaderClick(0, l);
  EXPECT_EQ(l.column(0), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ColumnSort, LargeListsWithManyEqualTextsEndSorted) {
  VectorList l;
  // 7919 leaves 2 when divided by 13, so the texts run through the 13 values "0" to "12" again and
  // again, about 1538 rows for each.
  for (int i = 0; i < 20000; ++i) l.rows.push_back({{std::to_string((i * 7919) % 13), "x"}, i, false});
  EXPECT_TRUE(AppUtil::sortListByColumn(0, true, 0, -1, l));
  for (size_t i = 1; i < l.rows.size(); ++i) ASSERT_LE(l.rows[i - 1].texts[0], l.rows[i].texts[0]) << i;
  // A sorted list sorts again without trouble (no deep recursion).
  EXPECT_TRUE(AppUtil::sortListByColumn(0, false, 0, -1, l));
  for (size_t i = 1; i < l.rows.size(); ++i) ASSERT_GE(l.rows[i - 1].texts[0], l.rows[i].texts[0]) << i;
}

}  // namespace
