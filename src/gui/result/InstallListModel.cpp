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

void InstallListModel::fill(RstFile& rst, int program) {
  beginResetModel();
  rows_.clear();
  const MultiTable& history = rst.history();
  const MultiTable& users = rst.userInfo();
  const StringList& h = history.header();
  const StringList& u = users.header();
  const int swId = columnOf(h, col::kSwId), userId = columnOf(h, col::kUserInfoId),
            exe = columnOf(h, col::kExeFile), path = columnOf(h, col::kPath),
            deleted = columnOf(h, col::kDelete);
  const int group = columnOf(u, col::kGroupName), pc = columnOf(u, col::kPcName),
            user = columnOf(u, col::kUserName);
  auto at = [](const StringList* row, int c) -> std::string {
    return row != nullptr && c >= 0 && static_cast<size_t>(c) < row->size() ? (*row)[static_cast<size_t>(c)]
                                                                            : std::string("ERROR : NULL");
  };
  for (int i = 0; i < history.rowCount(); ++i) {
    const StringList* hr = history.row(i);
    if (AppUtil::toInt(at(hr, swId)) != program || at(hr, deleted) != "N") continue;
    const StringList* ur = users.row(static_cast<int>(AppUtil::toInt(at(hr, userId))));
    rows_.push_back({AppUtil::intToText(static_cast<long long>(rows_.size()) + 1), at(ur, group), at(ur, pc),
                     at(ur, user), at(hr, exe), at(hr, path)});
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
