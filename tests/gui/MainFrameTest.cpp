// The main window: menu and accelerators, the tool panel's buttons and
// banner, view switching, Open of each kind, Export, settings, the about
// dialogs and online help.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "GuiTestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "gui/app/AboutDialogs.h"
#include "gui/app/CSettingsDialog.h"
#include "gui/app/CToolButton.h"
#include "gui/app/CToolPanel.h"
#include "gui/audit/AuditListModel.h"
#include "gui/audit/CSearchView.h"
#include "gui/collect/CJoinView.h"
#include "gui/collect/ProgramListModel.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/CResultView.h"
#include "gui/result/InstallListModel.h"
#include "gui/result/ResultGridModel.h"

using guitest::Desktop;
using testing_support::exists;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// "text|shortcut" of each item of a menu, "-" for a separator.
QStringList itemsOf(QMenu* menu) {
  // The third field is the action's object name, the same number the tests pass to command(). An
  // item without a shortcut leaves the middle field empty, which gives two bars in a row, as in
  // "종료(&X)||57665".
  QStringList items;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      items << QStringLiteral("-");
    else
      items << a->text() + QLatin1Char('|') + a->shortcut().toString() + QLatin1Char('|') + a->objectName();
  }
  return items;
}

// Reads the name through the accessibility interface, as assistive programs do. A widget without
// an interface gives an empty string, so the comparison fails instead of the test crashing.
QString accessibleName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// One PC's audit file in CheckOut/IPT, its totals (`tlsName` in the program
// folder) and their result, made by the command line; `rst` stays empty when
// one of them fails.
void makeAuditTotalsAndResult(Desktop& d, const char* tlsName, std::string& ipt, std::string& tls,
                              std::string& rst) {
  // Works before d.start(), since it needs only the folder. Callers test `rst` alone: `ipt` and
  // `tls` may already be filled in when a later step has failed.
  ipt = guitest::auditWithCli(d.folder, "HQ", "PC01");
  tls = d.folder.file(tlsName);
  rst.clear();
  // The empty check comes first, so collect does not run without an audit file to read.
  if (ipt.empty() ||
      testing_support::runCli({"collect", "--home", d.folder.path(), "-o", tls, ipt}).exitCode != 0)
    return;
  const std::string made = d.folder.file("result.rst");
  if (testing_support::runCli({"result", "--home", d.folder.path(), tls, "-o", made, "--check-dept", "IT",
                               "--checker", "Kim", "--confirm-dept", "IT", "--confirmer", "Lee"})
          .exitCode == 0)
    rst = made;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. The tests build a Desktop of
// their own, with its own temporary folder, so settings, files and recorded messages do not carry
// over from one test to the next.
class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before the other slots, so the runtime folder is in place when the first Desktop starts.
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  void menuHasItsItemsSeparatorsAndAccelerators() {
    Desktop d;
    QVERIFY(d.start());
    const QList<QAction*> menus = d.frame().menuBar()->actions();
    // Checked before the indexing below: a failed comparison leaves the function, so menus[3] is
    // not reached on a shorter list.
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->text(), QStringLiteral("파일(&F)"));
    QCOMPARE(itemsOf(menus[0]->menu()),
             (QStringList{"열기(&O)...|Ctrl+O|57601", "내보내기(&A)...||57604", "비교(&C)...||57650", "-",
                          "인쇄(&P)...|Ctrl+P|32775", "인쇄 설정(&R)...||57606", "-", "종료(&X)||57665"}));
    QCOMPARE(menus[1]->text(), QStringLiteral("보기(&V)"));
    QCOMPARE(itemsOf(menus[1]->menu()),
             (QStringList{"점검(&1)|Ctrl+1|101", "취합(&2)|Ctrl+2|102", "결과작성(&3)|Ctrl+3|103"}));
    QCOMPARE(menus[2]->text(), QStringLiteral("도구(&T)"));
    QCOMPARE(itemsOf(menus[2]->menu()),
             (QStringList{"업데이트(&U)...|Ctrl+U|32773", "-", "환경설정(&C)||32774"}));
    QCOMPARE(menus[3]->text(), QStringLiteral("도움말(&H)"));
    QCOMPARE(itemsOf(menus[3]->menu()),
             (QStringList{"Quorvanta4 정보(&A)...||57664", "Zelkora||32772", "-", "온라인도움말||32771"}));
  }

  void printSetupAndExitRun() {
    Desktop d;
    QVERIFY(d.start());
    d.frame().show();
    // 인쇄 설정: the page setup of the printer the print commands share
    // (Qt's own dialog; Windows shows its own, which a test cannot answer).
#ifndef _WIN32
    bool setUp = false;
    // Armed before the trigger, because the trigger returns only after the modal dialog has
    // closed. The action runs from the dialog's own event loop and must close it, or the test
    // would hang. The printer is compared by address: it has to be the frame's own object, not one
    // with equal settings.
    guitest::onNextModal<QPageSetupDialog>([&setUp, &d](QPageSetupDialog* dialog) {
      setUp = dialog->printer() == &d.frame().printer();
      dialog->reject();
    });
    d.frame().command(57606)->trigger();
    // Also catches a dialog that did not come: the timer gives up quietly after its timeout and
    // leaves the flag false.
    QVERIFY(setUp);
#endif
    QVERIFY(d.frame().isVisible());
    // 종료: the main window closes, which ends the program.
    d.frame().command(57665)->trigger();
    QVERIFY(!d.frame().isVisible());
  }

  void acceleratorsReachTheirCommands() {
    Desktop d;
    QVERIFY(d.start());
    d.frame().activateWindow();
    // Shortcuts are matched in the active window, so keys sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&d.frame()));
    // The chooser's answer queue is empty, so the dialog counts as cancelled and no file is
    // opened; the recorded filter and folder show that the command ran.
    QTest::keyClick(&d.frame(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(
        d.files.lastFilter,
        QStringLiteral("All File (*.ipt *.tls *.rst);;IPT File (*.ipt);;TLS File (*.tls);;RST File (*.rst)"));
    QCOMPARE(guitest::slashed(d.files.lastFolder), guitest::slashed(d.folder.path() + "/CheckOut"));
    // Update and print reach their commands (which speak for themselves).
    QSignalSpy update(d.frame().command(32773), &QAction::triggered);
    QSignalSpy print(d.frame().command(32775), &QAction::triggered);
    QTest::keyClick(&d.frame(), Qt::Key_U, Qt::ControlModifier);
    QTest::keyClick(&d.frame(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(update.count(), 1);
    QCOMPARE(print.count(), 1);
    // Ctrl+1 to Ctrl+5 are the tool panel's five buttons.
    QTest::keyClick(&d.frame(), Qt::Key_4, Qt::ControlModifier);
    QTest::keyClick(&d.frame(), Qt::Key_5, Qt::ControlModifier);
    // One trigger each came from Ctrl+U and Ctrl+P, the second from Ctrl+4 and Ctrl+5, so the
    // number keys reach the same actions as the letters.
    QCOMPARE(update.count(), 2);
    QCOMPARE(print.count(), 2);
    const struct {
      Qt::Key key;
      int view;
    } views[] = {{Qt::Key_2, CMainFrame::kJoinView},
                 {Qt::Key_3, CMainFrame::kResultView},
                 {Qt::Key_1, CMainFrame::kAuditView}};
    // Ctrl+1 comes last because the program starts in the audit view: pressed first, it would pass
    // without switching anything.
    for (const auto& v : views) {
      QTest::keyClick(&d.frame(), v.key, Qt::ControlModifier);
      QCOMPARE(d.frame().activeView(), v.view);
    }
  }

  void statusBarAndMinimumSize() {
    Desktop d;
    QVERIFY(d.start());
    QCOMPARE(d.frame().minimumSize(), QSize(735, 600));
    // Asks for less than the minimum in both directions; Qt raises the size to the minimum, so 500
    // x 400 has to end at 735 x 600 or more.
    d.frame().resize(500, 400);
    QVERIFY(d.frame().width() >= 735 && d.frame().height() >= 600);
    QStatusBar* bar = d.frame().statusBar();
    QCOMPARE(bar->objectName(), QStringLiteral("59393"));

    // Each lock-key pane reads its key's name only while the key is on,
    // and all are blank where the system does not say.
    platform::LockKeys keys;
    // The lambda reads `keys` by reference, so changing the variable is enough to change what the
    // window sees at its next refresh.
    d.app->windowContext().lockKeys = [&keys] { return keys; };
    const struct {
      bool known, caps, num, scroll;
      const char* shown[3];
    } cases[] = {
        {true, true, false, false, {"CAP", "", ""}},
        {true, false, true, true, {"", "NUM", "SCRL"}},
        {true, false, false, false, {"", "", ""}},
        {false, true, true, true, {"", "", ""}},
    };
    // The last case has the three keys on but `known` false, and the panes must stay blank: a
    // state the system cannot tell is not shown as on.
    for (const auto& c : cases) {
      keys = {c.known, c.caps, c.num, c.scroll};
      d.frame().refreshLockPanes();
      for (int i = 0; i < 3; ++i) {
        // The panes are named by consecutive numbers, 59137 to 59139, in the order of lockPane(0)
        // to lockPane(2): caps, num, scroll.
        QLabel* pane = bar->findChild<QLabel*>(QString::number(59137 + i));
        QVERIFY(pane != nullptr && pane == d.frame().lockPane(i));
        QCOMPARE(pane->text(), QString::fromLatin1(c.shown[i]));
      }
    }
    // The panes follow the keys by themselves.
    keys = {true, true, true, false};
    // No refreshLockPanes() call this time. The last case left the panes blank, so "NUM" can
    // appear only through the window's own refresh, for which this macro keeps the event loop
    // running.
    QTRY_COMPARE(d.frame().lockPane(1)->text(), QStringLiteral("NUM"));
  }

  void toolButtonsShowTheirFourStates() {
    Desktop d;
    QVERIFY(d.start());
    CToolPanel* panel = d.frame().toolPanel();
    CToolButton* audit = panel->button(CToolPanel::kAudit);
    CToolButton* collect = panel->button(CToolPanel::kCollect);
    // The frames seen in this test are 0 for idle, 1 for pressed, 2 for hovered and 3 for the
    // selected view's button. The audit view is shown at the start, so its button begins at 3.
    QCOMPARE(audit->frameShown(), 3);
    QCOMPARE(collect->frameShown(), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent directly, so that hovering does not depend on where the real mouse pointer is.
    QCoreApplication::sendEvent(collect, &enter);
    QCOMPARE(collect->frameShown(), 2);
    QTest::mousePress(collect, Qt::LeftButton);
    QCOMPARE(collect->frameShown(), 1);
    QTest::mouseRelease(collect, Qt::LeftButton);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kJoinView));
    // No leave event has been sent yet, so the button is still hovered: selected takes precedence
    // over hovered. The button that was selected before falls back to 0.
    QCOMPARE(collect->frameShown(), 3);
    QCOMPARE(audit->frameShown(), 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(collect, &leave);
    QVERIFY(!collect->isHovered());
    // The selected button does not press.
    QTest::mousePress(collect, Qt::LeftButton);
    QVERIFY(!collect->isDown());
    QTest::mouseRelease(collect, Qt::LeftButton);
    // Update and print are never selected.
    QTest::mouseClick(panel->button(CToolPanel::kUpdate), Qt::LeftButton);
    // Update runs a command without having a view, so the view and its selected button stay as
    // they were.
    QCOMPARE(panel->button(CToolPanel::kUpdate)->frameShown(), 0);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kJoinView));
    QTest::mouseClick(panel->button(CToolPanel::kResult), Qt::LeftButton);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    QTest::mouseClick(audit, Qt::LeftButton);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kAuditView));
  }

  void toolButtonsAreNamedAndReachedByKeyboard() {
    Desktop d;
    QVERIFY(d.start());
    CToolPanel* panel = d.frame().toolPanel();
    const int ids[5] = {CToolPanel::kAudit, CToolPanel::kCollect, CToolPanel::kResult, CToolPanel::kUpdate,
                        CToolPanel::kPrint};
    const char* names[5] = {"점검", "취합", "결과작성", "업데이트", "인쇄"};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(accessibleName(panel->button(ids[i])), QString::fromUtf8(names[i]));
      QCOMPARE(panel->button(ids[i])->focusPolicy(), Qt::StrongFocus);
      // Tab order is checked between neighbours only; what follows the fifth button lies outside
      // the panel, so the last step is left out.
      if (i + 1 < 5) QCOMPARE(panel->button(ids[i])->nextInFocusChain(), panel->button(ids[i + 1]));
    }
    // Space on a focused button runs its command.
    QTest::keyClick(panel->button(CToolPanel::kCollect), Qt::Key_Space);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kJoinView));
  }

  void bannerHalvesOpenTheirAddresses() {
    {
      Desktop d;
      QVERIFY(d.start());
      // This Desktop has no settings file with banner addresses. The inner block ends it before
      // the next one starts, so two programs do not run at once.
      QTest::mouseClick(d.frame().toolPanel()->banner(), Qt::LeftButton, {}, QPoint(10, 5));
      QVERIFY(d.desktop.urls.isEmpty());  // no addresses set: nothing opens
    }
    Desktop d;
    writeFile(d.folder.file("InsSetting.ini"),
              "[Setting]\r\nBannerURL1=https://upper.example/\r\nBannerURL2=https://lower.example/\r\n");
    // The settings file is written before this call, so the addresses are there when the program
    // reads them.
    QVERIFY(d.start());
    CBanner* banner = d.frame().toolPanel()->banner();
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(10, 5));
    // The y position picks the half: 5 lies in the upper one, height - 5 in the lower one, and
    // each opens its own address.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(10, banner->height() - 5));
    QTest::mouseClick(banner, Qt::RightButton, {}, QPoint(10, 5));
    // Three clicks but two addresses: the right click opened nothing.
    QCOMPARE(d.desktop.urls, (QStringList{"https://upper.example/", "https://lower.example/"}));
  }

  void openChoosesTheViewByTheExtension() {
    Desktop d;
    std::string ipt, tls, rst;
    // The upper-case extension is deliberate in its effect: "report.TLS" must still be opened as
    // totals, so the match has to ignore case.
    makeAuditTotalsAndResult(d, "report.TLS", ipt, tls, rst);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());

    // Leaves the audit view first, so that the switch back made by opening the audit file can be
    // seen.
    d.frame().switchView(CMainFrame::kResultView);
    d.files.answers << QString::fromStdString(ipt);
    // This one goes through the file dialog, which takes the queued answer; the openFile() calls
    // below skip the dialog.
    d.frame().onFileOpen();
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kAuditView));
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("HQ_PC01.ipt - Quorvanta4"));
    QCOMPARE(d.frame().searchView()->model()->rowCount(), 3);

    d.frame().openFile(QString::fromStdString(tls));
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kJoinView));
    QVERIFY(d.app->document()->tls()->isLoaded());
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("report.TLS - Quorvanta4"));

    d.frame().openFile(QString::fromStdString(rst));
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    QVERIFY(d.app->document()->rst()->isLoaded());
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("result.rst - Quorvanta4"));

    // A kind that loads nothing changes only the title.
    d.frame().openFile(QStringLiteral("/somewhere/old.rpt"));
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("old.rpt - Quorvanta4"));
    // The .rpt path does not exist, and still no message comes, since nothing tries to read it.
    QVERIFY(d.prompter.messages.isEmpty());

    // An unknown extension is refused with a message before the title is touched, so the title
    // keeps the name from the step before.
    d.frame().openFile(QStringLiteral("/somewhere/notes.doc"));
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("알수없는 포맷입니다.")});
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("old.rpt - Quorvanta4"));
  }

  void damagedFileLeavesTitleAndAnEmptyAuditFile() {
    Desktop d;
    const std::string ipt = guitest::auditWithCli(d.folder, "HQ", "PC01");
    QVERIFY(!ipt.empty());
    const std::string damaged = d.folder.file("damaged.ipt");
    // The header is opened but has no end mark, so reading it fails.
    writeFile(damaged, "#HEADER_START\r\nQuorvantaVer\r\n");
    // The audit file is opened by the start itself, as a command line argument.
    QVERIFY(d.start({QString::fromStdString(ipt)}));
    d.frame().openFile(QString::fromStdString(damaged));
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("해당 파일이 존재하지 않거나 손상되었습니다.")});
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("HQ_PC01.ipt - Quorvanta4"));
    // The document now holds an audit file object that has not loaded, while the title and the
    // list still come from the earlier one. Code that uses ipt() therefore has to ask isLoaded()
    // as well as holdsIpt().
    QVERIFY(d.app->document()->holdsIpt());
    QVERIFY(!d.app->document()->ipt()->isLoaded());
    // The list still shows what it showed; Export stays enabled.
    QCOMPARE(d.frame().searchView()->model()->rowCount(), 3);
    QVERIFY(d.frame().exportEnabled());
  }

  // Totals and results are read on a thread of their own: while one loads
  // (held at its first progress report) the progress dialog is up, the
  // window goes on handling its events and painting and its commands wait;
  // once it has loaded, the view shows it. "취소" keeps the file held before,
  // and so does a damaged file, which is said as always.
  void totalsAndResultsLoadOnAWorkerUnderProgress() {
    Desktop d;
    std::string ipt, tls, rst;
    makeAuditTotalsAndResult(d, "report.tls", ipt, tls, rst);
    QVERIFY(!rst.empty());
    const std::string damagedRst = d.folder.file("damaged.rst");
    const std::string damagedTls = d.folder.file("damaged.tls");
    writeFile(damagedRst, "#HEADER_START\r\nQuorvantaVer\r\n");
    writeFile(damagedTls, "#HEADER_START\r\nQuorvantaVer\r\n");
    QVERIFY(d.start());
    CMainFrame& frame = d.frame();
    // Atomic because the loading thread reads it in loadPace while the test changes it on the
    // window's thread.
    std::atomic<bool> hold{false};
    d.app->windowContext().loadPace = [&hold] {
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // Looked up afresh at each use, since the dialog may be gone between two loads; the result can
    // be null.
    auto progressDialog = [&frame] {
      return frame.findChild<QProgressDialog*>(QStringLiteral("loadProgress"));
    };
    // Opens `path` with the loading held; `whileHeld` runs from the window's
    // event loop once the dialog is up, then the loading goes on.
    auto runHeld = [&](const std::function<void()>& action, const std::function<void()>& whileHeld) {
      // Raised before the action, so that the worker already finds it set at its first progress
      // report.
      hold = true;
      bool sawDialog = false;
      QTimer poll;
      // Fires from the event loop that goes on while the action waits for its worker; that is how
      // the test gets to act in the middle of a load.
      connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog* dialog = progressDialog();
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Stopped before whileHeld(), which may run the event loop itself, as QTRY_VERIFY does;
        // the timer would otherwise call this again from inside.
        poll.stop();
        sawDialog = true;
        whileHeld();
        // A failed check inside whileHeld() leaves only that lambda, so the hold is still lifted
        // here and the load can end.
        hold = false;
      });
      poll.start(5);
      // (Never held for good, should the dialog not come.)
      QTimer release;
      release.setSingleShot(true);
      connect(&release, &QTimer::timeout, [&hold] { hold = false; });
      release.start(20000);
      action();
      poll.stop();
      hold = false;
      // Without this, a load that showed no dialog would skip whileHeld() and its checks and still
      // pass. A failure here leaves only runHeld(), though it is recorded for the test.
      QVERIFY(sawDialog);
      QVERIFY(progressDialog() == nullptr || !progressDialog()->isVisible());
    };
    auto openHeld = [&](const std::string& path, const std::function<void()>& whileHeld) {
      runHeld([&] { frame.openFile(QString::fromStdString(path)); }, whileHeld);
    };

    openHeld(tls, [&] {
      // The window's events go on: a timer fires, the window paints, the
      // commands wait for the loading.
      int ticks = 0;
      QTimer tick;
      connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
      tick.start(5);
      // Three ticks of a 5 ms timer need an event loop that keeps turning, so a load that blocked
      // the window's thread would fail here.
      QTRY_VERIFY(ticks >= 3);
      QVERIFY(!frame.grab().isNull());
      QVERIFY(!frame.command(57601)->isEnabled());
      // Nor does a view start work on the totals the load replaces.
      QVERIFY(!frame.joinView()->resultButton()->isEnabled());
      QVERIFY(!frame.joinView()->collectButton()->isEnabled());
      QCOMPARE(progressDialog()->labelText(), QStringLiteral("취합 파일을 읽는 중입니다..."));
    });
    QCOMPARE(frame.activeView(), int(CMainFrame::kJoinView));
    QVERIFY(d.app->document()->tls()->isLoaded());
    QVERIFY(frame.joinView()->model()->rowCount() > 0);
    QVERIFY(frame.command(57601)->isEnabled());
    QCOMPARE(frame.windowTitle(), QStringLiteral("report.tls - Quorvanta4"));

    // Nothing is done while it is held, but runHeld() still demands that the dialog was seen.
    openHeld(rst, [] {});
    QCOMPARE(frame.activeView(), int(CMainFrame::kResultView));
    QVERIFY(d.app->document()->rst()->isLoaded());
    const int programs = frame.resultView()->model()->rowCount();
    QVERIFY(programs > 0);
    QCOMPARE(frame.resultView()->groupFilter()->count(), 2);  // "전체" and HQ
    QCOMPARE(frame.windowTitle(), QStringLiteral("result.rst - Quorvanta4"));
    QVERIFY(d.prompter.messages.isEmpty());

    // Kept as addresses: after a cancelled or failed load the document must hold the very same
    // objects, not files read again with equal content.
    const TlsFile* heldTotals = d.app->document()->tls();
    const RstFile* heldResult = d.app->document()->rst();
    const struct {
      std::string path;
      bool cancel;
      int view;
      bool escape = false;  // cancelled with Escape rather than "취소"
    } cases[] = {{tls, true, CMainFrame::kJoinView},
                 {rst, true, CMainFrame::kResultView},
                 {rst, true, CMainFrame::kResultView, true},
                 {damagedTls, false, CMainFrame::kJoinView},
                 {damagedRst, false, CMainFrame::kResultView}};
    // The view follows the kind of file even when the load fails. The first case starts in the
    // result view and cancels a totals file: the totals view comes up, but the title stays
    // "result.rst" and both held files remain.
    for (const auto& c : cases) {
      const QString label = QString::fromStdString(c.path);
      // Cleared for each case, so the comparison below sees this load's messages alone.
      d.prompter.messages.clear();
      openHeld(c.path, [&] {
        if (c.escape) {
          QTest::keyClick(progressDialog(), Qt::Key_Escape);
        } else if (c.cancel) {
          auto* cancel = progressDialog()->findChild<QPushButton*>();
          QVERIFY(cancel != nullptr);
          QCOMPARE(cancel->text(), QStringLiteral("취소"));
          cancel->click();
        }
      });
      QCOMPARE(frame.activeView(), c.view);
      QVERIFY2(d.app->document()->tls() == heldTotals, qPrintable(label));
      QVERIFY2(d.app->document()->rst() == heldResult, qPrintable(label));
      QVERIFY(heldResult->isLoaded());
      QCOMPARE(frame.resultView()->model()->rowCount(), programs);
      QCOMPARE(frame.windowTitle(), QStringLiteral("result.rst - Quorvanta4"));
      // A cancelled load says nothing; a damaged file gives exactly one message.
      QCOMPARE(d.prompter.messages,
               c.cancel ? QStringList()
                        : QStringList{QStringLiteral("해당 파일이 존재하지 않거나 손상되었습니다.")});
      QVERIFY(frame.command(57601)->isEnabled());
    }

    // The installation list reads its cells from the result when drawn:
    // once that result is no longer held, they read empty.
    CResultView& view = *frame.resultView();
    view.onInstallInfo();
    // Goes down the grid until a program with installations turns up. The number column counts
    // from 1 and showInstallations() takes an index from 0, so a row numbered 1 asks for index 0.
    // The column is read, not `r`, as the grid's order need not be the result's.
    for (int r = 0; r < view.model()->rowCount() && view.installModel()->rowCount() == 0; ++r)
      view.showInstallations(AppUtil::toInt(view.model()->grid().text(r, ResultGrid::kNumber)) - 1);
    QVERIFY(view.installModel()->rowCount() > 0);
    QVERIFY(!view.installModel()->row(0)[2].empty());
    // From here heldResult must not be followed, as the document has let go of that result; it is
    // set again after the next load.
    d.app->document()->releaseRst();
    QVERIFY(view.installModel()->row(0)[2].empty());
    QVERIFY(!frame.grab().isNull());
    openHeld(rst, [] {});
    heldResult = d.app->document()->rst();

    // A save is written and read back on a thread of its own too, under a
    // busy bar without "취소".
    d.files.answers << QString::fromStdString(d.folder.file("saved.rst"));
    runHeld([&] { view.onSave(); },
            [&] {
              QCOMPARE(progressDialog()->labelText(), QStringLiteral("결과 파일을 저장하는 중입니다..."));
              // A maximum of 0 turns Qt's progress bar into a busy indicator without a percentage.
              QCOMPARE(progressDialog()->maximum(), 0);
              QVERIFY(progressDialog()->findChild<QPushButton*>() == nullptr);
              // The document is the worker's meanwhile: nothing replaces
              // it, and a close waits for the save.
              QVERIFY(!frame.command(57601)->isEnabled());
              QVERIFY(!view.programList()->isEnabled());
              QVERIFY(!view.deleteButton()->isEnabled());
              // Calls the frame directly, past the disabled menu command, so openFile() has to
              // refuse by itself while the save runs.
              frame.openFile(QString::fromStdString(tls));
              QVERIFY(d.app->document()->rst() == heldResult);
              // The close is put off, not dropped: the window stays for now and goes after the
              // save, which is checked further down.
              frame.close();
              QVERIFY(frame.isVisible());
              // Escape does not take the dialog of a save away.
              QTest::keyClick(progressDialog(), Qt::Key_Escape);
              QVERIFY(progressDialog()->isVisible());
            });
    QVERIFY(d.prompter.messages.contains(QStringLiteral("saved.rst가 생성되었습니다.")));
    // The saved file was read back into a new object, so the address changes and the path is that
    // of the new file, while the number of programs stays the same.
    QVERIFY(d.app->document()->rst() != heldResult);
    QCOMPARE(d.app->document()->rst()->path(), d.folder.file("saved.rst"));
    QCOMPARE(view.model()->rowCount(), programs);
    QVERIFY(frame.command(57601)->isEnabled());
    QVERIFY(view.programList()->isEnabled() && view.deleteButton()->isEnabled());
    // The postponed close arrives through the event loop, so it is waited for instead of being
    // checked once.
    QTRY_VERIFY(!frame.isVisible());
    frame.show();
    // The save replaced the result object, so the address to compare with has to be taken again.
    heldResult = d.app->document()->rst();

    // The window asked to close while a file loads closes once it is given
    // up.
    openHeld(rst, [&] {
      // No cancel button is pressed here: asking to close is itself what gives the load up, in
      // contrast to the save above, which runs to its end.
      frame.close();
      QVERIFY(frame.isVisible());
    });
    QTRY_VERIFY(!frame.isVisible());
    // The same object as before shows that the abandoned load replaced nothing.
    QVERIFY(d.app->document()->rst() == heldResult);
  }

  void exportFollowsTheViewShown() {
    Desktop d;
    const std::string ipt = guitest::auditWithCli(d.folder, "HQ", "PC01");
    QVERIFY(d.start());
    // No result is open, so this view has nothing to export and both the frame's answer and the
    // menu command must be off.
    d.frame().switchView(CMainFrame::kResultView);
    QVERIFY(!d.frame().exportEnabled());
    QVERIFY(!d.frame().command(57604)->isEnabled());
    // Opening the audit file also switches to the audit view, which now has a list to export.
    d.frame().openFile(QString::fromStdString(ipt));
    QVERIFY(d.frame().command(57604)->isEnabled());
    const std::string target = d.folder.file("audit.xls");
    d.files.answers << QString::fromStdString(target);
    d.frame().onFileExport();
    QCOMPARE(d.files.lastCaption, QStringLiteral("내보내기"));
    // The proposed name is today's date stamp, with the suffix handed over separately.
    QCOMPARE(d.files.lastProposed, QString::fromStdString(AppUtil::dateStamp(false)));
    QCOMPARE(d.files.lastSuffix, QStringLiteral("xls"));
    QVERIFY(d.files.lastFilter.startsWith(QStringLiteral("Excel 문서 (*.xls);;TEXT 문서 (*.txt)")));
    QVERIFY(exists(target));
    // The name can be found as plain bytes in the exported .xls, so a text search is enough.
    QVERIFY(readFile(target).find("ROCKET.EXE") != std::string::npos);
    QVERIFY(d.prompter.messages.isEmpty());
    // Cancelled: nothing written.
    d.frame().onFileExport();
    // The one queued answer was used up by the first export, so the second dialog returned an
    // empty path, which counts as cancelled.
    QVERIFY(d.prompter.messages.isEmpty());
  }

  void settingsRoundTrip() {
    Desktop d;
    QVERIFY(d.start());
    // Set up before onSettings(), which does not return until the dialog has closed.
    guitest::onNextModal<CSettingsDialog>([](CSettingsDialog* dialog) {
      QVERIFY(!dialog->detailSearchBox()->isChecked());
      QVERIFY(!dialog->endCloseBox()->isChecked());
      dialog->detailSearchBox()->setChecked(true);
      dialog->endCloseBox()->setChecked(true);
      // The button named "1" accepts and stores the boxes; the one named "2", used in the next
      // round, drops the change.
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    d.frame().onSettings();
    // The whole text is kept, to compare with the file after the cancelled round.
    const std::string ini = readFile(d.folder.file("InsSetting.ini"));
    QVERIFY(ini.find("[Setting]") != std::string::npos);
    QVERIFY(ini.find("DetailSearch=1") != std::string::npos);
    QVERIFY(ini.find("EndClose=1") != std::string::npos);
    // The running program takes the new values at once, without a restart.
    QVERIFY(d.app->program().detailSearch);
    QVERIFY(d.app->program().endClose);

    guitest::onNextModal<CSettingsDialog>([](CSettingsDialog* dialog) {
      QVERIFY(dialog->detailSearchBox()->isChecked());
      dialog->detailSearchBox()->setChecked(false);
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    d.frame().onSettings();
    // Cancelling must leave the file identical in every byte, and the program's own setting below
    // must not follow the unticked box either.
    QCOMPARE(readFile(d.folder.file("InsSetting.ini")), ini);
    QVERIFY(d.app->program().detailSearch);

    // Changed by hand while the program runs: the dialog shows the file.
    testing_support::writeFile(d.folder.file("InsSetting.ini"),
                               "[Setting]\r\nDetailSearch=0\r\nEndClose=2\r\n");
    // Needed in this round because the dialog is only looked at: if it did not come, the checks
    // inside would be skipped without a trace.
    bool shown = false;
    guitest::onNextModal<CSettingsDialog>([&shown](CSettingsDialog* dialog) {
      shown = true;
      QVERIFY(!dialog->detailSearchBox()->isChecked());
      // The file says EndClose=2 and the box is ticked, so a value other than 1 can count as on
      // too.
      QVERIFY(dialog->endCloseBox()->isChecked());
      dialog->reject();
    });
    d.frame().onSettings();
    QVERIFY(shown);
  }

  void aboutDialogsCloseWithTheirButton() {
    Desktop d;
    QVERIFY(d.start());
    // Filled inside the actions, because the dialogs are closed by the time trigger() returns.
    QString caption;
    guitest::onNextModal<CAboutDialog>([&caption](CAboutDialog* dialog) {
      caption = dialog->windowTitle();
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    d.frame().command(57664)->trigger();
    QCOMPARE(caption, QStringLiteral("Quorvanta4 정보"));
    guitest::onNextModal<CMakerDialog>([&caption](CMakerDialog* dialog) {
      caption = dialog->findChild<QPushButton*>(QStringLiteral("1"))->text();
      // Closed by accept(); for this dialog the test looks at the button's text without clicking
      // it.
      dialog->accept();
    });
    d.frame().command(32772)->trigger();
    QCOMPARE(caption, QStringLiteral("확인"));
  }

  void onlineHelpOpensTheManualSetting() {
    Desktop d;
    writeFile(d.folder.file("InsSetting.ini"),
              "[Setting]\r\nManualURL=https://help.example/common/quorvanta_manual.jsp\r\n");
    QVERIFY(d.start());
    d.frame().command(32771)->trigger();
    // The address is opened exactly as the setting gives it, with nothing added.
    QCOMPARE(d.desktop.urls, QStringList{QStringLiteral("https://help.example/common/quorvanta_manual.jsp")});
  }
};

// Creates the application object that widgets need before the slots run. The .moc include after it
// is required because a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
