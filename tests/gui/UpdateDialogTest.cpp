// The update dialog against a web server on the loopback address (the update
// tests' server, stopped when the test ends however it ends): Ctrl+U opens the
// dialog when the server has newer lists, "시 작" runs the worker, the step
// bar, the status line and the report follow its reports, "종 료" and Esc do
// nothing while it runs, and the lists it loaded are in the document once it
// has ended. A server that goes away mid-download fails every stage and
// leaves the lists in use alone.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "UpdateFixture.h"
#include "UpdateServer.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/Logger.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/PackageFile.h"
#include "gui/app/QtText.h"
#include "gui/update/CUpdateDialog.h"
#include "platform/ThreadFaults.h"

using guitest::Desktop;
using testing_support::checklistRow;
using testing_support::checklistSource;
using testing_support::filterSource;
using testing_support::packageRow;
using testing_support::packageSource;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::UpdateServer;
using testing_support::writeFile;

namespace {

QString localVersion(MasterList* list) { return list ? ui::toQ(list->version()) : QString(); }

// A program folder whose UpdateURL names the loopback server, and the
// server's folder of lists.
struct UpdateScene {
  UpdateScene() {
    keyfile = www.path() + "/file/keyfile";
    std::filesystem::create_directories(keyfile);
    server = std::make_unique<UpdateServer>(www.path());
  }
  // Writes the three lists with these versions (UTF-8 sources) and
  // publishes them into the served folder.
  bool publish(const std::string& checklist, const std::string& package, const std::string& filter) {
    writeFile(sources.file("checklist.txt"),
              checklistSource(checklist, {checklistRow("2001"), checklistRow("2002"), checklistRow("2003")}));
    writeFile(sources.file("package.txt"), packageSource(package, {packageRow("1901"), packageRow("1902")}));
    writeFile(sources.file("filter.txt"), filterSource(filter));
    auto r =
        runCli({"lists", "publish", sources.path(), "-o", keyfile, "--from-utf8", "--home", d.folder.path()});
    if (r.exitCode != 0) qWarning("lists publish: %s", r.err.c_str());
    return r.exitCode == 0;
  }
  bool start() {
    if (!server->running()) return false;
    writeFile(d.folder.file("InsSetting.ini"),
              "[Setting]\r\nUpdateURL=" + server->url("file/keyfile/") + "\r\n");
    return d.start();
  }
  CQuorvanta5Doc& doc() { return *d.app->document(); }

  TempDir www;
  TempDir sources;
  std::string keyfile;
  std::unique_ptr<UpdateServer> server;
  Desktop d;
};

// What the dialog showed, read while it was open.
struct Seen {
  bool opened = false;
  QString title, status, statusAtEnd, barNameAtEnd, report;
  int value = -1, maximum = -1, valueAtEnd = -1;
  bool startDefault = false, startEnabledAtEnd = true, closeEnabledWhileRunning = true;
  bool stayedOpenWhileRunning = false, closeEnabledAtEnd = false, finished = false, succeeded = true;
  bool closedByButton = false;
  int jobChecklist = -1, jobPackage = -1, jobFilter = -1;
};

void readOpening(CUpdateDialog* dialog, Seen& seen) {
  seen.opened = true;
  seen.title = dialog->windowTitle();
  seen.status = dialog->statusLabel()->text();
  seen.value = dialog->progressBar()->value();
  seen.maximum = dialog->progressBar()->maximum();
  seen.startDefault = dialog->startButton()->isDefault();
  seen.jobChecklist = dialog->job().updateChecklist;
  seen.jobPackage = dialog->job().updatePackage;
  seen.jobFilter = dialog->job().updateFilter;
}

// Waits for the worker's end and reads the dialog then.
void readEnd(CUpdateDialog* dialog, QSignalSpy& done, Seen& seen) {
  if (done.count() == 0) done.wait(30000);
  seen.finished = done.count() == 1;
  if (seen.finished) seen.succeeded = done.first().at(0).toBool();
  seen.statusAtEnd = dialog->statusLabel()->text();
  seen.barNameAtEnd = dialog->progressBar()->accessibleName();
  seen.valueAtEnd = dialog->progressBar()->value();
  seen.report = dialog->report()->toPlainText();
  seen.startEnabledAtEnd = dialog->startButton()->isEnabled();
  seen.closeEnabledAtEnd = dialog->closeButton()->isEnabled();
}

}  // namespace

class UpdateDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  void updateInstallsTheNewListsIntoTheDocument() {
    UpdateScene s;
    QVERIFY(s.start());
    const QString oldChecklist = localVersion(s.doc().checklist());
    const QString oldPackage = localVersion(s.doc().package());
    QVERIFY(!oldChecklist.isEmpty() && !oldPackage.isEmpty());
    // Each server version sorts after the local one as text.
    const std::string checklist = ui::fromQ(oldChecklist) + "9";
    const std::string package = ui::fromQ(oldPackage) + "9";
    QVERIFY(s.publish(checklist, package, "2"));

    Seen seen;
    guitest::onNextModal<CUpdateDialog>([&seen](CUpdateDialog* dialog) {
      readOpening(dialog, seen);
      QSignalSpy done(dialog, &CUpdateDialog::updateFinished);
      QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
      readEnd(dialog, done, seen);
      // A second start does nothing: one update per dialog.
      dialog->onStart();
      QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
      seen.closedByButton = !dialog->isVisible();
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    s.d.frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.d.frame()));
    QTest::keyClick(&s.d.frame(), Qt::Key_U, Qt::ControlModifier);

    QVERIFY(seen.opened);
    QCOMPARE(seen.title, QStringLiteral("Update"));
    QCOMPARE(seen.status, QStringLiteral("최신 파일을 다운로드 합니다."));
    QCOMPARE(seen.value, 0);
    QCOMPARE(seen.maximum, 4);
    QVERIFY(seen.startDefault);
    QCOMPARE(seen.jobChecklist, 1);
    QCOMPARE(seen.jobPackage, 1);
    QCOMPARE(seen.jobFilter, 1);
    QVERIFY(seen.finished);
    QVERIFY(seen.succeeded);
    QCOMPARE(seen.valueAtEnd, 4);
    QCOMPARE(seen.statusAtEnd, QStringLiteral("업데이트를 완료했습니다...."));
    QCOMPARE(seen.barNameAtEnd, seen.statusAtEnd);  // the step bar is announced with its stage
    QVERIFY(!seen.startEnabledAtEnd);
    QVERIFY(seen.closeEnabledAtEnd);
    QVERIFY(seen.closedByButton);
    // Only the checklist row above the last local one is new.
    const QString report = seen.report;
    QVERIFY2(report.contains(
                 QStringLiteral("=== 체크리스트 버젼 : %1 ===").arg(QString::fromStdString(checklist))),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("메이커 제품2003 1")));
    QVERIFY(!report.contains(QStringLiteral("제품2002")));
    QVERIFY(
        report.contains(QStringLiteral("=== PACKAGE 버젼 : %1 ===").arg(QString::fromStdString(package))));
    QVERIFY(report.contains(QStringLiteral("=== FILTER 버젼 : 2 ===")));
    QVERIFY(!report.contains(QStringLiteral("갱신실패")));

    // The document holds the new lists; the previous files are the backups.
    QCOMPARE(localVersion(s.doc().checklist()), QString::fromStdString(checklist));
    QCOMPARE(localVersion(s.doc().package()), QString::fromStdString(package));
    QCOMPARE(localVersion(s.doc().filter()), QStringLiteral("2"));
    QVERIFY(std::filesystem::exists(s.d.folder.file("checklist.bak")));
    QVERIFY(std::filesystem::exists(s.d.folder.file("filter.bak")));
    QVERIFY(s.doc().checklist()->table("#CHECKLIST")->rowCount() == 3);

    // Nothing newer now: said, and no dialog.
    s.d.prompter.messages.clear();
    bool reopened = false;
    guitest::onNextModal<CUpdateDialog>(
        [&reopened](CUpdateDialog* dialog) {
          reopened = true;
          dialog->done(QDialog::Rejected);
        },
        500);
    s.d.frame().command(32773)->trigger();
    QTest::qWait(600);
    QVERIFY(!reopened);
    QCOMPARE(s.d.prompter.messages, QStringList{QStringLiteral("업데이트 할 파일이 없습니다.")});
  }

  void aWorkerThatCannotStartIsSaidAndLogged() {
    UpdateScene s;
    QVERIFY(s.start());
    QVERIFY(s.publish(ui::fromQ(localVersion(s.doc().checklist())) + "9",
                      ui::fromQ(localVersion(s.doc().package())) + "9", "2"));
    LogCapture log;
    platform::injectThreadFault();
    bool stayedOpen = false;
    guitest::onNextModal<CUpdateDialog>([&stayedOpen](CUpdateDialog* dialog) {
      dialog->startButton()->click();
      stayedOpen = dialog->isVisible() && !dialog->running();
      dialog->closeButton()->click();
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    s.d.frame().command(32773)->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(s.d.prompter.messages.last(),
             QStringLiteral("체크리스트를 갱신 할 수 없습니다.\n프로그램 종료 후 다시 시도해 주십시요."));
    const auto lines = log.lines();
    QVERIFY(std::find(lines.begin(), lines.end(), "CHECKLIST UPDATE : THREAD NULL") != lines.end());
    QVERIFY(!platform::threadStartRefused());  // the one refusal was used
  }

  // "ver.dat" downloads on a worker: the window keeps painting (its timers
  // run) while a slow server sends it, and the answer comes all the same.
  void theWindowKeepsPaintingWhileVerDatDownloads() {
    UpdateScene s;
    QVERIFY(s.start());
    const std::string checklist = ui::fromQ(localVersion(s.doc().checklist()));
    const std::string package = ui::fromQ(localVersion(s.doc().package()));
    const std::string filter = ui::fromQ(localVersion(s.doc().filter()));
    QVERIFY(s.publish(checklist, package, filter));
    // 100 bytes at once, then one a second: about two seconds.
    std::string ver = readFile(s.keyfile + "/ver.dat");
    ver.resize(102, ' ');
    writeFile(s.keyfile + "/ver.dat", ver);
    writeFile(s.keyfile + "/ver.dat.slow", "");
    bool inside = false;
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ticks += inside ? 1 : 0; });
    timer.start(100);
    inside = true;
    s.d.frame().command(32773)->trigger();
    inside = false;
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(s.d.prompter.messages, QStringList{QStringLiteral("업데이트 할 파일이 없습니다.")});
  }

  void closeWaitsForTheWorkerAndAServerThatGoesFailsEveryStage() {
    UpdateScene s;
    QVERIFY(s.start());
    const QString oldChecklist = localVersion(s.doc().checklist());
    const QString oldPackage = localVersion(s.doc().package());
    QVERIFY(s.publish(ui::fromQ(oldChecklist) + "9", ui::fromQ(oldPackage) + "9", "2"));
    // The checklist comes at a trickle: the worker is held in its first stage.
    writeFile(s.keyfile + "/checklist.dat.slow", "");
    LogCapture log;

    Seen seen;
    guitest::onNextModal<CUpdateDialog>([&seen, &s](CUpdateDialog* dialog) {
      readOpening(dialog, seen);
      QSignalSpy done(dialog, &CUpdateDialog::updateFinished);
      dialog->startButton()->click();
      QTest::qWait(300);
      seen.closeEnabledWhileRunning = dialog->closeButton()->isEnabled();
      QTest::keyClick(dialog, Qt::Key_Escape);
      dialog->reject();
      dialog->close();
      seen.stayedOpenWhileRunning = dialog->isVisible() && dialog->running() && done.count() == 0;
      // The server goes away mid-download.
      s.server.reset();
      readEnd(dialog, done, seen);
      dialog->closeButton()->click();
      if (dialog->isVisible()) {
        // Still running after the wait: let it end rather than leave a window.
        if (done.count() == 0) done.wait(60000);
        dialog->done(QDialog::Rejected);
      }
    });
    s.d.frame().command(32773)->trigger();

    QVERIFY(seen.opened);
    QVERIFY(!seen.closeEnabledWhileRunning);
    QVERIFY(seen.stayedOpenWhileRunning);
    QVERIFY(seen.finished);
    QVERIFY(!seen.succeeded);
    QCOMPARE(seen.valueAtEnd, 4);
    QVERIFY(seen.closeEnabledAtEnd);
    QVERIFY2(seen.report.contains(QStringLiteral("========= 체크리스트 갱신실패 =========")),
             qPrintable(seen.report));
    QVERIFY(seen.report.contains(QStringLiteral("========= PACKAGE 갱신실패 =========")));
    QVERIFY(seen.report.contains(QStringLiteral("========= FILTER 갱신실패 =========")));
    const auto lines = log.lines();
    QVERIFY(std::find(lines.begin(), lines.end(), "CHECKLIST DOWNLOAD FAIL") != lines.end());
    QVERIFY(std::find(lines.begin(), lines.end(), "FILTER DOWNLOAD FAIL") != lines.end());
    // The lists in use are untouched.
    QCOMPARE(localVersion(s.doc().checklist()), oldChecklist);
    QCOMPARE(localVersion(s.doc().package()), oldPackage);
    QVERIFY(!std::filesystem::exists(s.d.folder.file("checklist.bak")));
  }
};

QTEST_MAIN(UpdateDialogTest)

#include "UpdateDialogTest.moc"
