// Helpers of the desktop program's tests: message boxes, file dialogs and the
// desktop answered without a window, a program folder with master lists and
// a small tree to audit, a file system whose walk waits at a gate, and
// driving the next modal dialog.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "audit/CSearchThread.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CQuorvanta5App.h"
#include "gui/app/DesktopLinks.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "platform/FileFinder.h"
#include "platform/RegisteredApps.h"

namespace guitest {

// Records every message box; questions get `answer`.
class RecordingPrompter : public ui::Prompter {
 public:
  void inform(QWidget*, const QString& text) override { messages << text; }
  bool ask(QWidget*, const QString& text) override {
    messages << text;
    return answer;
  }
  QStringList messages;
  bool answer = true;
};

// Answers the file dialogs from a queue ("" = cancelled when empty).
class ScriptedFileChooser : public ui::FileChooser {
 public:
  QString openFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override {
    lastCaption = caption;
    lastFolder = folder;
    lastFilter = filter;
    return next();
  }
  QString saveFile(QWidget*, const QString& caption, const QString& folder, const QString& proposed,
                   const QString& filter, const QString& suffix) override {
    lastCaption = caption;
    lastFolder = folder;
    lastFilter = filter;
    lastProposed = proposed;
    lastSuffix = suffix;
    return next();
  }
  QStringList answers;
  QString lastCaption, lastFolder, lastFilter, lastProposed, lastSuffix;

 private:
  QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

class RecordingDesktop : public ui::DesktopLinks {
 public:
  bool openUrl(const QUrl& url) override {
    urls << url.toString();
    return true;
  }
  bool openFolder(const QString& folder) override {
    folders << folder;
    return true;
  }
  QStringList urls;
  QStringList folders;
};

// No registered applications.
class NoRegisteredApps : public platform::RegisteredApps {
 public:
  bool open() override { return false; }
  bool entryName(int, std::string&) override { return false; }
  bool entryPath(const std::string&, std::string&) override { return false; }
  void close() override {}
};

// The local file system, but the folder listings after the first (by
// default; the first is the progress dialog's count of the root's entries)
// wait until open() is called, so that a test can act while the scan runs.
class GatedFileSystem : public platform::FileSystem {
 public:
  // `freeListings`: how many listings pass before the gate.
  explicit GatedFileSystem(int freeListings = 1) : free_(freeListings) {}
  std::unique_ptr<platform::FileFinder> openFolder(const std::string& folder) override;
  bool findFile(const std::string& path, platform::FoundFile& found) override;
  void open();
  bool waiting() const;

 private:
  class Finder;
  // Counts a listing; waits at the gate when the free ones are used up.
  void pass();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  bool waiting_ = false;
  int listings_ = 0;
  int free_;
};

// A program folder with a checklist that knows two products, an empty
// filter, and a tree "drive" holding the two products' program files and a
// file that is no program.
class ProgramFolder {
 public:
  ProgramFolder();
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string root() const { return dir_.file("drive"); }
  // Sources that walk root() only, with no registered applications.
  ScanSources sources(platform::FileSystem* fileSystem = nullptr);
  // Writes a program file with the four identity strings at `path`.
  static void writeProgram(const std::string& path, const std::string& company, const std::string& product,
                           const std::string& version, const std::string& original);

 private:
  testing_support::TempDir dir_;
  NoRegisteredApps apps_;
};

// The desktop program started on a ProgramFolder with recording seams; the
// audit walks the folder's tree. The window goes with the object.
class Desktop {
 public:
  Desktop();
  ~Desktop();
  // initInstance with --home and `arguments`.
  bool start(const QStringList& arguments = {});
  CMainFrame& frame() { return *app->mainFrame(); }
  // Ends the program: the window and the document go, the log's end lines
  // are written.
  void stop() { app.reset(); }

  ProgramFolder folder;
  RecordingPrompter prompter;
  ScriptedFileChooser files;
  RecordingDesktop desktop;
  std::unique_ptr<CQuorvanta5App> app;
};

// An audit file made by the command line's audit of `folder`'s tree, saved as
// CheckOut/IPT/<group>_<name>.ipt; returns its path ("" on failure).
std::string auditWithCli(const ProgramFolder& folder, const std::string& group, const std::string& name);

// Runs `action` on the next modal dialog of type T, once it is shown (polled
// from the event loop); fails the wait after `timeoutMs`.
template <typename T>
void onNextModal(std::function<void(T*)> action, int timeoutMs = 10000) {
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, action, clock, timeoutMs] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      if (dialog->isVisible()) {
        timer->stop();
        timer->deleteLater();
        action(dialog);
        return;
      }
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(5);
}

// `path` with "/" between its names, as Qt writes them: for comparing a path
// that the program made with one that a test made, on Windows too (where
// either may use "\\").
inline QString slashed(const QString& path) { return QDir::fromNativeSeparators(path); }
inline QString slashed(const std::string& path) { return slashed(QString::fromStdString(path)); }

// Gives each test program its own runtime folder, so that the single-instance
// lock of one program does not meet another's.
void isolateRuntimeFolder();

}  // namespace guitest
