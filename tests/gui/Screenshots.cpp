// Writes the README's pictures of the desktop program: the main window with
// each view, the user-information dialog, the progress dialog in the middle
// of a scan and the settings dialog. Run under a display server (the script
// scripts/screenshots.sh runs it under xvfb-run):
//   quorvanta-screenshots OUT_DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <thread>

#include "GuiTestSupport.h"
#include "gui/app/CSettingsDialog.h"
#include "gui/audit/CSearchProgressDialog.h"
#include "gui/audit/CSearchView.h"
#include "gui/audit/CUserInfoDialog.h"

namespace {

QString outDir;
bool allWritten = true;

void save(QWidget* widget, const char* name) {
  QCoreApplication::processEvents();
  const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
  // The window with its frame where the display server draws one.
  QPixmap picture;
  QScreen* screen = widget->screen();
  const QRect frame = widget->frameGeometry();
  if (screen != nullptr && widget->windowHandle() != nullptr && frame != widget->geometry())
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (picture.isNull()) picture = widget->grab();
  if (!picture.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    allWritten = false;
    return;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

// A sample PC: program files of some of the shipped checklist's products.
void writeSampleTree(const guitest::ProgramFolder& folder) {
  QFile source(QStringLiteral(QUORVANTA_SOURCE_DIR "/lists/checklist.txt"));
  if (!source.open(QIODevice::ReadOnly)) return;
  const QStringList wanted{"1006", "1007", "1008", "1101", "1104", "1201", "1202", "1303", "1305", "1108"};
  QTextStream in(&source);
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split(QLatin1Char('\t'));
    if (cells.size() < 9 || !wanted.contains(cells[0])) continue;
    const std::string folderName = (cells[6] + QLatin1Char('/') + cells[7]).toStdString();
    guitest::ProgramFolder::writeProgram(
        folder.root() + "/Program Files/" + folderName + "/" + cells[5].toStdString(), cells[1].toStdString(),
        cells[2].toStdString(), (cells[3] + QStringLiteral(".0.4518")).toStdString(), cells[4].toStdString());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvanta-screenshots OUT_DIR\n");
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  guitest::isolateRuntimeFolder();
  applyProgramFont(app);

  guitest::Desktop d;
  // The shipped checklist and a PC with some of its products.
  QFile::remove(QString::fromStdString(d.folder.file("checklist.dat")));
  QFile::copy(QStringLiteral(QUORVANTA_BINARY_DIR "/bin/checklist.dat"),
              QString::fromStdString(d.folder.file("checklist.dat")));
  writeSampleTree(d.folder);
  if (!d.start()) return 1;
  guitest::GatedFileSystem gate(9);
  d.app->windowContext().scanSources = [&d, &gate] { return d.folder.sources(&gate); };
  CMainFrame& frame = d.frame();
  frame.resize(1000, 640);
  frame.move(40, 40);
  frame.show();
  QCoreApplication::processEvents();

  // The audit: the user-information dialog, then the progress dialog held in
  // the middle of the walk, then the filled list.
  guitest::onNextModal<CUserInfoDialog>([&](CUserInfoDialog* dialog) {
    dialog->groupNameEdit()->setText(QStringLiteral("감사팀"));
    dialog->assembledButton()->setChecked(true);
    dialog->resultNameEdit()->setText(QStringLiteral("PC01_20261223"));
    save(dialog, "user-info.png");
    guitest::onNextModal<CSearchProgressDialog>([&](CSearchProgressDialog* progress) {
      QElapsedTimer clock;
      clock.start();
      while (!gate.waiting() && clock.elapsed() < 5000) QCoreApplication::processEvents();
      clock.restart();
      while (clock.elapsed() < 200) QCoreApplication::processEvents();
      save(progress, "progress.png");
      gate.open();
    });
    dialog->confirm();
  });
  frame.searchView()->startButton()->click();
  save(&frame, "main-audit.png");

  frame.switchView(CMainFrame::kJoinView);
  save(&frame, "main-collect.png");
  frame.switchView(CMainFrame::kResultView);
  save(&frame, "main-result.png");
  frame.switchView(CMainFrame::kAuditView);

  guitest::onNextModal<CSettingsDialog>([](CSettingsDialog* dialog) {
    dialog->detailSearchBox()->setChecked(true);
    save(dialog, "settings.png");
    dialog->reject();
  });
  frame.onSettings();
  return allWritten ? 0 : 1;
}
