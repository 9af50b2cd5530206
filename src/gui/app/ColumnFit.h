// Report lists whose name columns grow to their longest text, so that names
// are read whole where the window has room, within a limit per column.
#pragma once

#include <vector>

class QTableView;

namespace ui {

struct FittedColumn {
  int column;
  int widest;  // the limit in pixels
};

// Sets each column to the width of its longest displayed text (plus the
// cell's margins), never below `narrowest(column)` nor above its limit.
void fitColumnsToText(QTableView& list, const std::vector<FittedColumn>& columns, int (*narrowest)(int));

}  // namespace ui
