// The small bar chart beside the result view's grid: installed against
// licensed copies of the programs with illegal copies (the most copies
// first, at most kMaxPrograms of them), redrawn whenever counts change.
#pragma once

#include <QChartView>

class ResultGrid;
class QAbstractBarSeries;

class IllegalCopyChart : public QChartView {
  Q_OBJECT

 public:
  static constexpr int kMaxPrograms = 8;

  explicit IllegalCopyChart(QWidget* parent = nullptr);

  // Redraws from the grid's rows.
  void showCounts(const ResultGrid& grid);
  // The programs shown, in order (tests and the accessible description).
  const QStringList& programs() const { return programs_; }
  QAbstractBarSeries* series() const { return series_; }

 private:
  QAbstractBarSeries* series_ = nullptr;
  QStringList programs_;
};
