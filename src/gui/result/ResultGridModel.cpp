/*
 * Adapts the grid to Qt's model interface: cell texts and row order come from the grid, while tick
 * marks, titles and widths are kept here. A tick is stored under the text of the row's number
 * cell, so sorting needs no change to the ticks, and tickedPrograms() turns those numbers back
 * into indices. Views learn of a change in the grid only through the signals sent here, so a
 * rebuild, a sort or an edit has to go through or be followed by fill(), sortByHeaderClick() or
 * rowChanged().
 */
#include "gui/result/ResultGridModel.h"

#include <QColor>

#include "core/AppUtil.h"
#include "gui/app/QtText.h"

namespace {

struct ColumnSpec {
  const char* title;
  int width;
};

const ColumnSpec kSpecs[ResultGrid::kColumns] = {
    {"순번", 50},           {"저작권사", 80}, {"프로그램명", 80}, {"버젼", 70},
    {"원본파일명", 80},     {"설치수량", 70}, {"정품수량", 70},   {"복제수량", 70},
    {"불법복제율(%)", 100}, {"구분", 40},     {"비고", 60},
};

}  // namespace

ResultGridModel::ResultGridModel(ResultGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int ResultGridModel::columnWidth(int column) { return kSpecs[column].width; }

Qt::Alignment ResultGridModel::columnAlignment(int column) {
  return column == ResultGrid::kRate ? (Qt::AlignRight | Qt::AlignVCenter)
                                     : (Qt::AlignLeft | Qt::AlignVCenter);
}

void ResultGridModel::fill(bool keepIndex) {
  beginResetModel();
  grid_.fill(keepIndex);
  // Ticks are dropped inside the reset, since a number kept from before could mark another program
  // in the rebuilt rows.
  ticked_.clear();
  endResetModel();
}

bool ResultGridModel::sortByHeaderClick(int column) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const bool sorted = grid_.onHeaderClick(column);
  // Sent even when the grid reports that it did not sort, because every layoutAboutToBeChanged
  // needs its layoutChanged.
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return sorted;
}

void ResultGridModel::rowChanged(int row) {
  // The whole row is announced, so the caller need not know which cells the edit touched.
  emit dataChanged(index(row, 0), index(row, ResultGrid::kColumns - 1));
}

void ResultGridModel::setTicked(int row, bool ticked) {
  if (row < 0 || row >= rowCount()) return;
  const std::string& number = grid_.text(row, ResultGrid::kNumber);
  if (ticked)
    ticked_.insert(number);
  else
    ticked_.erase(number);
  emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

bool ResultGridModel::isTicked(int row) const {
  return ticked_.count(grid_.text(row, ResultGrid::kNumber)) != 0;
}

std::vector<int> ResultGridModel::tickedPrograms() const {
  std::vector<int> out;
  // Walking the rows gives list order; the set itself is sorted as text, with "10" before "2".
  // Numbers start at 1 and indices at 0, so a row numbered "3" yields 2.
  for (int r = 0; r < grid_.rowCount(); ++r)
    if (isTicked(r)) out.push_back(static_cast<int>(AppUtil::toInt(grid_.text(r, ResultGrid::kNumber))) - 1);
  return out;
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.rowCount();
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ResultGrid::kColumns;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return ui::toQ(grid_.text(index.row(), index.column()));
    case Qt::CheckStateRole:
      if (index.column() == 0) return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::BackgroundRole:
      return grid_.isEditableColumn(index.column()) ? QColor(230, 230, 230) : QColor(255, 255, 255);
    case Qt::TextAlignmentRole:
      return int(columnAlignment(index.column()));
    default:
      return {};
  }
}

bool ResultGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Ticking is the one change a view can make here; text edits are refused. A partly checked value
  // counts as not ticked.
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  setTicked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // No cell is flagged editable, not even the grey ones, so a view never opens its own editor on
  // them.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ResultGrid::kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kSpecs[section].title);
  if (role == Qt::TextAlignmentRole) return int(columnAlignment(section));
  return {};
}
