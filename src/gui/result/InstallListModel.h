// The installation list of the result view: the PCs on which one program is
// installed (number, group, computer, user, program file, folder).
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

class RstFile;

class InstallListModel : public QAbstractTableModel {
 public:
  static constexpr int kColumns = 6;
  using Row = std::array<std::string, kColumns>;

  explicit InstallListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The installations among the "#PCHISTORY" rows `historyRows` (those of
  // one program, ResultGrid::installationRows) not marked deleted, in their
  // order.
  void fill(const RstFile& rst, const std::vector<int>& historyRows);
  void clear();
  const Row& row(int r) const { return rows_[static_cast<size_t>(r)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  static int columnWidth(int column);

 private:
  std::vector<Row> rows_;
};
