// What the program hands to the desktop: web addresses to the browser and
// folders to the file browser. Behind an interface so that a test sees what
// would have been opened.
#pragma once

#include <QString>
#include <QUrl>

namespace ui {

class DesktopLinks {
 public:
  virtual ~DesktopLinks() = default;
  // False when the desktop has nothing that opens it.
  virtual bool openUrl(const QUrl& url) = 0;
  // A folder (native path) in the desktop's file browser.
  virtual bool openFolder(const QString& folder) = 0;
};

// The desktop's own browser and file browser (QDesktopServices; for folders
// on Windows the shell's "explore", platform/FileBrowser.h), never a
// command line.
class SystemDesktopLinks : public DesktopLinks {
 public:
  bool openUrl(const QUrl& url) override;
  bool openFolder(const QString& folder) override;
};

}  // namespace ui
