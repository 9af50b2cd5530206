// The raised frame that the views draw around their client area.
#pragma once

class QWidget;

namespace ui {

// Paints the frame over the whole of `widget`; for its paintEvent().
void paintRaisedFrame(QWidget* widget);

}  // namespace ui
