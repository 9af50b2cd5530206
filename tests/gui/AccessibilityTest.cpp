// The aggregation view, the result view, the print dialog and the update
// dialog as assistive technology and the keyboard meet them: every control
// takes the focus by Tab and has a name (its text or its given name), and the
// cells of the lists give their texts.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include "GuiTestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "gui/app/QtText.h"
#include "gui/collect/CJoinView.h"
#include "gui/collect/ProgramListModel.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/CResultView.h"
#include "gui/result/IllegalCopyChart.h"
#include "gui/result/InstallListModel.h"
#include "gui/result/ResultGridModel.h"
#include "gui/update/CUpdateDialog.h"
#include "update/MasterUpdate.h"

using guitest::Desktop;

namespace {

QString accessibleName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face != nullptr ? face->text(QAccessible::Name) : QString();
}

bool isControl(QWidget* w) {
  // A header is its table's part (a click on it sorts).
  if (qobject_cast<QHeaderView*>(w) != nullptr) return false;
  return qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr ||
         qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<IllegalCopyChart*>(w) != nullptr ||
         // A combo box's own line edit is the combo box's part.
         (qobject_cast<QLineEdit*>(w) != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) == nullptr);
}

// The visible controls of `window` that Tab does not reach or that have no
// name, as "objectName (class): what is wrong".
QStringList gaps(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || !isControl(w)) continue;
    const QString who = w->objectName() + QStringLiteral(" (") +
                        QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(")");
    if (!(w->focusPolicy() & Qt::TabFocus)) out << who + QStringLiteral(": not reached by Tab");
    // A control without a name of its own would be announced by the title
    // of the box around it.
    auto* button = qobject_cast<QAbstractButton*>(w);
    const QString own = !w->accessibleName().isEmpty() ? w->accessibleName()
                        : button != nullptr            ? button->text().remove(QLatin1Char('&'))
                                                       : QString();
    if (own.trimmed().isEmpty() || accessibleName(w).trimmed().isEmpty())
      out << who + QStringLiteral(": no name");
  }
  return out;
}

QString gapsOf(QWidget* window) { return gaps(window).join(QStringLiteral("; ")); }

// The text a table's accessible cell gives.
QString cellText(QAbstractItemView* list, int row, int column) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
  if (face == nullptr || face->tableInterface() == nullptr) return QStringLiteral("<no table>");
  QAccessibleInterface* cell = face->tableInterface()->cellAt(row, column);
  return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  void everyControlIsReachedAndNamed() {
    Desktop d;
    const std::string ipt = guitest::auditWithCli(d.folder, "HQ", "PC01");
    QVERIFY(!ipt.empty());
    const std::string tls = d.folder.file("t.tls");
    QCOMPARE(testing_support::runCli({"collect", "--home", d.folder.path(), "-o", tls, ipt}).exitCode, 0);
    const std::string rst = d.folder.file("r.rst");
    QCOMPARE(testing_support::runCli({"result", "--home", d.folder.path(), tls, "-o", rst, "--check-dept",
                                      "IT", "--checker", "Kim", "--confirm-dept", "IT", "--confirmer", "Lee"})
                 .exitCode,
             0);
    QVERIFY(d.start());
    d.frame().resize(1100, 700);
    d.frame().show();

    // The aggregation view with its totals.
    d.frame().openFile(ui::pathToQ(tls));
    CJoinView& join = *d.frame().joinView();
    QVERIFY2(gapsOf(&join).isEmpty(), qPrintable(gapsOf(&join)));
    QVERIFY(join.model()->rowCount() > 0);
    QCOMPARE(cellText(join.programList(), 0, 2), ui::toQ(join.model()->cells(0)[2]));
    // Space ticks an audit file and a program, as a click on the box does.
    join.fillFileList();
    QVERIFY(join.fileList()->topLevelItemCount() > 0);
    join.fileList()->setCurrentItem(join.fileList()->topLevelItem(0));
    QTest::keyClick(join.fileList(), Qt::Key_Space);
    QCOMPARE(join.fileList()->topLevelItem(0)->checkState(0), Qt::Checked);
    const bool checked = join.model()->isChecked(0);
    join.programList()->setCurrentIndex(join.model()->index(0, 0));
    QTest::keyClick(join.programList(), Qt::Key_Space);
    QCOMPARE(join.model()->isChecked(0), !checked);
    // The box that checks every audit file answers its accessible Toggle
    // action, which changes its state without a click.
    QAccessibleInterface* all = QAccessible::queryAccessibleInterface(join.checkAllBox());
    QVERIFY(all != nullptr && all->actionInterface() != nullptr);
    all->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(join.checkAllBox()->isChecked());
    for (int i = 0; i < join.fileList()->topLevelItemCount(); ++i)
      QCOMPARE(join.fileList()->topLevelItem(i)->checkState(0), Qt::Checked);
    all->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(join.fileList()->topLevelItem(0)->checkState(0), Qt::Unchecked);

    // The result view with its installation list shown.
    d.frame().openFile(ui::pathToQ(rst));
    CResultView& result = *d.frame().resultView();
    result.onInstallInfo();
    ResultGridModel& model = *result.model();
    QVERIFY(model.rowCount() > 0);
    result.programList()->editCell(0, ResultGrid::kLicensed);
    QVERIFY2(gapsOf(&result).isEmpty(), qPrintable(gapsOf(&result)));
    for (int c : {int(ResultGrid::kProduct), int(ResultGrid::kInstall), int(ResultGrid::kRate)})
      QCOMPARE(cellText(result.programList(), 0, c), ui::toQ(model.grid().text(0, c)));
    // The editor is named after the program and the count it edits.
    const QString product = ui::toQ(model.grid().text(0, ResultGrid::kProduct));
    QVERIFY(!product.isEmpty());
    QCOMPARE(accessibleName(result.programList()->editor()), product + QStringLiteral(" — 정품수량"));
    result.programList()->editCell(0, ResultGrid::kInstall);
    QCOMPARE(accessibleName(result.programList()->editor()), product + QStringLiteral(" — 설치수량"));
    QTest::keyClick(result.programList()->editor(), Qt::Key_Escape);
    // A row is ticked for "목록삭제" by Space on its first cell.
    result.programList()->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(result.programList(), Qt::Key_Space);
    QVERIFY(model.isTicked(0));
    result.showInstallations(static_cast<int>(AppUtil::toInt(model.grid().text(0, 0))) - 1);
    QVERIFY(result.installModel()->rowCount() > 0);
    QCOMPARE(cellText(result.installList(), 0, 2), ui::toQ(result.installModel()->row(0)[2]));

    // The print dialog and the update dialog.
    QPrinter printer;
    CReportPrintDlg print(d.app->windowContext(), *d.app->document(), printer);
    print.show();
    QVERIFY2(gapsOf(&print).isEmpty(), qPrintable(gapsOf(&print)));
    UpdateJob job;
    CUpdateDialog update(d.app->windowContext(), *d.app->document(), job);
    update.show();
    QVERIFY2(gapsOf(&update).isEmpty(), qPrintable(gapsOf(&update)));
  }
};

int main(int argc, char** argv) {
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  AccessibilityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
