/*
 * Looks for Qt's Korean catalogue folder by folder and installs the first one that works. A file
 * that exists but fails to load doesn't end the search.
 */
#include "gui/app/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

namespace {

constexpr const char* kCatalog = "qtbase_ko.qm";

}  // namespace

QStringList qtTranslationFolders() {
  const QString own = QCoreApplication::applicationDirPath();
  QStringList folders;
  // The path is empty when no application object exists yet; the program's own folders are then
  // left out.
  if (!own.isEmpty()) folders << own << QDir(own).filePath(QStringLiteral("translations"));
  folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  return folders;
}

QString installQtTranslations(QCoreApplication& app) {
  for (const QString& folder : qtTranslationFolders()) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kCatalog));
    if (!QFileInfo(path).isFile()) continue;
    auto* translator = new QTranslator(&app);
    if (translator->load(path) && QCoreApplication::installTranslator(translator)) return path;
    // A rejected translator would otherwise stay with `app` as its child until the program ends.
    delete translator;
  }
  return {};
}

}  // namespace ui
