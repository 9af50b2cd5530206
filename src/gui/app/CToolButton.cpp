/*
 * Draws a button from one picture strip, choosing the frame from three states: selected, pressed
 * and hovered. Mouse and key handlers change the state and ask for a repaint, and paintEvent takes
 * the frame from frameShown. While selected, the button swallows presses, so they cause no click.
 */
#include "gui/app/CToolButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

CToolButton::CToolButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setAccessibleName(text);
  setToolTip(text);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void CToolButton::setPicture(const QPixmap& picture) {
  picture_ = picture;
  // A strip 256 pixels wide gives frames of 64. The width should divide by 4, as a remainder is
  // cut off at the right.
  frameWidth_ = picture.width() / 4;
  frameHeight_ = picture.height();
  setFixedSize(sizeHint());
  update();
}

// Touches this button alone; whoever moves the selection must also call unselect on the old one.
void CToolButton::select() {
  selected_ = true;
  update();
}

void CToolButton::unselect() {
  selected_ = false;
  update();
}

// The order decides when states overlap: selected beats pressed, and pressed beats hovered.
int CToolButton::frameShown() const {
  if (selected_) return 3;
  if (isDown()) return 1;
  if (hover_) return 2;
  return 0;
}

QSize CToolButton::sizeHint() const {
  // Stands in until setPicture has given a frame size.
  if (frameWidth_ == 0) return {64, 64};
  return QSize(frameWidth_, frameHeight_);
}

void CToolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!picture_.isNull())
    painter.drawPixmap(QPoint(0, 0), picture_,
                       QRect(frameShown() * frameWidth_, 0, frameWidth_, frameHeight_));
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void CToolButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CToolButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CToolButton::mousePressEvent(QMouseEvent* event) {
  // The button of the view shown does not press.
  if (selected_) {
    event->accept();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void CToolButton::keyPressEvent(QKeyEvent* event) {
  if (selected_ &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  // Enter clicks at once on the press; Space goes to the base class, which clicks on release.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}
