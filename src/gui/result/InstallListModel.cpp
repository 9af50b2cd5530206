/*
 * Shows one program's installations as a table that keeps only history row numbers and reads the
 * text when a cell is asked for. fill() chooses the rows and looks up the column positions once;
 * data() and row() then both go through cell(), which follows a history row to its PC's row in the
 * user info. The result is borrowed, not owned, so reads depend on clear() or the stillHeld
 * callback to stop them before it goes away.
 */
#include "gui/result/InstallListModel.h"

#include "core/AppUtil.h"
#include "data/Columns.h"
#include "gui/app/QtText.h"
#include "result/RstFile.h"

namespace {

struct ColumnSpec {
  const char* title;
  int width;
};
const ColumnSpec kSpecs[InstallListModel::kColumns] = {{"순번", 80},        {"그룹(회사)명", 120},
                                                       {"컴퓨터명", 120},   {"사용자명", 100},
                                                       {"실행파일명", 100}, {"파일경로", 150}};

// The match is exact and the first of two equal titles wins; -1 stands for a missing column and is
// checked wherever the position is used.
int columnOf(const StringList& header, const char* name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

// The index is not checked: `column` must be 0 to kColumns - 1.
int InstallListModel::columnWidth(int column) { return kSpecs[column].width; }

void InstallListModel::clear() {
  beginResetModel();
  rows_.clear();
  rst_ = nullptr;
  endResetModel();
}

void InstallListModel::fill(const RstFile& rst, const std::vector<int>& historyRows) {
  beginResetModel();
  rows_.clear();
  rst_ = &rst;
  const MultiTable& history = rst.history();
  const StringList& h = history.header();
  const StringList& u = rst.userInfo().header();
  userId_ = columnOf(h, col::kUserInfoId);
  exe_ = columnOf(h, col::kExeFile);
  path_ = columnOf(h, col::kPath);
  group_ = columnOf(u, col::kGroupName);
  pc_ = columnOf(u, col::kPcName);
  user_ = columnOf(u, col::kUserName);
  const int deleted = columnOf(h, col::kDelete);
  // Only which rows are shown is settled now; a row's cells are read when
  // it is drawn, so that a program installed on every PC shows at once.
  rows_.reserve(historyRows.size());
  // Only a cell that is exactly "N" lets a row in, so a history without the delete column gives an
  // empty list.
  for (int i : historyRows)
    if (deleted >= 0 && history.cellView(i, deleted) == "N") rows_.push_back(i);
  endResetModel();
}

// The tests run left to right, so nothing is read through rst_ until stillHeld_ has agreed; with
// no callback the result counts as held.
std::string InstallListModel::cell(int r, int column) const {
  if (rst_ == nullptr || r < 0 || static_cast<size_t>(r) >= rows_.size() || (stillHeld_ && !stillHeld_()))
    return {};
  // The number is the place in this list, not the history row: r = 0 reads "1".
  if (column == 0) return AppUtil::intToText(static_cast<long long>(r) + 1);
  const MultiTable& history = rst_->history();
  const int i = rows_[static_cast<size_t>(r)];
  // A missing row or cell reads "ERROR : NULL".
  auto at = [](const MultiTable& table, int row, int c) -> std::string {
    return c < 0 ? std::string("ERROR : NULL") : std::string(table.cellView(row, c));
  };
  if (column >= 4) return at(history, i, column == 4 ? exe_ : path_);
  // The history's id cell is used directly as a row index into the user info, with no search: "3"
  // reads row 3.
  const int ur = userId_ < 0 ? -1 : static_cast<int>(AppUtil::toInt(history.cellView(i, userId_)));
  return at(rst_->userInfo(), ur, column == 1 ? group_ : column == 2 ? pc_ : user_);
}

InstallListModel::Row InstallListModel::row(int r) const {
  Row out;
  for (int c = 0; c < kColumns; ++c) out[static_cast<size_t>(c)] = cell(r, c);
  return out;
}

int InstallListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InstallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant InstallListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
    return ui::toQ(cell(index.row(), index.column()));
  return {};
}

QVariant InstallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || role != Qt::DisplayRole)
    return {};
  return QString::fromUtf8(kSpecs[section].title);
}
