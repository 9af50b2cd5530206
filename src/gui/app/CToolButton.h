// A picture button of the tool panel: its picture holds four frames side by
// side (normal, pressed, under the mouse, selected); the selected button
// stands for the view shown and does not press.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class CToolButton : public QAbstractButton {
  Q_OBJECT

 public:
  // `text` is the button's name for the keyboard and assistive technology.
  CToolButton(const QString& text, QWidget* parent = nullptr);

  // The picture of four frames; the button takes the size of one frame.
  void setPicture(const QPixmap& picture);
  void select();
  void unselect();
  bool isSelected() const { return selected_; }
  bool isHovered() const { return hover_; }
  // The frame drawn now: 0 normal, 1 pressed, 2 under the mouse, 3 selected.
  int frameShown() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPixmap picture_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool selected_ = false;
  bool hover_ = false;
};
