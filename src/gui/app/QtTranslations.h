// Qt's own texts in Korean: the standard dialogs (file dialogs, message-box
// buttons, print dialog, page setup, print preview) speak the program's
// language whatever the system's locale.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace ui {

// The folders searched for "qtbase_ko.qm", in order: the program's own
// folder (where the Windows build ships it), its "translations" folder, then
// Qt's translations folder (QLibraryInfo::TranslationsPath).
QStringList qtTranslationFolders();

// Installs the first "qtbase_ko.qm" found in qtTranslationFolders() on
// `app`, which owns the translator. Returns the file's path; "" when none
// was found or it did not load (the dialogs stay English).
QString installQtTranslations(QCoreApplication& app);

}  // namespace ui
