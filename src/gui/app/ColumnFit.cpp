/*
 * Measures the displayed texts of chosen columns in the list's font and sets the column widths;
 * columns not named keep theirs.
 */
#include "gui/app/ColumnFit.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace ui {

void fitColumnsToText(QTableView& list, const std::vector<FittedColumn>& columns, int (*narrowest)(int)) {
  const QAbstractItemModel* model = list.model();
  if (model == nullptr) return;
  const QFontMetrics metrics(list.font());
  // With a focus margin of 2 this comes to 2 * (2 + 1) + 6 = 12 pixels.
  const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 6;
  const int rows = model->rowCount();
  for (const FittedColumn& f : columns) {
    int width = narrowest(f.column);
    // Stops at the first row that reaches the limit, which spares measuring the rest of a long
    // list.
    for (int r = 0; r < rows && width < f.widest; ++r)
      width =
          std::max(width, metrics.horizontalAdvance(model->index(r, f.column).data().toString()) + margins);
    list.setColumnWidth(f.column, std::min(width, f.widest));
  }
}

}  // namespace ui
