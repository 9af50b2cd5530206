// Start-up of the desktop program: one instance, the log's start and end
// lines, the CheckOut folder, the command line.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QtTest>

#include "GuiTestSupport.h"
#include "appcore/Startup.h"
#include "audit/DiskPaths.h"
#include "core/Logger.h"
#include "gui/app/QtTranslations.h"
#include "gui/audit/AuditListModel.h"
#include "gui/audit/CSearchView.h"

using guitest::Desktop;
using testing_support::exists;
using testing_support::readFile;

// Checks what a started program leaves visible: its instance lock, main window, log file, scan
// sources and dialog texts. Most tests build their own Desktop, start it with or without
// arguments, and then read its frame, prompter and window context; the option errors go straight
// to DesktopOptions::parse instead. The instance lock and the logger are shared by the whole
// process, so a Desktop has to be gone before the next one can start. Qt Test runs the slots in
// the order they are declared, which is what keeps the translator test at the end.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once ahead of the tests, so the runtime folder is set before the first
  // instance lock is taken.
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  void secondInstanceIsRefusedWithoutLogging() {
    // The test itself holds the lock in place of a running program. Declared before the Desktop,
    // it is released only after that one is destroyed.
    platform::InstanceLock first(Startup::kInstanceLockName);
    QVERIFY(first.acquired());
    Desktop second;
    QVERIFY(!second.start());
    QCOMPARE(second.prompter.messages, QStringList{QStringLiteral("이미 실행되고 있습니다.")});
    QVERIFY(second.app->mainFrame() == nullptr);
    // Log files go below CheckOut, so a missing folder also shows that the refused start wrote no
    // log there.
    QVERIFY(!exists(second.folder.file("CheckOut")));
  }

  void runLeavesStartAndEndLinesAndMakesCheckOut() {
    std::string logPath;
    {
      Desktop desktop;
      QVERIFY(desktop.start());
      QVERIFY(exists(desktop.folder.file("CheckOut")));
      QCOMPARE(desktop.frame().windowTitle(), QStringLiteral("Quorvanta4"));
      QCOMPARE(desktop.frame().activeView(), int(CMainFrame::kAuditView));
      // The path is kept while the program runs, because the same file is read again after stop().
      logPath = Logger::instance().path();
      QVERIFY(guitest::slashed(logPath).startsWith(guitest::slashed(desktop.folder.file("CheckOut/LOGS/"))));
      const std::string log = readFile(logPath);
      QVERIFY(log.find(" - <<<<<  START Quorvanta4  >>>>>\r\n") != std::string::npos);
      QVERIFY(log.find(" - TYPE : 1\r\n") != std::string::npos);
      // This searches the whole log, so any line containing these capitals before the stop would
      // fail the test.
      QVERIFY(log.find("END") == std::string::npos);
      // Stopped by hand rather than by the destructor, so the end lines can be read while the
      // Desktop and its folder still exist.
      desktop.stop();
      const std::string ended = readFile(logPath);
      QVERIFY(ended.find(" - <<<<<  END Quorvanta4 >>>>>\r\n") != std::string::npos);
      QVERIFY(ended.find(" - ===============================\r\n\r\n") != std::string::npos);
    }
  }

  void secondStartAfterTheFirstEndedIsAllowed() {
    {
      // There is no stop() here: leaving the block must be enough to free the instance lock.
      Desktop first;
      QVERIFY(first.start());
    }
    Desktop second;
    QVERIFY(second.start());
    QVERIFY(second.prompter.messages.isEmpty());
  }

  void fileOnTheCommandLineIsOpened() {
    Desktop desktop;
    // The audit file is made before the start, in the same program folder. Group HQ and name PC01
    // give HQ_PC01.ipt, the name expected in the title.
    const std::string audit = guitest::auditWithCli(desktop.folder, "HQ", "PC01");
    QVERIFY(!audit.empty());
    QVERIFY(desktop.start({QString::fromStdString(audit)}));
    QCOMPARE(desktop.frame().windowTitle(), QStringLiteral("HQ_PC01.ipt - Quorvanta4"));
    QCOMPARE(desktop.frame().searchView()->model()->rowCount(), 3);
  }

  void rootsAreWalkedAndNamedInTheStatusBar() {
    Desktop desktop;
    const QString root = QString::fromStdString(desktop.folder.root());
    QVERIFY(desktop.start({QStringLiteral("--root"), root}));
    // The label is found by its object name, so renaming it in the status bar makes this null.
    auto* note = desktop.frame().statusBar()->findChild<QLabel*>(QStringLiteral("sourcesNote"));
    QVERIFY(note != nullptr);
    QVERIFY2(note->text().contains(QDir::toNativeSeparators(root)), qPrintable(note->text()));
    const ScanSources sources = desktop.app->windowContext().scanSources();
    QCOMPARE(sources.drives.size(), size_t(1));
    // Both sides are brought to the same slashes, so the platform's separator doesn't matter.
    QCOMPARE(guitest::slashed(sources.drives[0].root), guitest::slashed(root));
  }

  // "C:=DIR" names the drive the folder is on its own PC; the folder is
  // walked as before.
  void aRootWithItsDriveLetterIsWalkedAsThatDrive() {
    Desktop desktop;
    const QString root = QString::fromStdString(desktop.folder.root());
    // The letter is given in lower case on purpose; the path on the PC is expected with a capital.
    QVERIFY(desktop.start({QStringLiteral("--root"), QStringLiteral("d:=") + root,
                           QStringLiteral("--pc-name"), QStringLiteral("PC-07")}));
    const ScanSources sources = desktop.app->windowContext().scanSources();
    QCOMPARE(sources.drives.size(), size_t(1));
    QCOMPARE(guitest::slashed(sources.drives[0].root), guitest::slashed(root));
    QVERIFY(sources.disk != nullptr);
    QCOMPARE(QString::fromStdString(sources.disk->pcPath(desktop.folder.root() + "/Rocket")),
             QStringLiteral("D:\\Rocket"));
    QCOMPARE(desktop.app->windowContext().typedMachine.pcName, std::string("PC-07"));
    QVERIFY(desktop.app->windowContext().namesEditable);
  }

  // Qt Test pairs this with commandLineErrors by the _data suffix and runs that test once for each
  // row. The column names and types must match its QFETCH lines.
  void commandLineErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("root that is no folder")
        << QStringList{"--root", "/no/such/folder"} << QStringLiteral("/no/such/folder: not a folder");
    QTest::newRow("root without value") << QStringList{"--root"} << QStringLiteral("--root needs a value");
    // The drive prefix is cut off before the folder is checked, so the message names only
    // /no/such/folder.
    QTest::newRow("drive of no folder")
        << QStringList{"--root", "C:=/no/such/folder"} << QStringLiteral("/no/such/folder: not a folder");
    QTest::newRow("name without value")
        << QStringList{"--pc-name"} << QStringLiteral("--pc-name needs a value");
    QTest::newRow("unknown option") << QStringList{"--fast"} << QStringLiteral("unknown option --fast");
    QTest::newRow("two files") << QStringList{"a.ipt", "b.ipt"}
                               << QStringLiteral("only one file can be opened");
  }

  void commandLineErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    DesktopOptions options;
    QString got;
    QVERIFY(!DesktopOptions::parse(arguments, options, got));
    QCOMPARE(got, error);
  }

  // Last: the translator stays installed for the rest of the program.
  void standardDialogsSpeakKorean() {
    // Returns the path of the loaded file; when it is empty, the failure message lists the folders
    // searched.
    const QString loaded = ui::installQtTranslations(*qApp);
    QVERIFY2(!loaded.isEmpty(), qPrintable(ui::qtTranslationFolders().join(QStringLiteral(", "))));
    QVERIFY(loaded.endsWith(QStringLiteral("qtbase_ko.qm")));

    // A save dialog as the program's own (not the system's) shows it.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // A native dialog has no Qt child widgets, so there would be no button box or labels to read
    // below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QStringList texts;
    for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << b->text();
    for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
    dialog.close();
    // The & marks the shortcut letter and is part of what text() returns, so it has to be in the
    // expected strings.
    for (const char* korean : {"저장(&S)", "취소", "다음에서 찾기:", "파일 이름(&N):"})
      QVERIFY2(texts.contains(QString::fromUtf8(korean)), qPrintable(texts.join(QStringLiteral(" | "))));

    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvanta4"), QStringLiteral("x"),
                    QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("확인"));
    QPrinter printer;
    QPrintDialog print(&printer);
    QCOMPARE(print.windowTitle(), QStringLiteral("인쇄"));
  }
};

// Creates the QApplication that qApp refers to. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
