// The audit list's model: filled from the three lists of an audit file, the
// header-click rule, items that keep their number and selection.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QtTest>

#include "data/IptFile.h"
#include "gui/app/QtText.h"
#include "gui/audit/AuditListModel.h"

namespace {

// An audit file with "#SWLIST" rows whose VERSION cells are `versions`, one
// "#KEYLIST" row and one "#ADDLIST" row.
void makeAudit(IptFile& audit, const QStringList& versions) {
  // Numbers the software rows from 0, so their cells differ: the first gets company "회사0", the
  // second "회사1".
  int id = 0;
  for (const QString& v : versions) {
    const std::string version = ui::fromQ(v);
    StringList row;
    for (const std::string& column : audit.swList().header()) {
      if (column == "VERSION")
        row.push_back(version);
      else if (column == "DISP_COMPANY")
        row.push_back(ui::fromQ(QStringLiteral("회사")) + std::to_string(id));
      else
        row.push_back(column + std::to_string(id));
    }
    // A negative result means the table refused the row. The row is built from the table's own
    // header, so its cell count fits. A failed QVERIFY leaves this helper but not the test that
    // called it.
    QVERIFY(audit.swList().addRow(row) >= 0);
    ++id;
  }
  for (MultiTable* t : {&audit.keyList(), &audit.addList()}) {
    StringList row;
    for (const std::string& column : t->header()) row.push_back(column == "VERSION" ? "1" : column);
    QVERIFY(t->addRow(row) >= 0);
  }
}

QStringList columnOf(const AuditListModel& model, int c) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r) out << model.data(model.index(r, c)).toString();
  return out;
}

}  // namespace

class AuditListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void fillNumbersTheItemsOverTheThreeLists() {
    IptFile audit;
    makeAudit(audit, {"10", "9"});
    AuditListModel model;
    // Watches the model's signals and indexes from here on and reports a breach as a test failure,
    // so it has to exist before fill().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fill(audit);
    QCOMPARE(model.rowCount(), 4);
    // The item number runs on over all three lists and has three digits; the next column holds the
    // list's own number, 1 to 3.
    QCOMPARE(columnOf(model, 0), (QStringList{"001", "002", "003", "004"}));
    QCOMPARE(columnOf(model, 1), (QStringList{"1", "1", "2", "3"}));
    // "#SWLIST" shows DISP_COMPANY, the other lists COMPANY.
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("회사0"));
    QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("COMPANY"));
    QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("파일경로"));
  }

  void headerClicksSortAsTextsAndAlternate() {
    IptFile audit;
    makeAudit(audit, {"10", "9", "100"});
    AuditListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fill(audit);
    QItemSelectionModel selection(&model);
    // Selected before the first sort, so that the checks at the end can tell whether the selection
    // moved with its item or stayed at row 1.
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(model.sortByHeaderClick(4));  // descending first
    // Compared as texts, "9" comes after "100" and "100" after "10". The two "1" cells are the key
    // list's and add list's rows.
    QCOMPARE(columnOf(model, 4), (QStringList{"9", "100", "10", "1", "1"}));
    QVERIFY(model.sortByHeaderClick(4));  // then ascending
    // Ascending order puts the two "1" rows first; mid(2) skips them.
    QCOMPARE(columnOf(model, 4).mid(2), (QStringList{"10", "100", "9"}));
    QVERIFY(model.sortByHeaderClick(4));  // and descending again
    QCOMPARE(columnOf(model, 4).first(), QStringLiteral("9"));
    // The selected item (number 002, version 9) stays selected where it went.
    const QModelIndexList rows = selection.selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(model.data(model.index(rows[0].row(), 0)).toString(), QStringLiteral("002"));
    QCOMPARE(model.data(model.index(rows[0].row(), 4)).toString(), QStringLiteral("9"));
    // Looks up by the item's number, not its row, and so must follow the sorting too.
    QCOMPARE(model.rowOfNumber(2), rows[0].row());
  }

  void tooFewRowsOrNoSuchColumnSortNothing() {
    IptFile audit;
    AuditListModel model;
    model.fill(audit);
    // A model without rows has nothing to sort and says so by returning false.
    QVERIFY(!model.sortByHeaderClick(0));
    // Three rows are now there, so the refusal below is due to the column and not to the row
    // count.
    makeAudit(audit, {"1"});
    model.fill(audit);
    // kColumns is one past the last valid column index.
    QVERIFY(!model.sortByHeaderClick(AuditListModel::kColumns));
  }
};

QTEST_MAIN(AuditListModelTest)
#include "AuditListModelTest.moc"
