#include "gui/app/Prompter.h"

#include <QMessageBox>

#include "core/AppUtil.h"
#include "gui/app/QtText.h"

namespace ui {

namespace {

// The program's title (string 57344), as every message box of the program has.
QString caption() { return toQ(AppUtil::instance().loadText(57344)); }

}  // namespace

void MessageBoxPrompter::inform(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption(), text, QMessageBox::Ok, parent);
  box.exec();
}

bool MessageBoxPrompter::ask(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption(), text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace ui
