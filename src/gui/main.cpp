// quorvanta: the desktop program.
#include <QApplication>
#include <cstdio>

#include "gui/app/CMainFrame.h"
#include "gui/app/CQuorvanta5App.h"
#include "gui/app/DesktopLinks.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Pictures.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtTranslations.h"
#include "gui/report/CReportPrintDlg.h"

int main(int argc, char** argv) {
  // Has to come before the QApplication: Qt reads the shared OpenGL attribute, which this call can
  // set, when the application object is built.
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvanta4"));
  ui::loadPictures();
  DesktopOptions options;
  QString error;
  // mid(1) drops the program's own name. A bad option puts the reason and the usage on stderr and
  // ends with 2; help goes to stdout and ends with 0.
  if (!DesktopOptions::parse(QApplication::arguments().mid(1), options, error)) {
    std::fprintf(stderr, "quorvanta: %s\n\n%s", error.toLocal8Bit().constData(), DesktopOptions::usage());
    return 2;
  }
  if (options.help) {
    std::fputs(DesktopOptions::usage(), stdout);
    return 0;
  }
  applyProgramFont(app);
  if (ui::installQtTranslations(app).isEmpty())
    std::fprintf(stderr,
                 "quorvanta: qtbase_ko.qm not found beside the program or in Qt's translations; "
                 "the standard dialogs stay in English\n");
  ui::MessageBoxPrompter prompter;
  ui::DialogFileChooser files;
  ui::SystemDesktopLinks desktop;
  // The three helpers are declared before the program, so they are destroyed after it.
  CQuorvanta5App program(prompter, files, desktop);
  if (!program.initInstance(options)) return 1;
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/quorvanta.png")));
  return app.exec();
}
