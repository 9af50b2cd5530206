// The bar chart beside the result view's grid, drawn by the program: the
// programs with the most illegal copies (at most kMaxPrograms, the most
// first), one bar each from 0 to its installed copies, the licensed part
// blue and the copies red, named by program name (shortened with "…" to the
// room there is; the whole name in the tool tip) and numbered with its
// copies, over a scale whose steps (1, 2 or 5 times a power of ten) never
// crowd their labels. Redrawn whenever counts change; the numbers drawn are
// also the widget's accessible description, so a screen reader reads the
// same data.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class ResultGrid;

class IllegalCopyChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPrograms = 12;

  struct Bar {
    QString name;
    long long installed = 0, licensed = 0;
    long long copies() const { return installed - licensed; }
  };

  explicit IllegalCopyChart(QWidget* parent = nullptr);

  // Redraws from the grid's rows.
  void showCounts(const ResultGrid& grid);
  // The bars from any rows (the programs with illegal copies among them).
  void showBars(std::vector<Bar> bars);

  // The programs with illegal copies, in order (as many as fit are drawn).
  QStringList programs() const;
  // How many bars fit the widget's height.
  int shownBars() const { return layout().shown; }
  const std::vector<Bar>& bars() const { return bars_; }
  // The scale's step and its end, for the bars' largest installed count
  // `top` on a scale `pixels` wide whose labels need `labelPixels` each.
  static long long scaleStep(long long top, int pixels, int labelPixels);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Layout {
    QRect title, plot, legend;
    int nameWidth = 0, rowHeight = 0;
    int shown = 0;  // the bars that fit, from the first
  };
  Layout layout() const;
  int barAt(const QPoint& point) const;

  std::vector<Bar> bars_;
};
