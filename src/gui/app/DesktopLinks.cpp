#include "gui/app/DesktopLinks.h"

#include <QDesktopServices>

namespace ui {

bool SystemDesktopLinks::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool SystemDesktopLinks::openFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace ui
