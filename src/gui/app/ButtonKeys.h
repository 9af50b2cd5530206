// A key for a view's push button, so that every command of a view can be
// reached from the keyboard while the button keeps the text it has.
#pragma once

#include <QKeySequence>

class QAbstractButton;

namespace ui {

// `keys` clicks `button` while the button is shown and enabled (the key
// belongs to the window; a hidden view's keys do nothing). The button's tool
// tip and accessible description are the key.
void addButtonKey(QAbstractButton* button, const QKeySequence& keys);

}  // namespace ui
