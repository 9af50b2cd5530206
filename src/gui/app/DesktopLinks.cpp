#include "gui/app/DesktopLinks.h"

#include <QDesktopServices>

#include "platform/FileBrowser.h"

namespace ui {

bool SystemDesktopLinks::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool SystemDesktopLinks::openFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  // Windows: the shell's own "explore" call; elsewhere the desktop's
  // services. Native paths are UTF-8.
  if (platform::hasFileBrowserCall()) return platform::openInFileBrowser(folder.toStdString());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace ui
