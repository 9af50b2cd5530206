// The rows of the audit view's list: one item per row of "#SWLIST",
// "#KEYLIST" and "#ADDLIST", eight columns of cp949 text. The item number
// (column 0) ties an item to its table row however the list is sorted.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

#include "core/ColumnSort.h"
#include "core/StringList.h"

class IptFile;

class AuditListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;
  using Item = std::array<std::string, kColumns>;

  explicit AuditListModel(QObject* parent = nullptr);

  // Empties the list and fills it from the audit file's three lists.
  void fill(IptFile& audit);
  void clear();
  // Appends the item of a row of the table of `kind` ("1", "2" or "3"); the
  // item's number is the item count plus one. Returns the item's row.
  int append(char kind, const StringList& tableRow, const StringList& header);
  // Sorts by `column` under the view's header-click rule (descending first,
  // then each click the other way); the items keep their numbers.
  bool sortByHeaderClick(int column);
  bool nextSortAscending() const { return sortState_.nextAscending(); }

  // The item numbers in the list's order.
  std::vector<int> numbersInOrder() const;
  // The list row of the item numbered `number`; -1 when there is none.
  int rowOfNumber(int number) const;
  const Item& item(int row) const { return items_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The column titles and widths in pixels.
  static const char* columnTitle(int column);
  static int columnWidth(int column);

 private:
  class Rows;

  std::vector<Item> items_;
  ColumnSortState sortState_;
};
