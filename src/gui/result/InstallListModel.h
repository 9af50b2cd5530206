// The installation list of the result view: the PCs on which one program is
// installed (number, group, computer, user, program file, folder).
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <functional>
#include <string>
#include <vector>

class RstFile;

class InstallListModel : public QAbstractTableModel {
 public:
  static constexpr int kColumns = 6;
  using Row = std::array<std::string, kColumns>;

  // `stillHeld`, when given, tells whether the result last filled from is
  // still the one held: once it is not, every cell reads empty (the list is
  // painted before a new result has been shown, as a message box runs).
  explicit InstallListModel(QObject* parent = nullptr, std::function<bool()> stillHeld = {})
      : QAbstractTableModel(parent), stillHeld_(std::move(stillHeld)) {}

  // The installations among the "#PCHISTORY" rows `historyRows` (those of
  // one program, ResultGrid::installationRows) not marked deleted, in their
  // order. Only the rows' numbers are kept: the cells are read from `rst`
  // when shown (clear() before the result is replaced; see stillHeld).
  void fill(const RstFile& rst, const std::vector<int>& historyRows);
  void clear();
  Row row(int r) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  static int columnWidth(int column);

 private:
  std::string cell(int r, int column) const;

  std::function<bool()> stillHeld_;
  const RstFile* rst_ = nullptr;
  std::vector<int> rows_;  // history rows shown
  // The columns read: USERINFO_ID, EXE_FILE, PATH of the history and
  // GROUP_NAME, PC_NAME, USER_NAME of the PCs (-1: missing).
  int userId_ = -1, exe_ = -1, path_ = -1, group_ = -1, pc_ = -1, user_ = -1;
};
