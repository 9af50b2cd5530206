// Sorting the rows of a list by the texts of one column, as the list views do
// on a click on a column header. The list is abstract so that any list
// control (or a plain model) can be sorted in place.
#pragma once

#include <string>

class SortableList {
 public:
  virtual ~SortableList() = default;
  virtual int columnCount() const = 0;
  virtual int rowCount() const = 0;
  virtual std::string text(int row, int column) const = 0;
  // Exchanges two rows entirely: every column's text, image, state and data.
  virtual void swapRows(int a, int b) = 0;
};

// Quicksort of rows low..high (-1: the last row) by byte-wise comparison of
// the texts in `column`. False when `column` is not below the column count or
// the range holds fewer than two rows.
bool sortListByColumn(int column, bool ascending, int low, int high, SortableList& list);

// The header-click rule shared by the list views: the first click sorts
// descending, the next ascending, and so on (one flag per list).
class ColumnSortState {
 public:
  // Sorts the whole list by `column` and flips the direction.
  bool onHeaderClick(int column, SortableList& list);
  bool nextAscending() const { return !descendingNext_; }

 private:
  bool descendingNext_ = true;
};
