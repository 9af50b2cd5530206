// The rows of the aggregation view's program list: one item per row of the
// totals' "#PACKAGE", "#SWLIST", "#KEYLIST" and "#ADDLIST" (the core's
// programlist::rowsOf), each with its check mark. The number (column 0) and
// the kind (column 6) tie an item to its totals row however it is sorted.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "core/ColumnSort.h"
#include "core/StringList.h"
#include "result/ResultBuilder.h"

class TlsFile;

class ProgramListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ProgramListModel(QObject* parent = nullptr);

  // Empties the list and fills it from the totals: every item checked but
  // the registered programs (kind "2").
  void fill(const TlsFile& tls);
  void clear();
  // Sorts by `column` under the header-click rule (descending first, then
  // each click the other way); items keep their numbers and marks.
  bool sortByHeaderClick(int column);
  void setChecked(int row, bool checked);
  bool isChecked(int row) const { return items_[static_cast<size_t>(row)].checked; }
  const StringList& cells(int row) const { return items_[static_cast<size_t>(row)].cells; }
  // The items as result building takes them, in the list's present order.
  std::vector<ProgramListItem> items() const;
  int checkedCount() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  static int columnWidth(int column);

 private:
  struct Item {
    StringList cells;
    bool checked = false;
  };
  class Rows;

  std::vector<Item> items_;
  ColumnSortState sortState_;
};
