/*
 * Sorts a list's rows in place by the text of one column. The entry function checks the column and
 * range, then a quicksort reads cells and swaps whole rows through the list's interface. The
 * header-click state only chooses the direction.
 */
#include "core/ColumnSort.h"

namespace {

// Byte-wise comparison as unsigned bytes; a prefix comes first.
int compareTexts(const std::string& a, const std::string& b) {
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void sortRange(int column, bool ascending, int low, int high, SortableList& list) {
  // Recursion on the smaller part, iteration on the larger keeps the depth
  // logarithmic whatever the data.
  while (high > low) {
    // Kept as a text, not a row number, because the swaps below can move the pivot's row.
    const std::string pivot = list.text((low + high) / 2, column);
    int i = low;
    int j = high;
    auto less = [&](int row) {
      int c = compareTexts(list.text(row, column), pivot);
      return ascending ? c < 0 : c > 0;
    };
    auto greater = [&](int row) {
      int c = compareTexts(list.text(row, column), pivot);
      return ascending ? c > 0 : c < 0;
    };
    while (j >= i) {
      while (i < high && less(i)) ++i;
      if (low < j)
        while (j > low && greater(j)) --j;
      if (j >= i) {
        // Rows with equal texts stay put, which saves a full row exchange; both indexes still move
        // on.
        if (list.text(i, column) != list.text(j, column)) list.swapRows(i, j);
        ++i;
        --j;
      }
    }
    if (j - low < high - i) {
      if (low < j) sortRange(column, ascending, low, j, list);
      low = i;
    } else {
      if (i < high) sortRange(column, ascending, i, high, list);
      high = j;
    }
  }
}

}  // namespace

bool sortListByColumn(int column, bool ascending, int low, int high, SortableList& list) {
  if (column < 0 || column >= list.columnCount()) return false;
  if (high == -1) high = list.rowCount() - 1;
  // An empty list ends here too, as high is then -1.
  if (low < 0 || high >= list.rowCount() || high <= low) return false;
  sortRange(column, ascending, low, high, list);
  return true;
}

bool ColumnSortState::onHeaderClick(int column, SortableList& list) {
  bool ascending = !descendingNext_;
  // Flipped even when the sort below returns false.
  descendingNext_ = !descendingNext_;
  return sortListByColumn(column, ascending, 0, -1, list);
}
