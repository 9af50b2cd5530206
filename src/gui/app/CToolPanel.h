// The tool panel at the top of the main window: five picture buttons (audit,
// collect, result, update, print) on a tiled background, and the banner at
// the right edge, whose upper and lower halves open two web addresses.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class CToolButton;

// The banner picture; a left click reports which half was hit.
class CBanner : public QLabel {
  Q_OBJECT

 public:
  explicit CBanner(QWidget* parent = nullptr);

 signals:
  // 0: the upper half, 1: the lower half.
  void clicked(int half);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class CToolPanel : public QWidget {
  Q_OBJECT

 public:
  // The buttons' numbers, as the frame's commands name them.
  enum Button { kAudit = 1011, kCollect = 1013, kResult = 1014, kUpdate = 1015, kPrint = 1016 };

  explicit CToolPanel(QWidget* parent = nullptr);

  CToolButton* button(int id) const;
  CBanner* banner() const { return banner_; }

 signals:
  void buttonClicked(int id);
  void bannerClicked(int half);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
  CToolButton* buttons_[5] = {};
  CBanner* banner_ = nullptr;
};
