// The result view's program list as a model over the core's ResultGrid: the
// grid holds the rows and the count rules, the model shows them, the tick
// marks of "목록삭제" (kept by row number, so they follow a sort) and the grey
// background of the editable cells.
#pragma once

#include <QAbstractTableModel>
#include <set>

#include "result/ResultGrid.h"

class ResultGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ResultGridModel(ResultGrid& grid, QObject* parent = nullptr);

  ResultGrid& grid() { return grid_; }
  // Rebuilds the rows from the current result; no row is ticked. With
  // `keepIndex` the grid keeps its index of the history (the same result).
  void fill(bool keepIndex = false);
  bool sortByHeaderClick(int column);
  // A row's cells changed in the grid (after a stored edit).
  void rowChanged(int row);
  void setTicked(int row, bool ticked);
  bool isTicked(int row) const;
  // The "#SWLIST" row indices of the ticked rows, in list order.
  std::vector<int> tickedPrograms() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  static int columnWidth(int column);
  static Qt::Alignment columnAlignment(int column);

 private:
  ResultGrid& grid_;
  std::set<std::string> ticked_;  // numbers (column 0) of the ticked rows
};
