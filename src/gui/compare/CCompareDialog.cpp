/*
 * Compares two rounds of inspection results and shows the outcome as two sortable tables, with
 * export to a spreadsheet and printing. compareFiles is the way in: it asks for two files, checks
 * that their kinds match, loads and compares them, and runs the dialog until it is closed. The
 * constructor takes over the comparison, copies its cells into table models and then empties the
 * PC rows it held. Export and print work from comparison_ and not from the tables, so sorting or
 * the row limit on screen does not affect them.
 */
#include "gui/compare/CCompareDialog.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "appcore/CQuorvanta5Doc.h"
#include "appcore/RoundFiles.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/report/CReportPrintDlg.h"
#include "result/RstFile.h"

namespace {

// A table of cp949 cells; a count column sorts by its number.
QTableView* makeTable(QWidget* parent, const QString& name, const std::vector<std::string>& titles,
                      const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& counts) {
  // The model and the sort proxy belong to `parent`, not to the view, so they stay valid when the
  // view is moved into another widget later.
  auto* model =
      new QStandardItemModel(static_cast<int>(rows.size()), static_cast<int>(titles.size()), parent);
  for (size_t c = 0; c < titles.size(); ++c)
    model->setHeaderData(static_cast<int>(c), Qt::Horizontal, ui::toQ(titles[c]));
  // Cells beyond the last title are dropped, and a row shorter than the titles leaves its
  // remaining cells empty.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && c < titles.size(); ++c) {
      auto* item = new QStandardItem(ui::toQ(rows[r][c]));
      item->setEditable(false);
      bool number = false;
      const long long n = QString::fromStdString(rows[r][c]).toLongLong(&number);
      // The sort value is stored apart from the shown text. As numbers 9 comes before 10, while as
      // text "10" would come before "9". A cell in a count column that does not parse as a whole
      // number falls back to its text.
      if (c < counts.size() && counts[c] && number) {
        item->setData(n, Qt::UserRole);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        item->setData(item->text(), Qt::UserRole);
      }
      model->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  auto* sorted = new QSortFilterProxyModel(parent);
  sorted->setSourceModel(model);
  // Has to be the role under which the sort values were stored above; the default role would sort
  // by the shown text.
  sorted->setSortRole(Qt::UserRole);
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setAccessibleName(name);
  view->setModel(sorted);
  // Turning sorting on sorts at once by the header's current column, so the call that clears the
  // order has to come after it.
  view->setSortingEnabled(true);
  view->sortByColumn(-1, Qt::AscendingOrder);  // the file's order until a title is clicked
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->verticalHeader()->setVisible(false);
  view->horizontalHeader()->setStretchLastSection(true);
  view->resizeColumnsToContents();
  return view;
}

}  // namespace

// The comparison is taken by value and moved in, so the dialog has its own. The context, document
// and printer are held by reference and must outlive it.
CCompareDialog::CCompareDialog(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                               RoundComparison comparison, const QString& beforeName,
                               const QString& afterName, QWidget* parent)
    : QDialog(parent),
      context_(context),
      document_(document),
      printer_(printer),
      comparison_(std::move(comparison)),
      beforeName_(beforeName),
      afterName_(afterName) {
  setObjectName(QStringLiteral("compare"));
  setWindowTitle(QStringLiteral("점검결과 비교"));
  auto* names =
      new QLabel(QStringLiteral("이전: %1\n현재: %2")
                     .arg(QDir::toNativeSeparators(beforeName), QDir::toNativeSeparators(afterName)),
                 this);
  std::vector<std::vector<std::string>> rows;
  for (const auto& p : comparison_.programs) rows.push_back(comparison_.programCells(p));
  // The titles depend on whether licences were compared, so the count flags below are sized from
  // them and not from a fixed number.
  const std::vector<std::string> programTitles = RoundComparison::programTitles(comparison_.licences);
  std::vector<bool> counts(programTitles.size());
  for (size_t c = 0; c < counts.size(); ++c) counts[c] = comparison_.programCellIsCount(c);
  programs_ = makeTable(this, QStringLiteral("프로그램별 비교"), programTitles, rows, counts);
  rows.clear();
  // The window holds the first kWindowRows rows of the PC table; the export
  // and the printed page have them all.
  const size_t allRows = comparison_.holdRows(kWindowRows);
  for (const auto& r : comparison_.pcs) rows.push_back(RoundComparison::pcCells(r));
  // The cells are now in `rows`, so the held PC rows are released. From here on comparison_.pcs is
  // empty, and code added later must not expect the table's rows there.
  comparison_.pcs.clear();
  // With no count flags given, every column of this table sorts as text.
  pcs_ = makeTable(this, QStringLiteral("PC별 비교"), RoundComparison::pcTitles(), rows, {});
  QLabel* more = nullptr;
  // The note appears only when rows were left out; a table of exactly kWindowRows rows gets none.
  if (allRows > kWindowRows) {
    more = new QLabel(QStringLiteral("PC별 비교는 전체 %1행 가운데 처음 %2행만 보여 줍니다. 내보내기와 "
                                     "인쇄에는 모든 행이 들어갑니다.")
                          .arg(QLocale().toString(static_cast<qulonglong>(allRows)),
                               QLocale().toString(static_cast<qulonglong>(kWindowRows))),
                      this);
    more->setObjectName(QStringLiteral("moreRows"));
    more->setWordWrap(true);
  }

  auto* split = new QSplitter(Qt::Vertical, this);
  // Both tables were made as children of the dialog; each is moved into a box under its own title
  // so that the splitter can size the pair.
  for (auto [title, table] : {std::pair{QStringLiteral("프로그램별 비교"), programs_},
                              std::pair{QStringLiteral("PC별 비교"), pcs_}}) {
    auto* box = new QWidget(split);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, box);
    label->setBuddy(table);
    column->addWidget(label);
    table->setParent(box);
    column->addWidget(table, 1);
    split->addWidget(box);
  }
  export_ = new QPushButton(QStringLiteral("내보내기"), this);
  export_->setObjectName(QStringLiteral("export"));
  print_ = new QPushButton(QStringLiteral("인쇄"), this);
  print_->setObjectName(QStringLiteral("print"));
  auto* close = new QPushButton(QStringLiteral("닫기"), this);
  for (QPushButton* b : {export_, print_, close}) b->setMinimumSize(80, 23);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(export_);
  buttons->addWidget(print_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(names);
  layout->addWidget(split, 1);
  if (more != nullptr) layout->addWidget(more);
  layout->addLayout(buttons);
  resize(900, 640);
  connect(export_, &QPushButton::clicked, this, [this] { exportTables(); });
  connect(print_, &QPushButton::clicked, this, &CCompareDialog::printPage);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// True only when the file was written. A cancelled file dialog returns false without a message, a
// failed write returns false after one.
bool CCompareDialog::exportTables() {
  const QString chosen = context_.files->saveFile(
      this, QString(), ui::pathToQ(RstFile::folder()), QStringLiteral("점검결과 비교"),
      QStringLiteral("Excel 파일 (*.xls);;Excel 통합 문서 (*.xlsx)"), QStringLiteral("xls"));
  if (chosen.isEmpty()) return false;
  std::string reason;
  // Zero means success. On failure the message gives the chosen path with the reason in
  // parentheses.
  if (comparison_.writeSheet(ui::pathFromQ(chosen), reason) != 0) {
    context_.prompter->inform(this, ui::u8(msg::kCannotCreate) + QDir::toNativeSeparators(chosen) +
                                        QStringLiteral(" (") + ui::toQ(reason) + QStringLiteral(")"));
    return false;
  }
  QString text = ui::u8(msg::kCreated);
  text.replace(QStringLiteral("%s"), QFileInfo(chosen).fileName());
  context_.prompter->inform(this, text);
  return true;
}

// Writes the page to a file in the result folder first and then opens the print dialog on it. The
// file names go in with native separators, as in the label at the top of the window.
void CCompareDialog::printPage() {
  std::string reason;
  const std::string page =
      writeComparisonPage(comparison_, RstFile::folder(), ui::fromQ(QDir::toNativeSeparators(beforeName_)),
                          ui::fromQ(QDir::toNativeSeparators(afterName_)), reason);
  // An empty path is the sign of failure, and the print dialog is then not opened.
  if (page.empty()) {
    context_.prompter->inform(this, ui::u8(msg::kReportFailed));
    return;
  }
  CReportPrintDlg dialog(context_, document_, printer_, this, page, QStringLiteral("점검결과 비교"));
  dialog.exec();
}

// Cancelling either file dialog ends the whole thing quietly, before a file is loaded. The order
// of the questions fixes the roles: the first file is the earlier round, the second the current
// one.
void CCompareDialog::compareFiles(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                                  QWidget* parent) {
  const QString filter =
      QStringLiteral("점검결과 파일 (*.ipt *.tls *.rst);;IPT (*.ipt);;TLS (*.tls);;RST (*.rst)");
  const QString start = ui::pathToQ(AppUtil::instance().appFolder());
  const QString before = context.files->openFile(parent, QStringLiteral("이전 점검결과"), start, filter);
  if (before.isEmpty()) return;
  const QString after = context.files->openFile(parent, QStringLiteral("현재 점검결과"), start, filter);
  if (after.isEmpty()) return;
  const filekinds::FileKind kind = filekinds::kindOf(ui::pathFromQ(before));
  // The kind must be one that can be compared, and the same for both files: two IPT files pass, an
  // IPT with a TLS is refused. Testing this before loadRounds spares loading files that could not
  // be compared.
  if (!comparableKind(kind) || filekinds::kindOf(ui::pathFromQ(after)) != kind) {
    context.prompter->inform(parent,
                             QStringLiteral("같은 종류의 두 파일(IPT, TLS 또는 RST)을 선택해 주십시요."));
    return;
  }
  // Declared in the same scope as the dialog and ahead of it, so both loaded rounds last until the
  // dialog has closed.
  LoadedRound old, now;
  // A result other than zero means that the pair could not be loaded; one message covers both
  // files.
  if (loadRounds(ui::pathFromQ(before), ui::pathFromQ(after), old, now) != 0) {
    context.prompter->inform(parent, ui::toQ(AppUtil::instance().loadText(61449)));
    return;
  }
  // Lives on the stack: exec() returns only when the dialog is closed, and the comparison goes
  // with it.
  CCompareDialog dialog(context, document, printer, compareRounds(old.round, now.round), before, after,
                        parent);
  dialog.exec();
}
