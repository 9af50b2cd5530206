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

int columnOf(const StringList& header, const char* name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

int InstallListModel::columnWidth(int column) { return kSpecs[column].width; }

void InstallListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void InstallListModel::fill(const RstFile& rst, const std::vector<int>& historyRows) {
  beginResetModel();
  rows_.clear();
  const MultiTable& history = rst.history();
  const MultiTable& users = rst.userInfo();
  const StringList& h = history.header();
  const StringList& u = users.header();
  const int userId = columnOf(h, col::kUserInfoId), exe = columnOf(h, col::kExeFile),
            path = columnOf(h, col::kPath), deleted = columnOf(h, col::kDelete);
  const int group = columnOf(u, col::kGroupName), pc = columnOf(u, col::kPcName),
            user = columnOf(u, col::kUserName);
  // Cells are read in place, so the rows are not turned into cell lists; a
  // missing row or cell reads "ERROR : NULL".
  auto at = [](const MultiTable& table, int row, int c) -> std::string {
    return c < 0 ? std::string("ERROR : NULL") : std::string(table.cellView(row, c));
  };
  rows_.reserve(historyRows.size());
  for (int i : historyRows) {
    if (at(history, i, deleted) != "N") continue;
    const int ur = static_cast<int>(AppUtil::toInt(history.cellView(i, userId)));
    rows_.push_back({AppUtil::intToText(static_cast<long long>(rows_.size()) + 1), at(users, ur, group),
                     at(users, ur, pc), at(users, ur, user), at(history, i, exe), at(history, i, path)});
  }
  endResetModel();
}

int InstallListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InstallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant InstallListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
    return ui::toQ(rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
  return {};
}

QVariant InstallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || role != Qt::DisplayRole)
    return {};
  return QString::fromUtf8(kSpecs[section].title);
}
