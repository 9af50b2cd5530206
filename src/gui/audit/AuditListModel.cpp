/*
 * Holds the audit list as rows of eight texts and serves them to Qt's views. fill() builds the
 * rows from an audit's three tables, append() adds a single one, and sortByHeaderClick() reorders
 * them in place. The first cell carries a running number given when the row is made; it travels
 * with the row, so it identifies an item after sorting, when its position no longer does. Cells
 * are kept as cp949 bytes and become QString only when a view asks for them.
 */
#include "gui/audit/AuditListModel.h"

#include <cstdio>

#include "core/AppUtil.h"
#include "data/IptFile.h"
#include "gui/app/QtText.h"

namespace {

struct ColumnSpec {
  const char* title;
  int width;
};

const ColumnSpec kColumnSpecs[AuditListModel::kColumns] = {
    {"순번", 50}, {"구분", 50},        {"저작권사", 120},   {"프로그램명", 170},
    {"버전", 70}, {"원본파일명", 100}, {"실행파일명", 110}, {"파일경로", 200},
};

// The first column with that name, or -1 when the header lacks it; makeItem() then shows "-".
int cellIndex(const StringList& header, const char* name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

// The items as the column sort sees them: exchanges move whole items.
class AuditListModel::Rows : public SortableList {
 public:
  explicit Rows(std::vector<Item>& items) : items_(items) {}
  int columnCount() const override { return kColumns; }
  int rowCount() const override { return static_cast<int>(items_.size()); }
  std::string text(int row, int column) const override {
    return items_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  void swapRows(int a, int b) override {
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  }

 private:
  // A reference to the model's own items, so a sort through this adapter reorders the model
  // directly and needs the signals that sortByHeaderClick() sends.
  std::vector<Item>& items_;
};

AuditListModel::AuditListModel(QObject* parent) : QAbstractTableModel(parent) {}

const char* AuditListModel::columnTitle(int column) { return kColumnSpecs[column].title; }
int AuditListModel::columnWidth(int column) { return kColumnSpecs[column].width; }

void AuditListModel::clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

namespace {

// The item of one table row: number, kind, then the six shown cells; for
// "#SWLIST" the shown company and product are DISP_COMPANY and DISP_PRODUCT.
void makeItem(AuditListModel::Item& item, int number, char kind, const StringList& row, const int cells[6]) {
  // At least three digits: 7 becomes "007", 1000 stays "1000".
  char text[16];
  std::snprintf(text, sizeof text, "%03d", number);
  item[0] = text;
  item[1] = std::string(1, kind);
  for (int c = 0; c < 6; ++c)
    item[static_cast<size_t>(c + 2)] = cells[c] >= 0 && static_cast<size_t>(cells[c]) < row.size()
                                           ? row[static_cast<size_t>(cells[c])]
                                           : std::string("-");
}

// Looks the columns up by name once per table, so makeItem() can pick cells by index for each row.
void cellsOf(const StringList& header, char kind, int cells[6]) {
  cells[0] = cellIndex(header, kind == '1' ? "DISP_COMPANY" : "COMPANY");
  cells[1] = cellIndex(header, kind == '1' ? "DISP_PRODUCT" : "PRODUCT");
  cells[2] = cellIndex(header, "VERSION");
  cells[3] = cellIndex(header, "ORIGINAL_FILE");
  cells[4] = cellIndex(header, "EXE_FILE");
  cells[5] = cellIndex(header, "PATH");
}

}  // namespace

// Replaces the contents with the rows of the three tables, marked '1', '2' and '3' in that order.
// Numbers run on across the tables: with two rows in the first and one in the second, that one
// gets number 003 and kind 2.
void AuditListModel::fill(IptFile& audit) {
  beginResetModel();
  items_.clear();
  MultiTable* tables[3] = {&audit.swList(), &audit.keyList(), &audit.addList()};
  size_t total = 0;
  for (MultiTable* t : tables) total += static_cast<size_t>(t->rowCount());
  items_.resize(total);
  int number = 0;
  for (int k = 0; k < 3; ++k) {
    const char kind = static_cast<char>('1' + k);
    int cells[6];
    cellsOf(tables[k]->header(), kind, cells);
    const int rows = tables[k]->rowCount();
    for (int r = 0; r < rows; ++r) {
      makeItem(items_[static_cast<size_t>(number)], number + 1, kind, *tables[k]->row(r), cells);
      ++number;
    }
  }
  endResetModel();
}

// Adds the row at the end even when the list is sorted. Its number is the new row count, which
// continues the numbering of fill(). Returns the new row's position.
int AuditListModel::append(char kind, const StringList& tableRow, const StringList& header) {
  const int row = static_cast<int>(items_.size());
  int cells[6];
  cellsOf(header, kind, cells);
  beginInsertRows(QModelIndex(), row, row);
  items_.emplace_back();
  makeItem(items_.back(), row + 1, kind, tableRow, cells);
  endInsertRows();
  return row;
}

// Reorders the items and keeps selections on the same items. The numbers behind the persistent
// indexes are noted before the sort and looked up again after it: a selected item 003 that moves
// from row 0 to row 5 gets an index for row 5.
bool AuditListModel::sortByHeaderClick(int column) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes (the selection) follow their items by number.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::string> numbers;
  numbers.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& index : before) numbers.push_back(items_[static_cast<size_t>(index.row())][0]);
  Rows rows(items_);
  const bool sorted = sortState_.onHeaderClick(column, rows);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    // Both lists must stay parallel, because changePersistentIndexList() pairs them by position.
    const int row = rowOfNumber(AppUtil::toInt(numbers[static_cast<size_t>(i)]));
    after.push_back(index(row, before[i].column()));
  }
  changePersistentIndexList(before, after);
  // Sent whether or not anything was sorted, since views wait for it after
  // layoutAboutToBeChanged().
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return sorted;
}

std::vector<int> AuditListModel::numbersInOrder() const {
  std::vector<int> numbers;
  numbers.reserve(items_.size());
  for (const Item& item : items_) numbers.push_back(AppUtil::toInt(item[0]));
  return numbers;
}

// Searches row by row, because sorting breaks the link between number and position; -1 when no
// item has the number.
int AuditListModel::rowOfNumber(int number) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (AppUtil::toInt(items_[i][0]) == number) return static_cast<int>(i);
  return -1;
}

// A flat table: a valid parent is a cell, and cells have no children.
int AuditListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int AuditListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant AuditListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(items_.size()) || index.column() >= kColumns)
    return {};
  // Tooltips repeat the full cell text, which helps where a column is too narrow for it.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
    return ui::toQ(items_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant AuditListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  // Titles are UTF-8 literals of the source, so they don't go through toQ() as the cp949 cells do.
  if (role == Qt::DisplayRole) return QString::fromUtf8(kColumnSpecs[section].title);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
