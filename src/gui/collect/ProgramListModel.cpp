/*
 * Keeps the program rows in one vector, each with its cell texts and its check mark, and serves
 * them to a table view. Filling and clearing run inside a model reset, sorting inside a layout
 * change, and a changed mark raises dataChanged, so an attached view follows each of them. Sorting
 * reorders the vector itself, so a row number is good only until the next sort; items() therefore
 * passes on each item's number and kind.
 */
#include "gui/collect/ProgramListModel.h"

#include "collect/ProgramList.h"
#include "gui/app/QtText.h"

namespace {

// One width for each column, in column order. A column added to programlist needs an entry here
// too, as a missing one would be 0.
const int kWidths[programlist::kColumns] = {50, 120, 170, 70, 85, 65, 40, 50};

}  // namespace

// The items as the column sort sees them: exchanges move whole items.
class ProgramListModel::Rows : public SortableList {
 public:
  // Holds a reference to the model's vector, so swaps act on the real rows; the object lives only
  // for the length of one sort.
  explicit Rows(std::vector<Item>& items) : items_(items) {}
  int columnCount() const override { return programlist::kColumns; }
  int rowCount() const override { return static_cast<int>(items_.size()); }
  std::string text(int row, int column) const override {
    return items_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
  }
  void swapRows(int a, int b) override {
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  }

 private:
  std::vector<Item>& items_;
};

ProgramListModel::ProgramListModel(QObject* parent) : QAbstractTableModel(parent) {}

// No range check: the column must be from 0 to kColumns - 1.
int ProgramListModel::columnWidth(int column) { return kWidths[column]; }

void ProgramListModel::fill(const TlsFile& tls) {
  beginResetModel();
  items_.clear();
  for (StringList& row : programlist::rowsOf(tls)) {
    // Read before the row is moved into the item, after which its cells can no longer be relied
    // on. Kind "2" starts unticked, a row of another kind ticked.
    const bool checked = row[programlist::kKind] != "2";
    items_.push_back(Item{std::move(row), checked});
  }
  endResetModel();
}

void ProgramListModel::clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

// Both layout signals go out even when nothing was sorted; views expect them as a pair.
bool ProgramListModel::sortByHeaderClick(int column) {
  Rows rows(items_);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const bool sorted = sortState_.onHeaderClick(column, rows);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return sorted;
}

// A row outside the list is ignored. Only column 0 is reported as changed, since it alone shows
// the mark.
void ProgramListModel::setChecked(int row, bool checked) {
  if (row < 0 || row >= rowCount()) return;
  items_[static_cast<size_t>(row)].checked = checked;
  const QModelIndex cell = index(row, 0);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

// Unticked items are included with their mark, so the size equals rowCount() and not
// checkedCount().
std::vector<ProgramListItem> ProgramListModel::items() const {
  std::vector<ProgramListItem> out;
  out.reserve(items_.size());
  for (const Item& item : items_)
    out.push_back({item.cells[programlist::kNumber], item.cells[programlist::kKind], item.checked});
  return out;
}

int ProgramListModel::checkedCount() const {
  int n = 0;
  for (const Item& item : items_) n += item.checked ? 1 : 0;
  return n;
}

// A flat table: a valid parent is a cell, and cells have no children.
int ProgramListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int ProgramListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : programlist::kColumns;
}

QVariant ProgramListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Item& item = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return ui::toQ(item.cells[static_cast<size_t>(index.column())]);
    case Qt::CheckStateRole:
      // The other columns return an empty value, which tells the view to draw no check box there.
      if (index.column() == 0) return item.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == programlist::kCount || index.column() == programlist::kKind ||
          index.column() == programlist::kRemark)
        return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool ProgramListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  // The value arrives as the number of a Qt::CheckState. Only Checked ticks the item; a partial
  // state counts as unticked.
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ProgramListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ProgramListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers get nothing. The title alignment below uses the same three centred columns as
  // data(), and the two have to change together.
  if (orientation != Qt::Horizontal || section < 0 || section >= programlist::kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(programlist::kTitles[static_cast<size_t>(section)]);
  if (role == Qt::TextAlignmentRole)
    return section == programlist::kCount || section == programlist::kKind || section == programlist::kRemark
               ? int(Qt::AlignCenter)
               : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
