#include "gui/app/QtText.h"

#include <QByteArray>
#include <QDir>

#include "core/Codepage.h"

namespace ui {

QString toQ(std::string_view cp949) {
  const std::string utf8 = codepage::cp949ToUtf8(cp949);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQ(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return codepage::utf8ToCp949(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString pathToQ(const std::string& native) { return QString::fromStdString(native); }

// Qt's file dialogs and QDir answer with '/' on every system; the core gets the system's own
// form, so that a path written into a data file (a hand-added program's PATH) reads as on the PC.
std::string pathFromQ(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

}  // namespace ui
