// The aggregation view, the result view with its editable grid, the print
// dialog and Export as .xlsx, driven through the real widgets: three audit
// files (one damaged, answered "go on" and then "stop"), a result built on
// the worker, counts edited by keys and clicks with every refusal, delete,
// save and reload, a PDF whose text pdftotext reads, the preview closed by
// the test; the print command's questions, its print dialog, and the page
// setup that the next print and the preview follow.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#ifdef QUORVANTA_PRINT_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "GuiTestSupport.h"
#include "XlsxReader.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/XlsxFile.h"
#include "gui/app/QtText.h"
#include "gui/collect/CJoinView.h"
#include "gui/collect/ProgramListModel.h"
#include "gui/compare/CCompareDialog.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/report/ReportView.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/CResultView.h"
#include "gui/result/IllegalCopyChart.h"
#include "gui/result/ResultGridModel.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

using guitest::Desktop;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Three audit files in CheckOut/IPT, the middle one damaged.
void writeAudits(Desktop& d) {
  QVERIFY(!guitest::auditWithCli(d.folder, "G", "pc1").empty());
  QVERIFY(!guitest::auditWithCli(d.folder, "G", "pc3").empty());
  writeFile(d.folder.file("CheckOut/IPT/G_pc2.ipt"), "#HEADER_START\r\n1\r\n");
}

void checkAll(CJoinView& view) {
  view.checkAllBox()->setChecked(true);
  view.onCheckAll();
}

// Collects with `answers` for the damaged file and waits for the end.
void collect(Desktop& d, const QString& target) {
  CJoinView& view = *d.frame().joinView();
  d.files.answers = {target};
  QSignalSpy done(&view, &CJoinView::workFinished);
  view.collectButton()->click();
  QVERIFY(done.wait(20000) || done.count() == 1);
}

int rowOfNumber(ResultGridModel& model, const char* number) {
  for (int r = 0; r < model.rowCount(); ++r)
    if (model.grid().text(r, 0) == number) return r;
  return -1;
}

// pdftotext and pdfinfo are programs of the build machine: the Windows
// build's tests, under Wine, print their PDFs but cannot read them back.
#ifdef _WIN32
constexpr bool kPdfReadable = false;
#else
constexpr bool kPdfReadable = true;
#endif

QString pdfText(const std::string& path) {
  std::FILE* pipe = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  QByteArray out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, static_cast<int>(n));
  pclose(pipe);
  return QString::fromUtf8(out);
}

// A result of one audit saved by the command line as saved.rst ("" on failure).
std::string savedResult(Desktop& d) {
  const std::string ipt = guitest::auditWithCli(d.folder, "G", "pc1");
  const std::string tls = d.folder.file("t.tls");
  const std::string rst = d.folder.file("saved.rst");
  if (ipt.empty() ||
      testing_support::runCli({"collect", "--home", d.folder.path(), "-o", tls, ipt}).exitCode != 0)
    return "";
  const auto made =
      testing_support::runCli({"result", "--home", d.folder.path(), tls, "-o", rst, "--check-dept", "IT",
                               "--checker", "Kim", "--confirm-dept", "HR", "--confirmer", "Lee"});
  return made.exitCode == 0 ? rst : "";
}

// The text the page view shows, once its page has loaded.
QString shownText(ReportView* view) { return view->plainText(); }

std::string pdfInfo(const std::string& path) {
  std::FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

class ResultFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  void collectAsksAboutADamagedFileAndBuildsAResult() {
    Desktop d;
    QVERIFY(d.start());
    writeAudits(d);
    d.frame().switchView(CMainFrame::kJoinView);
    CJoinView& view = *d.frame().joinView();
    QCOMPARE(view.fileList()->topLevelItemCount(), 3);
    QVERIFY(!view.resultButton()->isEnabled());

    // Nothing checked: nothing to collect.
    view.collectButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("취합할 대상이 없습니다."));
    // No package list: said first, and nothing is asked or changed.
    std::filesystem::rename(d.folder.file("package.dat"), d.folder.file("package.away"));
    d.app->document()->releasePackage();  // the list read by the click above
    checkAll(view);
    d.files.lastFilter.clear();
    view.collectButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(),
             QStringLiteral("패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)"));
    QVERIFY(d.files.lastFilter.isEmpty());
    QVERIFY(!d.app->document()->holdsTls());
    std::filesystem::rename(d.folder.file("package.away"), d.folder.file("package.dat"));
    view.checkAllBox()->setChecked(false);

    // "No" for the damaged file: the other two are collected and saved.
    checkAll(view);
    d.prompter.answer = false;
    const QString totals = QString::fromStdString(d.folder.file("CheckOut/TLS/two.tls"));
    collect(d, totals);
    QCOMPARE(d.prompter.messages.size(), 2);
    QVERIFY(guitest::slashed(d.prompter.messages[0]).startsWith(guitest::slashed(d.folder.path())));
    QVERIFY(d.prompter.messages[0].endsWith(
        QStringLiteral("G_pc2.ipt 파일을 취합할 수 없습니다. 중지하시겠습니까?")));
    QCOMPARE(d.prompter.messages[1], QStringLiteral("two.tls가 생성되었습니다."));
    // The bar went back to 0 at the damaged second file and counted on from
    // there: that file, the third and the save.
    QCOMPARE(view.progressBar()->maximum(), 4);
    QCOMPARE(view.progressBar()->value(), 3);
    QVERIFY(std::filesystem::exists(ui::pathFromQ(totals)));
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("two.tls - Quorvanta4"));
    QCOMPARE(d.app->document()->tls()->userInfo().rowCount(), 2);
    QVERIFY(view.model()->rowCount() > 0);
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The registered programs are unchecked, all others checked.
    for (int r = 0; r < view.model()->rowCount(); ++r)
      QCOMPARE(view.model()->isChecked(r), view.model()->cells(r)[6] != "2");

    // "Yes": the command ends there, nothing is saved, the list stays empty.
    d.prompter.messages.clear();
    d.prompter.answer = true;
    collect(d, QString::fromStdString(d.folder.file("CheckOut/TLS/stopped.tls")));
    QCOMPARE(d.prompter.messages.size(), 1);
    QVERIFY(!std::filesystem::exists(d.folder.file("CheckOut/TLS/stopped.tls")));
    QCOMPARE(view.model()->rowCount(), 0);
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("two.tls - Quorvanta4"));
    QCOMPARE(d.app->document()->tls()->userInfo().rowCount(), 1);  // the first file only

    // Open the saved totals and build a result on the worker.
    d.frame().openFile(totals);
    QVERIFY(view.resultButton()->isEnabled());
    QSignalSpy built(&view, &CJoinView::resultBuilt);
    view.resultButton()->click();
    QVERIFY(built.wait(20000) || built.count() == 1);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    CResultView& result = *d.frame().resultView();
    QVERIFY(result.model()->rowCount() > 0);
    QCOMPARE(result.companyPanel()->pcCountBox()->text(), QStringLiteral("2"));

    // Print asks to save a result never saved; "No" opens nothing.
    d.prompter.messages.clear();
    d.prompter.answer = false;
    bool opened = false;
    guitest::onNextModal<CReportPrintDlg>(
        [&opened](CReportPrintDlg* dialog) {
          opened = true;
          dialog->reject();
        },
        300);
    d.frame().onPrint();
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("저장하시겠습니까?")});
    QTest::qWait(350);
    QVERIFY(!opened);
  }

  void gridEditsByKeysAndClicks() {
    Desktop d;
    QVERIFY(d.start());
    writeAudits(d);
    std::filesystem::remove(d.folder.file("CheckOut/IPT/G_pc2.ipt"));
    d.frame().switchView(CMainFrame::kJoinView);
    CJoinView& join = *d.frame().joinView();
    checkAll(join);
    collect(d, QString::fromStdString(d.folder.file("CheckOut/TLS/t.tls")));
    QSignalSpy built(&join, &CJoinView::resultBuilt);
    join.resultButton()->click();
    QVERIFY(built.wait(20000) || built.count() == 1);

    CResultView& view = *d.frame().resultView();
    CEditListCtrl& grid = *view.programList();
    ResultGridModel& model = *view.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A program installed on both PCs: install 2, licensed 0.
    int row = -1;
    for (int r = 0; r < model.rowCount() && row < 0; ++r)
      if (model.grid().text(r, ResultGrid::kInstall) == "2" &&
          model.grid().text(r, ResultGrid::kLicensed) == "0")
        row = r;
    QVERIFY(row >= 0);
    // The clicks below land on the grid as the window shows it.
    d.frame().resize(1100, 700);
    d.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.frame()));
    QVERIFY(view.isVisible());
    QVERIFY(grid.visualRect(model.index(row, ResultGrid::kLicensed)).intersects(grid.viewport()->rect()));

    auto click = [&](int r, int c) {
      const QRect cell = grid.visualRect(model.index(r, c));
      QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    };
    auto type = [&](const QString& text) {
      QVERIFY(grid.editing());
      grid.editor()->selectAll();
      QTest::keyClicks(grid.editor(), text);
    };
    const int before = view.chart()->programs().size();
    QVERIFY(before >= 1);

    // Enter stores; the licensed count 1 of 2 gives copies 1 and rate 50.
    click(row, ResultGrid::kLicensed);
    QVERIFY(grid.editing());
    QCOMPARE(grid.editor()->selectedText(), QStringLiteral("0"));
    type(QStringLiteral("1"));
    QTest::keyClick(grid.editor(), Qt::Key_Return);
    QVERIFY(!grid.editing());
    QCOMPARE(model.grid().text(row, ResultGrid::kCopies), std::string("1"));
    QCOMPARE(model.grid().text(row, ResultGrid::kRate), std::string("50"));

    // Digits only: letters never reach the editor.
    click(row, ResultGrid::kInstall);
    grid.editor()->clear();
    QTest::keyClicks(grid.editor(), QStringLiteral("x3"));
    QCOMPARE(grid.editor()->text(), QStringLiteral("3"));
    // Enter with 3 over MAX_CNT 2: refused, the editor stays on the cell
    // with its text selected.
    QTest::keyClick(grid.editor(), Qt::Key_Return);
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("설치수량은 최대 2개 입니다."));
    QVERIFY(grid.editing());
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kInstall));
    QCOMPARE(grid.editor()->selectedText(), QStringLiteral("3"));
    // Esc leaves the cell as it was.
    QTest::keyClick(grid.editor(), Qt::Key_Escape);
    QVERIFY(!grid.editing());
    QCOMPARE(model.grid().text(row, ResultGrid::kInstall), std::string("2"));
    // Esc after a value that would be accepted stores nothing either.
    click(row, ResultGrid::kLicensed);
    type(QStringLiteral("2"));
    QTest::keyClick(grid.editor(), Qt::Key_Escape);
    QVERIFY(!grid.editing());
    QCOMPARE(model.grid().text(row, ResultGrid::kLicensed), std::string("1"));
    QCOMPARE(model.grid().text(row, ResultGrid::kCopies), std::string("1"));

    // Tab into the licensed cell with an install count below it: refused,
    // the editor reopened on the install cell.
    click(row, ResultGrid::kInstall);
    type(QStringLiteral("0"));
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("설치수량이 정품수량 보다 작습니다."));
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kInstall));
    // Tab with a good value moves to the licensed cell; Shift+Tab back.
    type(QStringLiteral("2"));
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kLicensed));
    QTest::keyClick(grid.editor(), Qt::Key_Backtab);
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kInstall));
    QTest::keyClick(grid.editor(), Qt::Key_Escape);

    // Up on the first row and Down on the last leave the editor where it is.
    grid.editCell(0, ResultGrid::kInstall);
    QTest::keyClick(grid.editor(), Qt::Key_Up);
    QVERIFY(grid.editing());
    QCOMPARE(grid.editor()->editRow(), 0);
    const int last = model.rowCount() - 1;
    grid.editCell(last, ResultGrid::kLicensed);
    QTest::keyClick(grid.editor(), Qt::Key_Down);
    QVERIFY(grid.editing());
    QCOMPARE(grid.editor()->editRow(), last);
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kLicensed));
    QTest::keyClick(grid.editor(), Qt::Key_Escape);

    // A refused edit left pending by a click on another row is validated
    // at that click: the message, and the editor back on the refused cell.
    if (model.rowCount() > 1) {
      const int other = row == 0 ? 1 : 0;
      click(row, ResultGrid::kLicensed);
      type(QStringLiteral("9"));
      click(other, ResultGrid::kNumber);
      QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("정품수량이 설치수량 큼니다."));
      QVERIFY(grid.editing());
      QCOMPARE(grid.editor()->editRow(), row);
      QCOMPARE(grid.editor()->text(), QStringLiteral("9"));
      QCOMPARE(model.grid().text(row, ResultGrid::kLicensed), std::string("1"));
      type(QStringLiteral("2"));
      QTest::keyClick(grid.editor(), Qt::Key_Return);
    }
    // No illegal copies left on that program: the chart drops it.
    QCOMPARE(view.chart()->programs().size(), before - 1);

    // Delete: nothing ticked, then one row ticked.
    view.deleteButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("삭제할 대상이 없습니다."));
    const int rows = model.rowCount();
    const std::string gone = model.grid().text(0, ResultGrid::kNumber);
    model.setTicked(0, true);
    view.deleteButton()->click();
    QCOMPARE(model.rowCount(), rows - 1);

    // Save: the four names are required, then the file is written and read
    // back; the title names it.
    view.saveButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("점검부서를 입력해 주세요"));
    QCOMPARE(QApplication::focusWidget(), view.companyPanel()->box(CompanyInfo::kCheckDeptBox));
    view.companyPanel()->box(CompanyInfo::kCheckDeptBox)->setText(QStringLiteral("전산실"));
    view.companyPanel()->box(CompanyInfo::kCheckerBox)->setText(QStringLiteral("홍길동"));
    view.companyPanel()->box(CompanyInfo::kConfirmDeptBox)->setText(QStringLiteral("감사팀"));
    view.saveButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("확인자명을 입력해 주세요"));
    view.companyPanel()->box(CompanyInfo::kConfirmerBox)->setText(QStringLiteral("김철수"));
    const std::string saved = d.folder.file("CheckOut/RST/r.rst");
    d.files.answers = {ui::pathToQ(saved)};
    view.saveButton()->click();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("r.rst가 생성되었습니다."));
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("r.rst - Quorvanta4"));
    QCOMPARE(model.rowCount(), rows - 1);
    QVERIFY(d.app->document()->rst()->isChanged());
    RstFile reread;
    QVERIFY(reread.load(saved));
    QCOMPARE(reread.swList().rowCount(), rows - 1);
    QCOMPARE(ui::toQ(reread.baseInfo().cell(0, "CORP_NAME")), QStringLiteral("전산실"));

    // Export as .xlsx from the result view.
    if (xlsx::available()) {
      const std::string book = d.folder.file("r.xlsx");
      d.files.answers = {ui::pathToQ(book)};
      d.frame().onFileExport();
      const testing_support::XlsxRows cells = testing_support::readXlsx(book);
      QCOMPARE(static_cast<int>(cells.size()), rows);  // the title row and the programs
      QCOMPARE(QString::fromStdString(cells[0][0].text), QStringLiteral("저작권사"));
      QVERIFY(cells[1][4].number);
    }

    // Print: the dialog shows the confirmation table; a PDF keeps its text.
    QPrinter printer;
    CReportPrintDlg dialog(d.app->windowContext(), *d.app->document(), printer);
    QCOMPARE(dialog.pageList()->currentIndex(), 0);
    QCOMPARE(dialog.pageList()->count(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    const std::string pdf = d.folder.file("table.pdf");
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(ui::pathToQ(pdf));
    QVERIFY(dialog.printTo(file));
    if (kPdfReadable) {
      const QString text = pdfText(pdf);
      QVERIFY2(text.contains(QStringLiteral("점검결과")), qPrintable(text.left(400)));
      QVERIFY2(text.contains(QStringLiteral("전산실")), qPrintable(text.left(400)));
      QVERIFY(text.contains(ui::toQ(reread.swList().cell(0, "PRODUCT"))));
    }
    // The preview opens without blocking the test, which closes it.
    bool previewed = false;
    guitest::onNextModal<QPrintPreviewDialog>([&previewed](QPrintPreviewDialog* p) {
      previewed = true;
      p->reject();
    });
    dialog.onPreview();
    QVERIFY(previewed);
  }

  // Long audit file names are shown whole in the aggregation view's list.
  void auditFileNamesAreShownWhole() {
    Desktop d;
    QVERIFY(d.start());
    const QString name = QStringLiteral("감사팀_vm_20261225_101500_본관3층.ipt");
    std::filesystem::create_directories(d.folder.file("CheckOut/IPT"));
    writeFile(d.folder.file("CheckOut/IPT/" + ui::pathFromQ(name)), "#HEADER_START\r\n");
    d.frame().resize(900, 650);
    d.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.frame()));
    d.frame().switchView(CMainFrame::kJoinView);
    QTreeWidget* list = d.frame().joinView()->fileList();
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem* item = list->topLevelItem(0);
    QCOMPARE(item->toolTip(0), name);
    const QRect shown = list->visualItemRect(item);
    QVERIFY2(list->columnWidth(0) > list->fontMetrics().horizontalAdvance(name),
             qPrintable(QString::number(list->columnWidth(0))));
    QVERIFY2(shown.right() <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(shown.right()).arg(list->viewport()->width())));
  }

  // Tab leaves the lists as in any table; the views' commands have keys.
  void keyboardWayThroughTheViews() {
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());
    d.frame().show();
    d.frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d.frame()));

    d.frame().openFile(QString::fromStdString(d.folder.file("t.tls")));
    CJoinView& join = *d.frame().joinView();
    QVERIFY(join.model()->rowCount() > 1);
    // The columns' widths in pixels; the name columns widen to their
    // longest text but never below their width.
    const auto checkWidths = [](QTableView* list, const std::vector<int>& widths, std::set<int> names) {
      QCOMPARE(list->model()->columnCount(), int(widths.size()));
      for (int c = 0; c < int(widths.size()); ++c) {
        if (names.count(c) != 0)
          QVERIFY2(list->columnWidth(c) >= widths[c], qPrintable(QString::number(c)));
        else
          QCOMPARE(list->columnWidth(c), widths[size_t(c)]);
      }
    };
    checkWidths(join.programList(), {50, 120, 170, 70, 85, 65, 40, 50}, {1, 2, 4});
    join.programList()->setFocus();
    join.programList()->setCurrentIndex(join.model()->index(0, 0));
    QTest::keyClick(join.programList(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != join.programList());
    // Alt+C is "취합하기": nothing is checked.
    d.prompter.messages.clear();
    QTest::keyClick(&d.frame(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("취합할 대상이 없습니다.")});

    d.frame().openFile(ui::pathToQ(rst));
    CResultView& view = *d.frame().resultView();
    CEditListCtrl& grid = *view.programList();
    QVERIFY(view.model()->rowCount() > 0);
    checkWidths(&grid, {50, 80, 80, 70, 80, 70, 70, 70, 100, 40, 60}, {1, 2, 4});
    grid.setFocus();
    grid.setCurrentIndex(view.model()->index(0, ResultGrid::kProduct));
    QTest::keyClick(&grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != &grid);
    // In the editor Tab still moves between the counts.
    grid.editCell(0, ResultGrid::kInstall);
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
    QVERIFY(grid.editing());
    QCOMPARE(grid.editor()->editColumn(), int(ResultGrid::kLicensed));

    // Ctrl+S stores the count being typed, then saves (the save dialog,
    // cancelled here).
    grid.editor()->selectAll();
    QTest::keyClicks(grid.editor(), QStringLiteral("0"));
    d.prompter.messages.clear();
    d.files.lastFilter.clear();
    QTest::keyClick(grid.editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(view.model()->grid().text(0, ResultGrid::kLicensed), std::string("0"));
    QCOMPARE(d.files.lastFilter, QStringLiteral("RST 문서 (*.rst)"));
    QVERIFY(d.prompter.messages.isEmpty());
    // Alt+D is "목록삭제", Alt+I "설치정보 보이기", Alt+E "확장(▲)".
    QTest::keyClick(&d.frame(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("삭제할 대상이 없습니다.")});
    QTest::keyClick(&d.frame(), Qt::Key_I, Qt::AltModifier);
    QVERIFY(view.installList()->isVisible());
    QCOMPARE(view.installInfoButton()->text(), QStringLiteral("설치정보 숨기기"));
    QTest::keyClick(&d.frame(), Qt::Key_I, Qt::AltModifier);
    QVERIFY(view.installList()->isHidden());
    QCOMPARE(view.installInfoButton()->text(), QStringLiteral("설치정보 보이기"));
    QTest::keyClick(&d.frame(), Qt::Key_E, Qt::AltModifier);
    QVERIFY(view.companyPanel()->isHidden());
    QCOMPARE(view.expandButton()->text(), QStringLiteral("축소(▼)"));
    // Saving with the panel collapsed expands it first.
    d.files.lastFilter.clear();
    QTest::keyClick(&d.frame(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(d.files.lastFilter, QStringLiteral("RST 문서 (*.rst)"));
    QVERIFY(view.companyPanel()->isVisible());
    QCOMPARE(view.expandButton()->text(), QStringLiteral("확장(▲)"));
  }

  // At the smallest window and at the one the program opens with, the
  // grid's counts (설치수량 to 불법복제율) are in view without a sideways
  // scroll, whatever the names' length: the chart goes below the grid and
  // the names narrow. A wide window has the chart beside the grid and the
  // names wider again.
  void theCountsStayInViewAtEveryWindowSize() {
    Desktop d;
    QVERIFY(d.start());
    RstFile& rst = *d.app->document()->rst();
    const std::string longName(60, 'N');
    for (int i = 0; i < 6; ++i)
      QVERIFY(rst.swList().addRowText("7\t1\t1\tCompany " + longName + "\tProduct " + longName + " " +
                                          std::to_string(i) + "\t1\t" + longName + ".exe\t5\t" +
                                          std::to_string(i % 3) + "\t0\t5\tN",
                                      "\t") >= 0);
    CMainFrame& frame = d.frame();
    CResultView& view = *frame.resultView();
    view.fillProgramList();
    frame.switchView(CMainFrame::kResultView);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CEditListCtrl& grid = *view.programList();
    const QSize opened = frame.size();
    int narrowName = 0;
    const struct {
      QSize size;
      bool wide;
    } cases[] = {{frame.minimumSize(), false}, {opened, opened.width() >= 1200}, {QSize(1400, 800), true}};
    for (const auto& c : cases) {
      frame.resize(c.size);
      QTRY_COMPARE(frame.size(), c.size.expandedTo(frame.minimumSize()));
      QCoreApplication::processEvents();
      const QString at = QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height());
      for (int column = ResultGrid::kInstall; column <= ResultGrid::kRate; ++column) {
        const int x = grid.columnViewportPosition(column);
        QVERIFY2(x >= 0 && x + grid.columnWidth(column) <= grid.viewport()->width(),
                 qPrintable(QStringLiteral("%1: column %2 at %3 + %4 of %5")
                                .arg(at)
                                .arg(column)
                                .arg(x)
                                .arg(grid.columnWidth(column))
                                .arg(grid.viewport()->width())));
      }
      QVERIFY2(view.chart()->isVisible() && view.chart()->height() > 40 && view.chart()->shownBars() >= 1,
               qPrintable(at));
      if (c.wide) {
        QVERIFY2(!view.chartBelow(), qPrintable(at));
        QVERIFY(view.chart()->geometry().left() >= grid.geometry().right());
        QVERIFY(grid.columnWidth(ResultGrid::kProduct) > narrowName);
      }
      if (c.size == frame.minimumSize()) {
        QVERIFY2(view.chartBelow(), qPrintable(at));
        narrowName = grid.columnWidth(ResultGrid::kProduct);
      }
    }
  }

  // The print command without a saved result asks to load one; the dialog's
  // "인쇄" prints through the print dialog, here to a PDF file.
  void printAsksForASavedResultAndPrintsThroughThePrintDialog() {
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());

    // "No": nothing is opened.
    d.prompter.answer = false;
    bool opened = false;
    guitest::onNextModal<CReportPrintDlg>(
        [&opened](CReportPrintDlg* dialog) {
          opened = true;
          dialog->reject();
        },
        300);
    d.frame().onPrint();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("저장된 결과 파일을 불러오시겠습니까?"));
    QVERIFY(!opened);
    QTest::qWait(350);  // the watch above gives up
    QVERIFY(!opened);

    // "Yes" and a damaged file: the result view is shown first, then the
    // message; nothing is loaded.
    const std::string damaged = d.folder.file("damaged.rst");
    writeFile(damaged, "#HEADER_START\r\n1\r\n");
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kAuditView));
    d.prompter.answer = true;
    d.prompter.messages.clear();
    d.files.answers = {ui::pathToQ(damaged)};
    d.frame().onPrint();
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("해당 파일이 존재하지 않거나 손상되었습니다."));
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    QVERIFY(!d.app->document()->rst()->isLoaded());
    d.frame().switchView(CMainFrame::kAuditView);

#ifdef _WIN32
    QSKIP("Windows shows its own print dialog, which a test cannot answer");
#endif
    // "Yes" and a saved result: the result view shows it and the dialog
    // opens; its "인쇄" goes through the print dialog to the PDF file chosen.
    d.prompter.answer = true;
    d.files.answers = {ui::pathToQ(rst)};
    const std::string pdf = d.folder.file("printed.pdf");
    QPrinter& printer = d.frame().printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ui::pathToQ(pdf));
    bool printDialogShown = false;
    guitest::onNextModal<CReportPrintDlg>([&](CReportPrintDlg* dialog) {
      opened = true;
      QCOMPARE(dialog->pageList()->count(), 5);
      QCOMPARE(dialog->pageList()->itemText(4), QStringLiteral("부서별 현황"));
      QTRY_VERIFY_WITH_TIMEOUT(dialog->pageLoaded(), 30000);
      guitest::onNextModal<QPrintDialog>([&printDialogShown](QPrintDialog* print) {
        printDialogShown = true;
        print->accept();
      });
      dialog->printButton()->click();
      dialog->reject();
    });
    d.frame().onPrint();
    QVERIFY(opened);
    QVERIFY(printDialogShown);
    QCOMPARE(d.frame().activeView(), int(CMainFrame::kResultView));
    QCOMPARE(d.frame().windowTitle(), QStringLiteral("saved.rst - Quorvanta4"));
    QVERIFY(d.frame().resultView()->model()->rowCount() > 0);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("SW 점검결과 확인표")), qPrintable(text.left(400)));
    QVERIFY(text.contains(ui::toQ(d.app->document()->rst()->swList().cell(0, "PRODUCT"))));
    QVERIFY2(text.contains(QStringLiteral("총 1대 PC")), qPrintable(text));
  }

  // A page that cannot be written on a selection is said; the page shown
  // stays.
  void aPageThatCannotBeWrittenIsSaid() {
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());
    d.frame().openFile(ui::pathToQ(rst));
    QPrinter printer;
    CReportPrintDlg dialog(d.app->windowContext(), *d.app->document(), printer);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    QVERIFY(d.prompter.messages.isEmpty());
    // A file where the pages' folder should be.
    std::filesystem::remove_all(d.folder.file("CheckOut/RST"));
    writeFile(d.folder.file("CheckOut/RST"), "not a folder");
    dialog.pageList()->setFocus();
    QTest::keyClick(dialog.pageList(), Qt::Key_Down);
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("인쇄 페이지 생성에 실패하였습니다.")});
    QVERIFY(dialog.pageLoaded());
  }

  // "TLS 파일" lists the totals files; collecting merges the checked ones
  // into what one collection of all their audits would have written.
  void totalsFilesAreMerged() {
    Desktop d;
    const std::string a = guitest::auditWithCli(d.folder, "G", "pc1");
    const std::string b = guitest::auditWithCli(d.folder, "H", "pc2");
    QVERIFY(!a.empty() && !b.empty());
    const std::string tls = d.folder.file("CheckOut/TLS");
    QVERIFY(AppUtil::createFolderPath(tls));
    for (const auto& [ipt, out] : {std::pair{a, tls + "/a.tls"}, std::pair{b, tls + "/b.tls"},
                                   std::pair{std::string(), d.folder.file("both.tls")}}) {
      std::vector<std::string> args = {"collect", "--home", d.folder.path(), "-o", out};
      if (ipt.empty())
        args.insert(args.end(), {a, b});
      else
        args.push_back(ipt);
      QCOMPARE(testing_support::runCli(args).exitCode, 0);
    }
    QVERIFY(d.start());
    d.frame().switchView(CMainFrame::kJoinView);
    CJoinView& view = *d.frame().joinView();
    view.fileKindBox()->setCurrentIndex(1);
    QCOMPARE(view.fileList()->topLevelItemCount(), 2);
    checkAll(view);
    collect(d, ui::pathToQ(tls + "/m.tls"));
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("m.tls가 생성되었습니다."));
    QCOMPARE(readFile(tls + "/m.tls"), readFile(d.folder.file("both.tls")));
    QVERIFY(view.model()->rowCount() > 0);
    QVERIFY(view.collectButton()->isEnabled());

    // The merged file may not replace a part.
    view.fillFileList();
    checkAll(view);
    d.files.answers = {ui::pathToQ(tls + "/a.tls")};
    view.collectButton()->click();
    QVERIFY(d.prompter.messages.takeLast().contains(QStringLiteral("a.tls")));
    QVERIFY(!view.busy());
  }

  // 파일 › 비교: two totals files compared in a window of their own, sorted
  // by a title's click, exported and shown in the print dialog.
  void twoRoundsAreCompared() {
    Desktop d;
    const std::string a = guitest::auditWithCli(d.folder, "G", "pc1");
    const std::string b = guitest::auditWithCli(d.folder, "G", "pc2");
    QVERIFY(!a.empty() && !b.empty());
    const std::string before = d.folder.file("before.tls"), after = d.folder.file("after.tls");
    QCOMPARE(testing_support::runCli({"collect", "--home", d.folder.path(), "-o", before, a}).exitCode, 0);
    QCOMPARE(testing_support::runCli({"collect", "--home", d.folder.path(), "-o", after, a, b}).exitCode, 0);
    QVERIFY(d.start());

    // Files of two kinds are refused.
    d.files.answers = {ui::pathToQ(before), ui::pathToQ(a)};
    CCompareDialog::compareFiles(d.app->windowContext(), *d.app->document(), d.frame().printer(), &d.frame());
    QCOMPARE(d.prompter.messages.takeLast(),
             QStringLiteral("같은 종류의 두 파일(IPT, TLS 또는 RST)을 선택해 주십시요."));

    const std::string sheet = d.folder.file("compare.xls");
    bool shown = false;
    guitest::onNextModal<CCompareDialog>([&](CCompareDialog* dialog) {
      shown = true;
      QAbstractItemModel* pcs = dialog->pcTable()->model();
      QCOMPARE(pcs->rowCount(), 1);
      QCOMPARE(pcs->index(0, 0).data().toString(), QStringLiteral("PC 추가"));
      QAbstractItemModel* programs = dialog->programTable()->model();
      QVERIFY(programs->rowCount() > 0);
      // By "현재 설치" (column 6), as numbers: descending first.
      dialog->programTable()->sortByColumn(6, Qt::DescendingOrder);
      for (int r = 1; r < programs->rowCount(); ++r)
        QVERIFY(programs->index(r - 1, 6).data().toString().toInt() >=
                programs->index(r, 6).data().toString().toInt());
      d.files.answers = {ui::pathToQ(sheet)};
      QVERIFY(dialog->exportTables());
      guitest::onNextModal<CReportPrintDlg>([](CReportPrintDlg* print) {
        QCOMPARE(print->pageList()->count(), 1);
        QCOMPARE(print->pageList()->itemText(0), QStringLiteral("점검결과 비교"));
        QTRY_VERIFY_WITH_TIMEOUT(print->pageLoaded(), 30000);
        print->reject();
      });
      dialog->printButton()->click();
      dialog->accept();
    });
    d.files.answers = {ui::pathToQ(before), ui::pathToQ(after)};
    CCompareDialog::compareFiles(d.app->windowContext(), *d.app->document(), d.frame().printer(), &d.frame());
    QVERIFY(shown);
    QVERIFY(ui::toQ(readFile(sheet)).startsWith(QStringLiteral("프로그램별 비교\r\n")));
  }

  // The grid filtered by department: "전체" first, then the result's groups;
  // a group shows the programs installed on its PCs, also after sorting.
  void theGridIsFilteredByGroup() {
    Desktop d;
    QVERIFY(d.start());
    const std::string rst = d.folder.file("groups.rst");
    writeFile(
        rst,
        testing_support::crlf(
            {"#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START", "#BASEINFO_END", "#SWLIST_START",
             "300\t1\t1\tAcme\tWriter\t1\tw.exe\t2\t0\t100", "301\t1\t1\tAcme\tDraw\t1\td.exe\t1\t0\t100",
             "#SWLIST_END", "#USERINFO_START", ui::fromQ(QStringLiteral("영업부\tS1\tu\tc\to\t0\t-")),
             ui::fromQ(QStringLiteral("개발부\tD1\tu\tc\to\t0\t-")), "#USERINFO_END", "#PCHISTORY_START",
             "0\t0\tw.exe\tC:\\W", "0\t1\tw.exe\tC:\\W", "1\t1\td.exe\tC:\\D", "#PCHISTORY_END"}));
    d.frame().switchView(CMainFrame::kResultView);
    QVERIFY(d.app->document()->rst()->load(rst));
    CResultView& view = *d.frame().resultView();
    view.fillProgramList();
    QComboBox* filter = view.groupFilter();
    QCOMPARE(filter->count(), 3);
    QCOMPARE(filter->itemText(0), QStringLiteral("전체"));
    QCOMPARE(filter->itemText(1), QStringLiteral("영업부"));
    QCOMPARE(filter->currentIndex(), 0);
    auto shownProducts = [&view] {
      QStringList out;
      for (int r = 0; r < view.model()->rowCount(); ++r)
        if (!view.programList()->isRowHidden(r)) out << ui::toQ(view.model()->grid().text(r, 2));
      return out;
    };
    QCOMPARE(shownProducts(), (QStringList{QStringLiteral("Writer"), QStringLiteral("Draw")}));
    filter->setCurrentIndex(1);
    QCOMPARE(shownProducts(), QStringList{QStringLiteral("Writer")});
    filter->setCurrentIndex(2);
    QCOMPARE(shownProducts(), (QStringList{QStringLiteral("Writer"), QStringLiteral("Draw")}));
    filter->setCurrentIndex(1);
    // Sorted by name twice (descending, then ascending): Writer moves down.
    view.programList()->horizontalHeader()->sectionClicked(2);
    view.programList()->horizontalHeader()->sectionClicked(2);
    QCOMPARE(ui::toQ(view.model()->grid().text(1, 2)), QStringLiteral("Writer"));
    QCOMPARE(shownProducts(), QStringList{QStringLiteral("Writer")});
    // Filled again: the group chosen stays.
    view.fillProgramList();
    QCOMPARE(filter->currentText(), QStringLiteral("영업부"));
    QCOMPARE(shownProducts(), QStringList{QStringLiteral("Writer")});
  }

  // The page setup's choice (landscape here) is what the next print and the
  // preview use.
  void pageSetupIsUsedByPrintAndPreview() {
#ifdef _WIN32
    QSKIP("Windows shows its own page setup dialog, which a test cannot answer");
#endif
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());
    d.frame().openFile(ui::pathToQ(rst));
    QPrinter printer(QPrinter::HighResolution);
    CReportPrintDlg dialog(d.app->windowContext(), *d.app->document(), printer);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    bool setUp = false;
    guitest::onNextModal<QPageSetupDialog>([&setUp](QPageSetupDialog* setup) {
      if (auto* landscape = setup->findChild<QRadioButton*>(QStringLiteral("landscape"))) {
        landscape->click();
        setUp = true;
      }
      setup->accept();
    });
    dialog.setupButton()->click();
    QVERIFY(setUp);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);

    const std::string pdf = d.folder.file("landscape.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ui::pathToQ(pdf));
    QVERIFY(dialog.printTo(printer));
    // pdfinfo: "Page size:       841.92 x 594.96 pts (A4)", wider than high.
    const std::string info = pdfInfo(pdf);
    double width = 0, height = 0;
    const size_t size = info.find("Page size:");
    QVERIFY2(size != std::string::npos &&
                 std::sscanf(info.c_str() + size, "Page size: %lf x %lf", &width, &height) == 2,
             info.c_str());
    QVERIFY2(width > height && width > 800, info.c_str());

    int previewPages = 0;
    QPageLayout::Orientation previewOrientation = QPageLayout::Portrait;
    guitest::onNextModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
      if (auto* pages = preview->findChild<QPrintPreviewWidget*>()) {
        QTRY_VERIFY_WITH_TIMEOUT(pages->pageCount() > 0, 30000);
        previewPages = pages->pageCount();
        previewOrientation = pages->orientation();
      }
      preview->reject();
    });
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    dialog.previewButton()->click();
    QVERIFY(previewPages > 0);
    QCOMPARE(previewOrientation, QPageLayout::Landscape);
  }
  // Export's save dialog: a name typed without an extension gets the one of
  // the file type chosen, so "Excel 통합 문서" gives a workbook.
  void aTypedNameGetsTheChosenTypesExtension() {
    testing_support::TempDir dir;
    ui::DialogFileChooser chooser;
    const struct {
      int type;
      const char* file;
    } cases[] = {{0, "book.xls"}, {1, "book.txt"}, {2, "book.xlsx"}};
    for (const auto& c : cases) {
      bool driven = false;
      guitest::onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (types != nullptr && name != nullptr) {
          types->setCurrentIndex(c.type);
          // What a pick in the list sends.
          emit types->activated(c.type);
          emit types->textActivated(types->currentText());
          name->setText(QStringLiteral("book"));
          driven = true;
        }
        QMetaObject::invokeMethod(dialog, "accept");
      });
      const QString chosen = chooser.saveFile(
          nullptr, QStringLiteral("내보내기"), ui::pathToQ(dir.path()), QStringLiteral("20261225"),
          QStringLiteral("Excel 문서 (*.xls);;TEXT 문서 (*.txt);;Excel 통합 문서 (*.xlsx)"),
          QStringLiteral("xls"));
      QVERIFY(driven);
      QCOMPARE(QFileInfo(chosen).fileName(), QString::fromLatin1(c.file));
    }
  }

  // A program folder given as a relative path (--home .) still shows the page.
  void aRelativeProgramFolderShowsThePage() {
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());
    d.frame().openFile(ui::pathToQ(rst));
    const QString before = QDir::currentPath();
    const std::string folder = AppUtil::instance().appFolder();
    QVERIFY(QDir::setCurrent(ui::pathToQ(folder)));
    AppUtil::instance().setAppFolder("./");
    QPrinter printer;
    bool loaded = false;
    {
      CReportPrintDlg dialog(d.app->windowContext(), *d.app->document(), printer);
      QTest::qWaitFor([&dialog] { return dialog.pageLoaded(); }, 30000);
      loaded = dialog.pageLoaded();
    }
    AppUtil::instance().setAppFolder(folder);
    QDir::setCurrent(before);
    QVERIFY(loaded);
  }

  // The usage-per-PC page of more PCs than a part holds (three here) is shown
  // part by part, chosen by keyboard in the part list; the PDF holds the part
  // shown. With the usual part size the same result is one page, as before.
  void aLargeUsagePageIsShownInParts() {
    Desktop d;
    QVERIFY(d.start());
    RstFile& rst = *d.app->document()->rst();
    QVERIFY(rst.swList().addRowText("7\t1\t1\tCo\tTool\t1\tp.exe\t7\t0\t0\t7\tN", "\t") >= 0);
    for (int i = 0; i < 7; ++i) {
      const std::string n = std::to_string(i);
      QVERIFY(rst.userInfo().addRowText("G\tNODE" + n + "\tU\tcpu\tos\t1\t-", "\t") >= 0);
      QVERIFY(rst.history().addRowText("0\t" + n + "\tp\tC:\\P\tN", "\t") >= 0);
    }
    auto nodes = [](const QString& text, int from, int to) {  // NODEfrom..NODEto all there
      for (int i = from; i <= to; ++i)
        if (!text.contains(QStringLiteral("NODE%1").arg(i))) return false;
      return true;
    };
    auto noNodes = [](const QString& text, std::initializer_list<int> which) {
      for (int i : which)
        if (text.contains(QStringLiteral("NODE%1").arg(i))) return false;
      return true;
    };
    QPrinter printer;
    {
      CReportPrintDlg whole(d.app->windowContext(), *d.app->document(), printer);
      whole.show();
      QCOMPARE(whole.partList()->count(), 1);
      QTRY_VERIFY_WITH_TIMEOUT(whole.pageLoaded(), 30000);
      QVERIFY(whole.showPage(3));
      QTRY_VERIFY_WITH_TIMEOUT(whole.pageLoaded(), 30000);
      QVERIFY(!whole.partList()->isVisible());
      QVERIFY(nodes(shownText(whole.view()), 0, 6));
    }

    auto owner =
        std::make_unique<CReportPrintDlg>(d.app->windowContext(), *d.app->document(), printer, nullptr, 3);
    CReportPrintDlg& dialog = *owner;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    QVERIFY(!dialog.partList()->isVisible());  // the confirmation table is one page
    QCOMPARE(dialog.partList()->count(), 3);
    QCOMPARE(dialog.partList()->itemText(0), QStringLiteral("PC 1-3 / 7"));
    QCOMPARE(dialog.partList()->itemText(1), QStringLiteral("PC 4-6 / 7"));
    QCOMPARE(dialog.partList()->itemText(2), QStringLiteral("PC 7-7 / 7"));
    QCOMPARE(dialog.partList()->accessibleName(), QStringLiteral("인쇄할 PC 범위"));

    // The page list by keyboard: the entry before its last (the departments
    // page) is the usage per PC, shown from its first part, the part list
    // next in the Tab order.
    dialog.pageList()->setFocus();
    const int width = dialog.width();
    QTest::keyClick(dialog.pageList(), Qt::Key_End);
    QTest::keyClick(dialog.pageList(), Qt::Key_Up);
    QCOMPARE(dialog.pageList()->currentIndex(), 3);
    QVERIFY(dialog.partList()->isVisible());
    QCOMPARE(dialog.width(), width);  // the part list had its place already
    QCOMPARE(dialog.partList()->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    QString text = shownText(dialog.view());
    QVERIFY2(nodes(text, 0, 2) && noNodes(text, {3, 4, 5, 6}), qPrintable(text));
    QTest::keyClick(dialog.pageList(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.partList());

    QTest::keyClick(dialog.partList(), Qt::Key_Down);
    QCOMPARE(dialog.partList()->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    text = shownText(dialog.view());
    QVERIFY2(nodes(text, 3, 5) && noNodes(text, {0, 1, 2, 6}), qPrintable(text));

    // One part file at a time stands in the pages' folder.
    const ReportPages pages(rst);
    auto partFile = [&pages](int first) {
      return pages.folder() + "/" + codepage::cp949ToNative(pages.pcPartFileName(first, 3));
    };
    QVERIFY(testing_support::exists(partFile(3)));
    QVERIFY(!testing_support::exists(partFile(0)));

    const std::string pdf = d.folder.file("part.pdf");
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(ui::pathToQ(pdf));
    QVERIFY(dialog.printTo(file));
    if (kPdfReadable) {
      text = pdfText(pdf);
      QVERIFY2(nodes(text, 3, 5) && noNodes(text, {0, 1, 2, 6}), qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("총 합계 : 3 개")), qPrintable(text));
    }

    // Another page hides the part list; coming back keeps the part chosen.
    QVERIFY(dialog.showPage(2));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    QVERIFY(!dialog.partList()->isVisible());
    QVERIFY(dialog.showPart(2));
    QVERIFY(!dialog.showPart(3));
    QVERIFY(dialog.showPage(3));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    text = shownText(dialog.view());
    QVERIFY2(nodes(text, 6, 6) && noNodes(text, {0, 5}), qPrintable(text));
    QVERIFY(testing_support::exists(partFile(6)));
    owner.reset();
    QVERIFY(!testing_support::exists(partFile(6)));
  }

  // A page view whose renderer ends (as when a page is too big for it) says
  // so, and print and preview give up at once.
  void aRendererThatEndsIsReported() {
#ifdef QUORVANTA_PRINT_WEBENGINE
    Desktop d;
    const std::string rst = savedResult(d);
    QVERIFY(!rst.empty());
    QVERIFY(d.start());
    d.frame().openFile(ui::pathToQ(rst));
    QPrinter printer;
    CReportPrintDlg dialog(d.app->windowContext(), *d.app->document(), printer);
    if (dialog.view()->kind() != ReportView::Kind::kWeb) QSKIP("the page view has no renderer of its own");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
    auto* web = qobject_cast<QWebEngineView*>(dialog.view()->widget());
    QVERIFY(web != nullptr);
    const qint64 renderer = web->page()->renderProcessPid();
    QVERIFY(renderer > 0);
    QSignalSpy failed(&dialog, &CReportPrintDlg::pageFailed);
    QCOMPARE(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    QVERIFY(failed.wait(20000) || failed.count() == 1);
    QCOMPARE(d.prompter.messages.takeLast(), QStringLiteral("인쇄 페이지 생성에 실패하였습니다."));
    QVERIFY(!dialog.pageLoaded());
    QPrinter file;
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(ui::pathToQ(d.folder.file("none.pdf")));
    QVERIFY(!dialog.printTo(file));
    // Choosing a page again shows it in a new renderer.
    QVERIFY(dialog.showPage(0));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pageLoaded(), 30000);
#else
    QSKIP("this build has no web engine; the rich-text view has no renderer of its own");
#endif
  }
};

int main(int argc, char** argv) {
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  ResultFlowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ResultFlowTest.moc"
