// The audit view: the user-information dialog's refusals, an audit of a
// small tree through the progress dialog, its stop, the saved file and the
// list, sorting, adding a program file by hand, opening a folder.
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "HiveBuilder.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "data/Columns.h"
#include "data/IptFile.h"
#include "gui/app/QtText.h"
#include "gui/audit/AuditListModel.h"
#include "gui/audit/CSearchProgressDialog.h"
#include "gui/audit/CSearchView.h"
#include "gui/audit/CUserInfoDialog.h"

using guitest::Desktop;
using testing_support::exists;
using testing_support::writeFile;

namespace {

// Clicks through an audit as a user would and compares the messages, the saved file and the list
// with what is expected. Modal dialogs are answered by handlers registered with onNextModal before
// the click that opens them, because that click returns only when the dialogs are done. The start
// button leads from the user-information dialog through the scan to a file in CheckOut/IPT, whose
// rows are then read back through the list model. The prompter collects messages until they are
// cleared, so a test with several steps must empty it before it compares the next one.
AuditRun::UserInfo someone() {
  AuditRun::UserInfo info;
  info.osText = "Linux";
  info.pcModel = "CPU";
  info.computerName = "PC9";
  info.userName = "kim";
  info.today = "20260101";
  info.resultName = "PC9_20260101";
  return info;
}

// Fills the user-information dialog with HQ, a brand PC and `result`, and
// confirms it.
void confirmUserInfo(const QString& result = QStringLiteral("PC01")) {
  // The handler runs only after this function has returned, when the dialog is up. That is why the
  // text is captured by value; a reference to the argument would dangle by then.
  guitest::onNextModal<CUserInfoDialog>([result](CUserInfoDialog* dialog) {
    dialog->groupNameEdit()->setText(QStringLiteral("HQ"));
    dialog->brandButton()->setChecked(true);
    dialog->resultNameEdit()->setText(result);
    dialog->confirm();
  });
}

// Texts come in the order the model shows its rows at the moment, so a call after a sort sees the
// new order. They stay strings, which keeps the leading zeros of numbers such as "001" comparable.
QStringList column(const AuditListModel& model, int c) {
  QStringList texts;
  for (int r = 0; r < model.rowCount(); ++r) texts << model.data(model.index(r, c)).toString();
  return texts;
}

}  // namespace

class AuditViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot once, before the first test, so its effect holds for the whole run.
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  // Qt Test feeds these rows to the slot of the same name without "_data". Kind 0 presses the
  // brand button, 1 the assembled one, and -1 leaves both alone. An empty message marks a row that
  // must be accepted; otherwise focus names the object that must hold the focus and resultAfter is
  // the text then left in the result name.
  void userInfoRefusals_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("resultAfter");
    // Only the group is wrong here; kind and result name are valid. Each refusal row has a single
    // mistake, so its message does not depend on the order in which the dialog checks its fields.
    QTest::newRow("no group") << "" << 0 << "PC01"
                              << "회사(그룹)명을 입력해 주세요"
                              << "1009"
                              << "PC01";
    QTest::newRow("no kind") << "HQ" << -1 << "PC01"
                             << "PC 종류를 선택해 주세요"
                             << "1016"
                             << "PC01";
    // The emptied field does not stay empty: after the refusal it holds the default result name
    // that someone() supplies, PC9_20260101.
    QTest::newRow("no result name") << "HQ" << 1 << ""
                                    << "파일명을 입력하세요"
                                    << "1014"
                                    << "PC9_20260101";
    // The saved user row is joined with tabs, as the rowText check further down shows, so a tab
    // inside the group name would shift every field behind it.
    QTest::newRow("tab in the group name") << "HQ\tB" << 1 << "PC01"
                                           << "회사(그룹)명은 200바이트(한글 100자) 이내로, 탭이나 제어 "
                                              "문자 없이 입력해 주세요"
                                           << "1009"
                                           << "PC01";
    // The name is judged as the whole file name, group and result joined by an underscore, which
    // is why the message quotes HQ_a/b.ipt. The slash would act as a folder separator. Unlike the
    // empty name, the rejected text is left as typed so that it can be corrected.
    QTest::newRow("unsafe file name") << "HQ" << 1 << "a/b"
                                      << "HQ_a/b.ipt: 파일명으로 쓸 수 없는 이름입니다. 회사(그룹)명과 "
                                         "결과파일명을 바꿔 주세요"
                                      << "1014"
                                      << "a/b";
    // A Hangul group name also checks the way back: the dialog's info, converted to a QString
    // again, must equal what was entered.
    QTest::newRow("accepted") << "본사" << 1 << "PC01"
                              << ""
                              << ""
                              << "PC01";
  }

  void userInfoRefusals() {
    QFETCH(QString, group);
    QFETCH(int, kind);
    QFETCH(QString, result);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, resultAfter);
    guitest::RecordingPrompter prompter;
    CUserInfoDialog dialog(prompter, someone());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("사용자 정보를 입력하세요."));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("1011"))->text(), QStringLiteral("PC9"));
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("1015"))->isReadOnly());
    dialog.groupNameEdit()->setText(group);
    if (kind == 0) dialog.brandButton()->setChecked(true);
    if (kind == 1) dialog.assembledButton()->setChecked(true);
    dialog.resultNameEdit()->setText(result);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    // An accepted dialog has closed with a result, so the checks below, which expect it still open
    // with the focus on a field, must be skipped.
    if (message.isEmpty()) {
      QVERIFY(prompter.messages.isEmpty());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(dialog.info().pcKind, kind);
      QCOMPARE(ui::toQ(dialog.info().groupName), group);
      return;
    }
    QCOMPARE(prompter.messages, QStringList{message});
    QVERIFY(dialog.isVisible());
    // focusWidget() reports the child that last asked for the focus within this window, so the
    // check does not need the platform to have made the window active.
    QCOMPARE(dialog.focusWidget()->objectName(), focus);
    QCOMPARE(dialog.resultNameEdit()->text(), resultAfter);
    dialog.reject();
  }

  // The limit counts bytes and not characters. A plain cap of 200 characters would pass the Latin
  // half of this test and fail the Hangul half.
  void groupNameTakesAtMost200Bytes() {
    guitest::RecordingPrompter prompter;
    CUserInfoDialog dialog(prompter, someone());
    dialog.show();
    // The 201st letter has to be dropped while typing, not refused later at confirmation.
    QTest::keyClicks(dialog.groupNameEdit(), QString(201, QLatin1Char('a')));
    QCOMPARE(dialog.groupNameEdit()->text().size(), 200);
    dialog.groupNameEdit()->clear();
    // Hangul takes two bytes each in the file's code page.
    for (int i = 0; i < 101; ++i) {
      // The key event is built by hand because the syllable U+AC00 has no key code of its own; the
      // edit takes it from the event's text. At two bytes each, 100 syllables fill the 200 bytes,
      // and the 101st would make 202 and is dropped.
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xAC00)));
      QCoreApplication::sendEvent(dialog.groupNameEdit(), &key);
    }
    QCOMPARE(dialog.groupNameEdit()->text().size(), 100);
    // Named by their labels for assistive technology.
    QCOMPARE(dialog.groupNameEdit()->accessibleName(), QStringLiteral("회사(그룹)명"));
    QCOMPARE(dialog.resultNameEdit()->accessibleName(), QStringLiteral("결과파일명"));
  }

  void cancelledUserInfoStartsNoScan() {
    Desktop d;
    QVERIFY(d.start());
    guitest::onNextModal<CUserInfoDialog>([](CUserInfoDialog* dialog) { dialog->reject(); });
    d.frame().searchView()->startButton()->click();
    // Cancelling is silent: neither a completion nor a failure message may appear.
    QVERIFY(d.prompter.messages.isEmpty());
    QVERIFY(!d.app->document()->holdsIpt());
  }

  void noChecklistIsSaid() {
    Desktop d;
    std::filesystem::remove(d.folder.file("checklist.dat"));
    QVERIFY(d.start());
    // No handler is waiting for the user-information dialog, so the refusal has to come before
    // that dialog would open.
    d.frame().searchView()->startButton()->click();
    QCOMPARE(d.prompter.messages,
             QStringList{
                 QStringLiteral("체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)")});
  }

  void auditSavesTheFileAndFillsTheList() {
    Desktop d;
    QVERIFY(d.start());
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("점검을 완료했습니다.")});
    QVERIFY(exists(d.folder.file("CheckOut/IPT/HQ_PC01.ipt")));
    // The title carries the result name alone, while the file name above has the group in front of
    // it.
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("PC01 - Quorvanta4"));
    const AuditListModel& model = *d.frame().searchView()->model();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(column(model, 0), (QStringList{"001", "002", "003"}));
    // Column 1 tells where an item came from: scanned programs show "1" here, and a program added
    // by hand shows "3" in addToListAppendsAndRefusesDuplicates.
    QCOMPARE(column(model, 1), (QStringList{"1", "1", "1"}));
    // Checked with contains() so that the test does not depend on the order in which the scan
    // finds the programs.
    QVERIFY(column(model, 3).contains(QStringLiteral("로켓 5")));
    QVERIFY(column(model, 2).contains(QStringLiteral("베타소프트")));
    QTableView* list = d.frame().searchView()->list();
    // The widths of the view's columns, in pixels, as the audit list has them.
    const int widths[] = {50, 50, 120, 170, 70, 100, 110, 200};
    // This must come before the loop, which indexes the array up to kColumns: a column added to
    // the model without a width here would be read past the array's end.
    QCOMPARE(AuditListModel::kColumns, int(std::size(widths)));
    for (int c = 0; c < AuditListModel::kColumns; ++c) QCOMPARE(list->columnWidth(c), widths[c]);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(list->showGrid());
  }

  // A second audit under the same name asks before it replaces the first:
  // No keeps it and saves under a name with a counter, Yes replaces it.
  void aSecondAuditOfTheSameNameAsksBeforeReplacing() {
    Desktop d;
    QVERIFY(d.start());
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    const std::string first = testing_support::readFile(d.folder.file("CheckOut/IPT/HQ_PC01.ipt"));
    // The marker tells an untouched file from a rewritten one. Comparing with the first audit
    // alone would prove little, since a second audit of the same tree may write the same bytes.
    writeFile(d.folder.file("CheckOut/IPT/HQ_PC01.ipt"), first + "kept");
    const QString question = QStringLiteral(
        "같은 이름의 점검 파일(HQ_PC01.ipt)이 있습니다.\n바꾸시겠습니까?\n(아니요: 번호를 붙인 이름으로 "
        "저장합니다)");
    // No has to come first. It leaves the marked file and adds HQ_PC01_2.ipt; the Yes round then
    // meets both files, must remove the marker by replacing the first, and must not go on to a _3.
    for (bool replace : {false, true}) {
      d.prompter.messages.clear();
      d.prompter.answer = replace;
      confirmUserInfo();
      d.frame().searchView()->startButton()->click();
      // value() gives an empty string when there are too few messages, so a missing question shows
      // up as a failed comparison instead of an assertion on the index.
      QCOMPARE(d.prompter.messages.value(0), question);
      if (!replace) {
        QCOMPARE(d.prompter.messages.value(1),
                 QStringLiteral(
                     "점검을 완료했습니다.\n같은 이름의 점검 파일이 있어 HQ_PC01_2.ipt(으)로 저장했습니다."));
        QCOMPARE(testing_support::readFile(d.folder.file("CheckOut/IPT/HQ_PC01.ipt")), first + "kept");
        QVERIFY(exists(d.folder.file("CheckOut/IPT/HQ_PC01_2.ipt")));
      } else {
        QCOMPARE(d.prompter.messages.value(1), QStringLiteral("점검을 완료했습니다."));
        QVERIFY(testing_support::readFile(d.folder.file("CheckOut/IPT/HQ_PC01.ipt")).find("kept") ==
                std::string::npos);
        QVERIFY(!exists(d.folder.file("CheckOut/IPT/HQ_PC01_3.ipt")));
      }
    }
  }

  // The direction changes from click to click even when the column changes: the first click, on
  // column 7, sorts descending and the second, on column 3, ascending.
  void headerClicksSortDescendingThenAscending() {
    Desktop d;
    QVERIFY(d.start());
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    CSearchView* view = d.frame().searchView();
    const AuditListModel& model = *view->model();
    QCOMPARE(model.rowCount(), 3);
    const QStringList products = column(model, 3);
    QStringList byNumber;  // product by item number, before sorting
    // Before any sort the rows stand in number order, so item n sits at index n - 1.
    for (int r = 0; r < 3; ++r) byNumber << products[r];
    QHeaderView* header = view->list()->horizontalHeader();
    // The position is the section's left edge in the viewport; five pixels further in, the click
    // lands on this section and not on the border with its neighbour.
    const int x = header->sectionViewportPosition(7) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QStringList paths = column(model, 7);
    QStringList descending = paths;
    // The expected order is a sorted copy of the shown texts, compared as the std::string that
    // fromQ returns and not by QString's own ordering, which can differ for Hangul and other
    // non-Latin text.
    std::sort(descending.begin(), descending.end(),
              [](const QString& a, const QString& b) { return ui::fromQ(a) > ui::fromQ(b); });
    QCOMPARE(paths, descending);
    // Another column, next click: ascending.
    const int x3 = header->sectionViewportPosition(3) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x3, 5));
    QStringList ascending = column(model, 3);
    QStringList expected = ascending;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return ui::fromQ(a) < ui::fromQ(b); });
    QCOMPARE(ascending, expected);
    // Every item keeps its number with its row.
    for (int r = 0; r < 3; ++r) {
      // "002" becomes 2 and selects byNumber[1], the product that had this number before the
      // clicks. A sort that renumbered the rows, or moved some columns without the others, would
      // fail here.
      const int number = model.data(model.index(r, 0)).toInt();
      QCOMPARE(model.data(model.index(r, 3)).toString(), byNumber[number - 1]);
    }
  }

  void stopEndsTheScanWithoutSaving() {
    Desktop d;
    guitest::GatedFileSystem gate;
    QVERIFY(d.start());
    // The application exists only after start(), so the sources are swapped here, before the scan
    // begins. Reading through the gate holds the worker at a known point until gate.open().
    d.app->windowContext().scanSources = [&d, &gate] { return d.folder.sources(&gate); };
    // These values are only collected in the handler and checked after the click returns. A failed
    // check macro returns from the function it stands in, here the handler, and would skip the
    // gate.open() at its end.
    bool closedEarly = false;
    bool stopDisabled = false;
    int barMaximum = -1;
    QString stopText;
    guitest::onNextModal<CUserInfoDialog>([&](CUserInfoDialog* dialog) {
      // Registered from inside the first handler and before confirm(), because confirming is what
      // leads on to the progress dialog.
      guitest::onNextModal<CSearchProgressDialog>([&](CSearchProgressDialog* progress) {
        QTRY_VERIFY(gate.waiting());
        // The bar counts the root's entries: Beta, Docs, Rocket.
        barMaximum = progress->findChild<QProgressBar*>(QStringLiteral("1020"))->maximum();
        // Neither Esc nor Enter nor a close ends it while the worker runs.
        QTest::keyClick(progress, Qt::Key_Escape);
        QTest::keyClick(progress, Qt::Key_Return);
        progress->close();
        progress->reject();
        // One look after all four attempts is enough: had any of them closed the dialog, it would
        // no longer be visible.
        closedEarly = !progress->isVisible();
        auto* stop = progress->findChild<QPushButton*>(QStringLiteral("1000"));
        QTest::mouseClick(stop, Qt::LeftButton);
        stopDisabled = !stop->isEnabled();
        stopText = progress->findChild<QLabel*>(QStringLiteral("1002"))->text();
        // A second press does nothing.
        QTest::mouseClick(stop, Qt::LeftButton);
        // Opened last. While the gate is shut the worker cannot finish, so the disabled button and
        // the label read above belong to a stop that is still under way.
        gate.open();
      });
      dialog->groupNameEdit()->setText(QStringLiteral("HQ"));
      dialog->brandButton()->setChecked(true);
      dialog->confirm();
    });
    d.frame().searchView()->startButton()->click();
    QVERIFY(!closedEarly);
    QVERIFY(stopDisabled);
    QCOMPARE(barMaximum, 3);
    QCOMPARE(stopText, QStringLiteral("점검을 종료합니다..."));
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("점검을 완료하지 못했습니다.")});
    QVERIFY(!d.app->document()->holdsIpt());
    QCOMPARE(d.frame().searchView()->model()->rowCount(), 0);
    // The folder may not exist at all or may exist empty; both mean nothing was saved. exists()
    // has to be asked first because is_empty() throws for a missing path.
    QVERIFY(!exists(d.folder.file("CheckOut/IPT")) ||
            std::filesystem::is_empty(d.folder.file("CheckOut/IPT")));
  }

  void closingTheWindowStopsTheScanAndWaits() {
    Desktop d;
    guitest::GatedFileSystem gate;
    QVERIFY(d.start());
    d.app->windowContext().scanSources = [&d, &gate] { return d.folder.sources(&gate); };
    // Declared outside the handlers so that it outlives them and can be joined below. A
    // std::thread destroyed while still joinable terminates the program.
    std::thread opener;
    guitest::onNextModal<CUserInfoDialog>([&](CUserInfoDialog* dialog) {
      guitest::onNextModal<CSearchProgressDialog>([&](CSearchProgressDialog*) {
        QTRY_VERIFY(gate.waiting());
        // The gate has to be opened by another thread, since this one is about to be inside
        // close(). The 50 ms delay lets the close begin while the worker is still held, so the
        // window really has something to wait for.
        opener = std::thread([&gate] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          gate.open();
        });
        d.frame().close();
      });
      dialog->groupNameEdit()->setText(QStringLiteral("HQ"));
      dialog->brandButton()->setChecked(true);
      dialog->confirm();
    });
    d.frame().searchView()->startButton()->click();
    opener.join();
    QVERIFY(!d.frame().isVisible());
    QVERIFY(!d.frame().searchView()->scanning());
    // Unlike the stop button, closing the window gives no message about an unfinished audit.
    QVERIFY(d.prompter.messages.isEmpty());
    QVERIFY(!d.app->document()->holdsIpt());
  }

  // A disk of another PC given as its drive C:: the dialog starts with the
  // names its hives tell (a name typed at start-up winning) and lets them be
  // corrected; the audit saves the corrected names and writes the PC's paths.
  void aDiskOfAnotherPcFillsTheDialogWithItsNames() {
    Desktop d;
    const std::string config = d.folder.root() + "/Windows/System32/config";
    std::filesystem::create_directories(config);
    HiveBuilder software;
    software.setString("Microsoft\\Windows NT\\CurrentVersion", "ProductName", "Windows 10 Pro");
    // Windows 11 keeps "Windows 10" in ProductName, so only the build tells them apart: 22631 is
    // above 22000, where Windows 11 starts, and the dialog is expected to show "Windows 11".
    software.setString("Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", "22631");
    software.setDword("Microsoft\\Windows NT\\CurrentVersion", "CurrentMajorVersionNumber", 10);
    software.setString("Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\Windows");
    // This account would give the user name kim; the start-up argument lee has to win over it.
    software.setString("Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI", "LastLoggedOnSAMUser",
                       ".\\kim");
    HiveBuilder system;
    // Only ControlSet001 is written, with no Select key to name the current set, and the PC name
    // must still be found.
    system.setString("ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", "PC-07");
    system.setString("ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE",
                     "AMD64");
    writeFile(config + "/SOFTWARE", software.bytes());
    writeFile(config + "/SYSTEM", system.bytes());
    QVERIFY(
        d.start({QStringLiteral("--root"), QStringLiteral("C:=") + QString::fromStdString(d.folder.root()),
                 QStringLiteral("--user-name"), QStringLiteral("lee")}));
    QStringList shown;
    bool editable = false;
    guitest::onNextModal<CUserInfoDialog>([&](CUserInfoDialog* dialog) {
      // The order of the ids fixes the order of the expected list below: Windows, a dash, the PC
      // name and the user name. The result name is appended after the loop.
      for (const char* id : {"1015", "1013", "1011", "1012"}) {
        auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(id));
        shown << edit->text();
        editable = !edit->isReadOnly();
      }
      shown << dialog->resultNameEdit()->text();
      dialog->findChild<QLineEdit*>(QStringLiteral("1011"))->setText(QStringLiteral("PC-08"));
      dialog->groupNameEdit()->setText(QStringLiteral("HQ"));
      dialog->brandButton()->setChecked(true);
      dialog->confirm();
    });
    d.frame().searchView()->startButton()->click();
    const QString today = QString::fromStdString(AppUtil::dateStamp(false));
    QCOMPARE(shown, (QStringList{QStringLiteral("Windows 11"), QStringLiteral("-"), QStringLiteral("PC-07"),
                                 QStringLiteral("lee"), QStringLiteral("PC-07_") + today}));
    QVERIFY(editable);
    // The result name that was still the default follows the new PC name.
    const std::string saved = d.folder.file("CheckOut/IPT/HQ_PC-08_" + today.toStdString() + ".ipt");
    QVERIFY2(exists(saved), saved.c_str());
    // A fresh IptFile loads the file from disk, so the checks see what was saved and not what the
    // open document holds in memory.
    IptFile ipt;
    QVERIFY(ipt.load(saved));
    QCOMPARE(ipt.userInfo().rowText(0), std::string("HQ\tPC-08\tlee\t-\tWindows 11\t0\t-"));
    // The path is the hive's SystemRoot value as that PC knows it, not the test folder that stands
    // in for drive C:.
    QCOMPARE(ipt.swList().cell(0, "PATH"), std::string("C:\\Windows"));

    // A program of the disk added by hand is named as the PC names it, and
    // its double click opens its folder on the disk.
    const std::string added = d.folder.root() + "/Hand Tools/Tool.exe";
    guitest::ProgramFolder::writeProgram(added, "Gamma", "Tool", "7.2", "TOOL.EXE");
    // Queues the answer of the next file dialog. The path is the real one on this machine; the
    // audit must turn the root into C: and the slashes into backslashes.
    d.files.answers << QString::fromStdString(added);
    CSearchView* view = d.frame().searchView();
    view->addButton()->click();
    IptFile* audit = d.app->document()->ipt();
    QCOMPARE(audit->addList().rowCount(), 1);
    QCOMPARE(audit->addList().cell(0, "PATH"), std::string("C:\\Hand Tools\\Tool.exe"));
    // Adding makes the new item current, which gives its place in the list without a search.
    const QModelIndex item = view->list()->currentIndex();
    QVERIFY(item.isValid());
    const QPoint at = view->list()->visualRect(item).center();
    // The plain click comes first because an item view reports a double click only on the item
    // that was last pressed.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(d.desktop.folders.size(), 1);
    QCOMPARE(guitest::slashed(d.desktop.folders[0]), guitest::slashed(d.folder.root() + "/Hand Tools"));
  }

  void endCloseClosesAfterTheSave() {
    Desktop d;
    writeFile(d.folder.file("InsSetting.ini"), "[Setting]\r\nEndClose=1\r\n");
    QVERIFY(d.start());
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    QVERIFY(exists(d.folder.file("CheckOut/IPT/HQ_PC01.ipt")));
    // With EndClose set, the completion message is left out as well, so nothing holds up the
    // closing.
    QVERIFY(d.prompter.messages.isEmpty());
    QVERIFY(!d.frame().isVisible());
  }

  void settingsChangedOnDiskCountAtTheNextAudit() {
    Desktop d;
    QVERIFY(d.start());
    // Only a detailed audit reads a program file under a name the checklist
    // does not list.
    std::filesystem::rename(d.folder.root() + "/Rocket/rocket.exe", d.folder.root() + "/Docs/renamed.exe");
    // Written after start(), so the values count only if the audit reads the file again when it
    // begins.
    writeFile(d.folder.file("InsSetting.ini"), "[Setting]\r\nDetailSearch=1\r\nEndClose=0\r\n");
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("점검을 완료했습니다.")});
    QVERIFY(column(*d.frame().searchView()->model(), 3).contains(QStringLiteral("로켓 5")));

    writeFile(d.folder.file("InsSetting.ini"), "[Setting]\r\nDetailSearch=0\r\nEndClose=2\r\n");
    d.prompter.messages.clear();
    // A new result name keeps the question about an existing file out of this run. EndClose=2 must
    // end it as 1 does above: saved, no message, window closed.
    confirmUserInfo(QStringLiteral("PC02"));
    d.frame().searchView()->startButton()->click();
    QVERIFY(exists(d.folder.file("CheckOut/IPT/HQ_PC02.ipt")));
    QVERIFY(d.prompter.messages.isEmpty());
    QVERIFY(!d.frame().isVisible());
  }

  void addToListAppendsAndRefusesDuplicates() {
    Desktop d;
    QVERIFY(d.start());
    CSearchView* view = d.frame().searchView();
    // Nothing is audited yet, so there is no list to add to and the refusal comes without an
    // answer being queued for a file dialog.
    view->addButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("Open된 IPT 파일이 없습니다.")});
    d.prompter.messages.clear();

    confirmUserInfo();
    view->startButton()->click();
    d.prompter.messages.clear();
    const std::string added = d.folder.file("extra/Tool.exe");
    guitest::ProgramFolder::writeProgram(added, "Gamma", "Tool", "7.2", "TOOL.EXE");
    // A file dialog answers with '/' on every system; the audit keeps the system's own form.
    d.files.answers << QDir::fromNativeSeparators(QString::fromStdString(added));
    view->addButton()->click();
    QCOMPARE(d.files.lastFilter, QStringLiteral("Execute File (*.exe)"));
    QVERIFY(d.prompter.messages.isEmpty());
    const AuditListModel& model = *view->model();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(3, 0)).toString(), QStringLiteral("004"));
    QCOMPARE(model.data(model.index(3, 1)).toString(), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(3, 3)).toString(), QStringLiteral("Tool"));
    QCOMPARE(view->list()->currentIndex().row(), 3);
    QVERIFY(d.app->document()->ipt()->addList().rowCount() == 1);
    QCOMPARE(QString::fromStdString(d.app->document()->ipt()->addList().cell(0, col::kPath)),
             QDir::toNativeSeparators(QString::fromStdString(added)));

    // The same file again, after sorting: the item is found by its number.
    QTest::mouseClick(view->list()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(view->list()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    d.files.answers << QString::fromStdString(added);
    view->addButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("이미 등록되어 있습니다.")});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(view->list()->currentIndex().row(), 0)).toString(),
             QStringLiteral("004"));

    d.prompter.messages.clear();
    const std::string plain = d.folder.file("extra/plain.exe");
    // Plain text under an .exe name carries no program information, so it is refused and never
    // reaches the list.
    writeFile(plain, "no program");
    d.files.answers << QString::fromStdString(plain);
    view->addButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("파일 정보가 없습니다.")});

    // Cancelled dialog: nothing happens.
    d.prompter.messages.clear();
    // No answer is queued, which the test's file dialog treats as cancelled.
    view->addButton()->click();
    QVERIFY(d.prompter.messages.isEmpty());

    // A double click on the hand-added item opens the folder of its file.
    d.frame().resize(1000, 700);
    d.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.frame()));
    // The sort above moved the item, so it is looked up by its mark "3" in column 1. indexOf()
    // gives -1 when there is none, hence the check before the row is used.
    const int handAdded = static_cast<int>(column(model, 1).indexOf(QStringLiteral("3")));
    QVERIFY(handAdded >= 0);
    const QRect cell = view->list()->visualRect(model.index(handAdded, 2));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(d.desktop.folders.size(), 1);
    QCOMPARE(guitest::slashed(d.desktop.folders[0]), guitest::slashed(d.folder.file("extra")));

    // The audit file cannot be rewritten: the row stays out of the list.
    std::filesystem::remove_all(d.folder.file("CheckOut/IPT"));
    const std::string other = d.folder.file("extra/Other.exe");
    guitest::ProgramFolder::writeProgram(other, "Delta", "Other", "1.0", "OTHER.EXE");
    d.files.answers << QString::fromStdString(other);
    view->addButton()->click();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("목록추가(저장) 실패")});
    // The saved file and the list have to agree: a row that could not be written must not be
    // shown.
    QCOMPARE(model.rowCount(), 4);
  }

  void addDialogStartsWhereProgramsAreInstalled() {
    // An audit has to be open first, since the add button refuses without one. The dialog is
    // cancelled, but the folder it was asked to start in has been recorded by then.
    const auto folderOfTheDialog = [](Desktop& d) {
      confirmUserInfo();
      d.frame().searchView()->startButton()->click();
      d.frame().searchView()->addButton()->click();  // cancelled
      return d.files.lastFolder;
    };
    {
      Desktop d;
      QVERIFY(d.start());
#ifdef Q_OS_WIN
      const QString expected =
          QDir::toNativeSeparators(qEnvironmentVariable("ProgramFiles", "C:\\Program Files"));
#else
      const QString expected = QDir::homePath();
#endif
      QCOMPARE(folderOfTheDialog(d), expected);
    }
    {
      // With --root, that root's "Program Files", else the root.
      Desktop d;
      QVERIFY(d.start({QStringLiteral("--root"), QString::fromStdString(d.folder.root())}));
      d.app->windowContext().scanSources = [&d] { return d.folder.sources(); };
      // The test tree has no "Program Files" yet, so the dialog falls back to the root itself.
      QCOMPARE(guitest::slashed(folderOfTheDialog(d)), guitest::slashed(d.folder.root()));
      std::filesystem::create_directories(d.folder.root() + "/Program Files");
      // The same audit is still open, so only the folder is new. The start folder must be worked
      // out again at each opening; one remembered from the first would still be the root.
      d.frame().searchView()->addButton()->click();
      QCOMPARE(guitest::slashed(d.files.lastFolder), guitest::slashed(d.folder.root() + "/Program Files"));
    }
  }

  void doubleClickOpensTheFolder() {
    Desktop d;
    QVERIFY(d.start());
    confirmUserInfo();
    d.frame().searchView()->startButton()->click();
    QTableView* list = d.frame().searchView()->list();
    const AuditListModel& model = *d.frame().searchView()->model();
    int row = -1;
    // The row is searched by product name because the order of scanned items is not fixed. If it
    // is missing, row stays -1 and the check below stops the test.
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.data(model.index(r, 3)).toString() == QStringLiteral("로켓 5")) row = r;
    QVERIFY(row >= 0);
    const QRect cell = list->visualRect(model.index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // One click and one double click may open the folder only once. The path is compared by its
    // end, since the folder above it belongs to this run.
    QCOMPARE(d.desktop.folders.size(), 1);
    QVERIFY(guitest::slashed(d.desktop.folders[0]).endsWith(QStringLiteral("/drive/Rocket")));
  }
};

// The macro supplies main() with a QApplication, which the widgets need. The class is declared in
// a .cpp, so its meta-object code has to be included here after it.
QTEST_MAIN(AuditViewTest)
#include "AuditViewTest.moc"
