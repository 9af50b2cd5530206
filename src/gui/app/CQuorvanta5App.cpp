/*
 * Turns the command line into a shown main window. parse fills a DesktopOptions; initInstance then
 * takes the instance lock, loads the program context, puts what the options ask for into context_,
 * and makes the document before the window that refers to it. No audit runs here: other disks or
 * another Windows folder become a function in context_ that builds the scan sources when it is
 * called. Teardown goes the other way, window first and lock last.
 */
#include "gui/app/CQuorvanta5App.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <cstdlib>

#include "appcore/CQuorvanta5Doc.h"
#include "appcore/Startup.h"
#include "audit/DiskSources.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/Fonts.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"

namespace {

// A relative folder is resolved against the current directory at the time of the call, so a later
// change of directory does not move it. "." and ".." are folded as text.
QString absoluteFolder(const QString& dir) {
  QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  return path;
}

}  // namespace

const char* DesktopOptions::usage() {
  return "usage: quorvanta [--home DIR] [--root [X:=]DIR]... [--windows-dir DIR]\n"
         "                 [--pc-name T] [--user-name T] [--cpu-name T] [--os-name T]\n"
         "                 [--manage-no T] [FILE]\n"
         "\n"
         "The desktop program. FILE (.ipt, .tls or .rst) is opened as File > Open does.\n"
         "  --home DIR         the program folder (default: QUORVANTA_HOME, else the\n"
         "                     program's own folder)\n"
         "  --root DIR         the audit walks DIR instead of the fixed drives (repeatable):\n"
         "                     a disk of another PC; its own registry gives the names\n"
         "  --root C:=DIR      the same, DIR being drive C: of that PC (paths written as\n"
         "                     that PC writes them)\n"
         "  --windows-dir DIR  the folder that plays the Windows directory in the audit\n"
         "  --pc-name, --user-name, --cpu-name, --os-name, --manage-no TEXT\n"
         "                     the audited machine's names for the user-information\n"
         "                     dialog (editable there); they win over the disk's\n";
}

// `arguments` must not hold the program's own name, since the loop starts at 0 and would take it
// for the file. `options` is reset first and filled as the loop goes, so after a false return it
// may be half filled.
bool DesktopOptions::parse(const QStringList& arguments, DesktopOptions& options, QString& error) {
  options = DesktopOptions();
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    QString arg = arguments[i];
    QString value;
    bool hasValue = false;
    // Only the first "=" splits, so "--root=C:=/mnt/disk" gives the option "--root" and the value
    // "C:=/mnt/disk".
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QStringLiteral("--")) && eq > 0) {
      value = arg.mid(eq + 1);
      arg = arg.left(eq);
      hasValue = true;
    }
    // Takes the value after "=" if there was one, even an empty one; otherwise uses up the next
    // argument by moving i past it.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= arguments.size()) {
        error = arg + QStringLiteral(" needs a value");
        return false;
      }
      value = arguments[++i];
      return true;
    };
    // Parsing goes on after the help option, so a wrong argument behind it still makes parse
    // return false.
    if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
      options.help = true;
    } else if (arg == QStringLiteral("--home")) {
      if (!takeValue()) return false;
      options.home = value;
    } else if (arg == QStringLiteral("--root") || arg == QStringLiteral("--windows-dir")) {
      if (!takeValue()) return false;
      // "C:=DIR": drive C: of the audited PC.
      QString letter;
      // "c:=/mnt/disk" becomes the letter "C:=" and the folder "/mnt/disk". The limit of 128 is
      // needed because isLetter also accepts letters outside ASCII, such as Hangul.
      if (arg == QStringLiteral("--root") && value.size() >= 3 && value[0].isLetter() &&
          value[0].unicode() < 128 && value[1] == QLatin1Char(':') && value[2] == QLatin1Char('=')) {
        letter = value.left(3).toUpper();
        value = value.mid(3);
      }
      // The prefix has to be off by now, as "C:=/mnt/disk" as a whole is no folder on the disk.
      if (value.isEmpty() || !QFileInfo(value).isDir()) {
        error = value + QStringLiteral(": not a folder");
        return false;
      }
      if (arg == QStringLiteral("--root"))
        options.roots.push_back(letter + absoluteFolder(value));
      else
        options.windowsDir = absoluteFolder(value);
    } else if (arg == QStringLiteral("--pc-name") || arg == QStringLiteral("--user-name") ||
               arg == QStringLiteral("--cpu-name") || arg == QStringLiteral("--os-name") ||
               arg == QStringLiteral("--manage-no")) {
      if (!takeValue()) return false;
      // manageNo needs no test of its own: the branch lets in five names and the other four are
      // ruled out before it.
      QString& field = arg == QStringLiteral("--pc-name")     ? options.pcName
                       : arg == QStringLiteral("--user-name") ? options.userName
                       : arg == QStringLiteral("--cpu-name")  ? options.cpuName
                       : arg == QStringLiteral("--os-name")   ? options.osName
                                                              : options.manageNo;
      // A name given twice keeps the last value, whereas each --root adds a folder.
      field = value;
    } else if (arg.startsWith(QStringLiteral("-")) && arg.size() > 1) {
      error = QStringLiteral("unknown option ") + arg;
      return false;
    } else if (options.file.isEmpty()) {
      // The path is kept as typed and not checked here; initInstance hands it to openFile.
      options.file = arguments[i];
    } else {
      error = QStringLiteral("only one file can be opened");
      return false;
    }
  }
  return true;
}

void applyProgramFont(QApplication& app) {
  QFont font = app.font();
  // With no Korean family found the application's own family stays and only the size changes.
  const QString family = ui::koreanFamily();
  if (!family.isEmpty()) font.setFamily(family);
  font.setPointSize(9);
  app.setFont(font);
}

// The three interfaces are kept as pointers and not owned, so they must outlive this object.
// context_ also points at the member program_, which is why initInstance assigns into program_ and
// why a copy of this object would refer to the wrong one.
CQuorvanta5App::CQuorvanta5App(ui::Prompter& prompter, ui::FileChooser& files, ui::DesktopLinks& desktop) {
  context_.prompter = &prompter;
  context_.files = &files;
  context_.desktop = &desktop;
  context_.program = &program_;
}

// The remaining members go after this body in reverse order of declaration, so lock_ is released
// last, when the window and the document are gone.
CQuorvanta5App::~CQuorvanta5App() {
  // The window goes before the document it shows.
  frame_.reset();
  document_.reset();
}

// After a false return document() and mainFrame() are still null, because both are made only at
// the end.
bool CQuorvanta5App::initInstance(const DesktopOptions& options) {
  // Comes before any settings are loaded or the log is opened, so a second instance stops without
  // touching them. The member holds the lock for as long as this object lives.
  lock_ = Startup::takeInstanceLock();
  if (!lock_) {
    context_.prompter->inform(nullptr, ui::u8(msg::kAlreadyRunning));
    return false;
  }
  // Without the cp949 converter every Korean text of the data would become
  // "?": nothing is done.
  if (!codepage::available()) {
    context_.prompter->inform(nullptr, ui::u8(msg::kNoCodec));
    return false;
  }
  // The first non-empty one counts: --home, QUORVANTA_HOME, the executable's folder. A variable
  // set to nothing counts as not set.
  std::string folder = ui::pathFromQ(options.home);
  if (folder.empty()) {
    const char* env = std::getenv("QUORVANTA_HOME");
    if (env != nullptr && *env != '\0') folder = env;
  }
  if (folder.empty()) folder = ProgramContext::executableFolder();
  program_ = ProgramContext::load(folder);
  Startup::openLogAndOutput(program_, lock_.get());
  context_.bannerUrls[0] = QString::fromStdString(program_.bannerUrl1);
  context_.bannerUrls[1] = QString::fromStdString(program_.bannerUrl2);

  // The folders alone, without a drive letter of the audited PC ("C:=").
  for (const QString& root : options.roots)
    context_.auditRoots << (root.size() >= 3 && root[1] == QLatin1Char(':') && root[2] == QLatin1Char('=')
                                ? root.mid(3)
                                : root);
  // With neither option given, scanSources and sourcesNote stay as they were.
  if (!options.roots.isEmpty() || !options.windowsDir.isEmpty()) {
    std::vector<std::string> roots;
    for (const QString& root : options.roots) roots.push_back(ui::pathFromQ(root));
    const std::string windowsDir = ui::pathFromQ(options.windowsDir);
    // The function holds copies because it may be called after `options`, a reference to the
    // caller's object, is gone.
    context_.scanSources = [roots, windowsDir] {
      // A disk of another PC: this PC's registry is not read; the disk's
      // own is, where it holds a Windows installation.
      if (!roots.empty()) {
        std::vector<AuditRoot> folders;
        for (const std::string& value : roots) {
          AuditRoot root;
          std::string error;
          // Each value is parsed against the folders accepted so far; one that is refused is left
          // out and the rest are kept.
          if (parseAuditRoot(value, folders, root, error)) folders.push_back(root);
        }
        return scanSourcesForRoots(folders, windowsDir);
      }
      // With --windows-dir alone the audit keeps this system's sources and only the Windows folder
      // is replaced.
      ScanSources sources = ScanSources::system();
      if (!windowsDir.empty()) sources.windowsDir = windowsDir;
      return sources;
    };
    QStringList note;
    if (!options.roots.isEmpty())
      note << QStringLiteral("점검 대상 폴더: ") +
                  QDir::toNativeSeparators(options.roots.join(QStringLiteral(", ")));
    if (!options.windowsDir.isEmpty())
      note << QStringLiteral("Windows 폴더: ") + QDir::toNativeSeparators(options.windowsDir);
    // On Windows, the root "C:=D:/old" with the Windows folder "D:/old/Windows" reads "점검 대상 폴더:
    // C:=D:\old  |  Windows 폴더: D:\old\Windows".
    context_.sourcesNote = note.join(QStringLiteral("  |  "));
  }

  // The audited machine's names typed on the command line win over what the
  // disk tells; with them or with other roots the names are the auditor's to
  // correct in the user-information dialog.
  context_.typedMachine = {ui::fromQ(options.pcName), ui::fromQ(options.userName), ui::fromQ(options.cpuName),
                           ui::fromQ(options.osName), ui::fromQ(options.manageNo)};
  // --windows-dir alone does not make the names editable.
  context_.namesEditable = !options.roots.isEmpty() || !options.pcName.isEmpty() ||
                           !options.userName.isEmpty() || !options.cpuName.isEmpty() ||
                           !options.osName.isEmpty() || !options.manageNo.isEmpty();

  document_ = std::make_unique<CQuorvanta5Doc>(program_);
  frame_ = std::make_unique<CMainFrame>(context_, *document_);
  frame_->show();
  // Opened once the window is shown; whatever comes of it, the start-up counts as done and true is
  // returned.
  if (!options.file.isEmpty()) frame_->openFile(options.file);
  return true;
}
