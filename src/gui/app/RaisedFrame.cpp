/*
 * Lets the widget's current style draw a one-pixel raised frame.
 */
#include "gui/app/RaisedFrame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace ui {

void paintRaisedFrame(QWidget* widget) {
  QPainter painter(widget);
  QStyleOptionFrame option;
  option.initFrom(widget);
  option.rect = widget->rect();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  // Added to the flags from initFrom(), so that states such as enabled or active still reach the
  // style.
  option.state |= QStyle::State_Raised;
  widget->style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, widget);
}

}  // namespace ui
