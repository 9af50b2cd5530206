/*
 * Gives a button a shortcut that it owns as its child; the key goes through click(), so key and
 * mouse reach the same slots.
 */
#include "gui/app/ButtonKeys.h"

#include <QAbstractButton>
#include <QShortcut>

namespace ui {

void addButtonKey(QAbstractButton* button, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, button);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isVisible() && button->isEnabled()) button->click();
  });
  const QString key = keys.toString(QKeySequence::NativeText);
  button->setToolTip(key);
  button->setAccessibleDescription(key);
}

}  // namespace ui
