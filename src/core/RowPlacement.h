// Rows of a table filled out of order, on several threads at once: the rows
// are appended first, then each is set once, over the bytes of a source
// table where it can be (result building writes each installation where its
// program's rows begin).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/DataTable.h"

class RowPlacement {
 public:
  // Appends `count` rows to `table`, each of which the caller sets once with
  // set() or setText() (or removes) before the table is used otherwise.
  // Rows set with set() are made of a number, `cellCount` cells of
  // `source`'s bytes and the one-byte cell `trail` (0: none).
  RowPlacement(MultiTable& table, size_t count, const MultiTable& source, size_t cellCount, char trail);

  // The index of the first row appended.
  int first() const { return first_; }

  // Sets row `row` to the number `lead`, the tab-joined `cells` (which the
  // caller knows to hold `cellCount` cells, none empty, without tabs: the
  // bytes are not read) and the trailing cell, sharing the bytes of
  // `source` that `cells` views. Any thread, each row by one thread, nothing
  // else changing either table meanwhile. False (the row untouched) when
  // the row cannot be held so: the caller then sets it with setText() once
  // the threads are done.
  bool set(int row, int lead, std::string_view cells) const;
  // Sets row `row` to the tab-separated `line` as addRowText() would add
  // it; false (logged, the row left as it was) when the width is wrong.
  // One thread, after the threads of set().
  bool setText(int row, std::string_view line);

 private:
  MultiTable& table_;
  const MultiTable* source_ = nullptr;  // null: set() refuses every row
  char trail_ = 0;
  int first_ = 0;
};
