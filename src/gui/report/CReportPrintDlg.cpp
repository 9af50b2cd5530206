/*
 * Shows a report page, written to a file, in a ReportView and prints it through the caller's
 * QPrinter. Both constructors build the widgets with setUp() and then call showPage(), which takes
 * the fixed page or has ReportPages write the chosen one from the document's result; showFile()
 * passes the path to the view. A long usage-per-PC page is written part by part, and partFile_
 * names the part file to remove when another page replaces it or the dialog ends. printResult() is
 * the way in that first sees to it that a result is loaded.
 */
#include "gui/report/CReportPrintDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/report/ReportView.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

namespace ui {

// Call it before the QApplication is built, since Qt takes the shared OpenGL attribute only until
// then. Without QUORVANTA_PRINT_WEBENGINE it does nothing.
void prepareWebEngine() {
#ifdef QUORVANTA_PRINT_WEBENGINE
#ifndef _WIN32
  // Chromium refuses to start as root with its sandbox on. Flags already in the environment are
  // kept and the new one is added after a space; if it is there already, nothing changes.
  if (geteuid() == 0) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
      if (!flags.isEmpty()) flags += ' ';
      flags += "--no-sandbox";
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
  }
#endif
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}

}  // namespace ui

CReportPrintDlg::CReportPrintDlg(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                                 QWidget* parent, int pcsPerPart)
    : QDialog(parent),
      context_(context),
      document_(document),
      printer_(printer),
      pcsPerPart_(std::max(pcsPerPart, 1)) {
  setUp();
  pages_->addItems({QStringLiteral("SW 점검결과 확인표"), QStringLiteral("SW 점검결과 확인표(소비자가포함)"),
                    QStringLiteral("SW별 사용현황"), QStringLiteral("PC별 사용현황"),
                    QStringLiteral("부서별 현황")});
  // The parts of the usage-per-PC page, by the result's PC rows.
  {
    const int pcs = ReportPages(*document_.rst()).pcCount();
    const QString all = QLocale(QLocale::English).toString(pcs);
    // Each item shows a range counted from 1 and carries its first row, counted from 0, as data.
    // With 25 PCs and 10 a part the items are 1-10, 11-20 and 21-25, with data 0, 10 and 20. long
    // long keeps first + pcsPerPart_ from overflowing when the part size is near the largest int.
    for (long long first = 0; first < pcs; first += pcsPerPart_) {
      const long long last = std::min<long long>(first + pcsPerPart_, pcs);
      parts_->addItem(QStringLiteral("PC %1-%2 / %3")
                          .arg(QLocale(QLocale::English).toString(first + 1),
                               QLocale(QLocale::English).toString(last), all),
                      static_cast<int>(first));
    }
  }
  if (parts_->count() > 1) {
    // Its place is kept while it is hidden, so that the dialog keeps its
    // width when the list appears.
    QSizePolicy policy = parts_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    parts_->setSizePolicy(policy);
  }
  // The confirmation table without prices first; a page that cannot be
  // written leaves the view empty without a word.
  pages_->setCurrentIndex(0);
  showPage(0);
}

// For one page that is already a file: the list gets a single title, and the part list stays empty
// and hidden.
CReportPrintDlg::CReportPrintDlg(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                                 QWidget* parent, const std::string& page, const QString& title)
    : QDialog(parent), context_(context), document_(document), printer_(printer), fixedPage_(page) {
  setUp();
  pages_->addItem(title);
  pages_->setCurrentIndex(0);
  showPage(0);
}

// Has to run before showPage(), which uses the lists and the view made here.
void CReportPrintDlg::setUp() {
  setObjectName(QStringLiteral("133"));
  setWindowTitle(QStringLiteral("Print"));
  print_ = new QPushButton(QStringLiteral("인쇄"), this);
  print_->setObjectName(QStringLiteral("1"));
  print_->setDefault(true);
  setup_ = new QPushButton(QStringLiteral("페이지설정"), this);
  setup_->setObjectName(QStringLiteral("1003"));
  preview_ = new QPushButton(QStringLiteral("미리보기"), this);
  preview_->setObjectName(QStringLiteral("1004"));
  close_ = new QPushButton(QStringLiteral("닫기"), this);
  close_->setObjectName(QStringLiteral("2"));
  // Flat buttons as the dialog's platform draws them: no relief, a thin dark
  // frame (a thicker one for the default button), the focus shown in colour.
  for (QPushButton* b : {print_, setup_, preview_, close_}) {
    b->setFlat(true);
    b->setFixedSize(80, 23);
    b->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #404040; background: palette(button); }"
                       "QPushButton:default { border-width: 2px; }"
                       "QPushButton:hover { background: palette(midlight); }"
                       "QPushButton:pressed { background: palette(mid); }"
                       "QPushButton:focus { border-color: palette(highlight); }"));
  }
  pages_ = new QComboBox(this);
  pages_->setObjectName(QStringLiteral("1010"));
  pages_->setAccessibleName(QStringLiteral("인쇄 페이지"));
  pages_->setMinimumWidth(190);
  parts_ = new QComboBox(this);
  parts_->setObjectName(QStringLiteral("partList"));
  parts_->setAccessibleName(QStringLiteral("인쇄할 PC 범위"));
  parts_->setVisible(false);
  view_ = ReportView::create(this);
  QWidget* shown = view_->widget();
  shown->setObjectName(QStringLiteral("1005"));
  shown->setAccessibleName(QStringLiteral("인쇄 페이지 보기"));
  shown->setMinimumSize(400, 300);

  auto* bar = new QGroupBox(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 4, 6, 4);
  row->addWidget(print_);
  row->addWidget(setup_);
  row->addWidget(preview_);
  row->addWidget(pages_);
  row->addWidget(parts_);
  row->addStretch(1);
  row->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 4, 10, 10);
  layout->addWidget(bar);
  layout->addWidget(shown, 1);
  resize(640, 660);
  // Each call puts its second widget right after its first, so the calls must stay in this order:
  // along the bar, then the page view.
  setTabOrder(print_, setup_);
  setTabOrder(setup_, preview_);
  setTabOrder(preview_, pages_);
  setTabOrder(pages_, parts_);
  setTabOrder(parts_, close_);
  setTabOrder(close_, shown);

  connect(print_, &QPushButton::clicked, this, &CReportPrintDlg::onPrint);
  connect(setup_, &QPushButton::clicked, this, &CReportPrintDlg::onPageSetup);
  connect(preview_, &QPushButton::clicked, this, &CReportPrintDlg::onPreview);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // The page's renderer can end on its own (the web engine's, most often
  // out of memory on a page of hundreds of thousands of rows): the view
  // stays empty, so the user is told and the log names the page.
  connect(view_.get(), &ReportView::failed, this, [this](const QString& reason) {
    emit pageFailed();
    // shownFile_ is read when the failure comes, so the log names the page on show at that moment.
    const QFileInfo page(ui::pathToQ(shownFile_));
    Logger::instance().write("Print page: the page view ended (" + reason.toStdString() + ") showing " +
                             codepage::nativeToCp949(ui::pathFromQ(page.fileName())) + " (" +
                             std::to_string(page.size()) + " bytes)");
    context_.prompter->inform(this, ui::u8(msg::kReportFailed));
  });
  // activated comes only from the user's choice, not from setCurrentIndex(), so showPage() and
  // showPart() can set the lists without being called again.
  connect(pages_, &QComboBox::activated, this, &CReportPrintDlg::onSelection);
  connect(parts_, &QComboBox::activated, this, &CReportPrintDlg::onPartSelection);
}

// Returns false when no file could be written; the view then keeps what it had. The list's index
// doubles as the ReportPage number, so the items must stay in that enum's order.
bool CReportPrintDlg::showPage(int index) {
  if (!fixedPage_.empty()) return showFile(fixedPage_);
  ReportPages pages(*document_.rst());
  if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
  // The usage-per-PC page of more than one part: the part chosen.
  const bool inParts = index == static_cast<int>(ReportPage::kPcUsage) && parts_->count() > 1;
  parts_->setVisible(inParts);
  if (!inParts) {
    dropPartFile();
    return showFile(pages.makePage(index));
  }
  const std::string path = pages.makePcUsagePart(parts_->currentData().toInt(), pcsPerPart_);
  // The old part is removed only once the new one is written. When the new part has the same path,
  // the file is the one about to be shown and must stay.
  if (!path.empty() && path != partFile_) {
    dropPartFile();
    partFile_ = path;
  }
  return showFile(path);
}

CReportPrintDlg::~CReportPrintDlg() { dropPartFile(); }

// The path is forgotten even when the removal fails, so it is logged once and not tried again.
void CReportPrintDlg::dropPartFile() {
  if (partFile_.empty()) return;
  const int err = platform::removeFile(partFile_);
  if (err != 0)
    Logger::instance().write("Print page: cannot remove " + codepage::nativeToCp949(partFile_) + " : " +
                             platform::errorText(err));
  partFile_.clear();
}

bool CReportPrintDlg::showPart(int part) {
  if (part < 0 || part >= parts_->count()) return false;
  parts_->setCurrentIndex(part);
  // While another page is shown, the choice is only remembered: showPage() reads it from the list
  // when the usage-per-PC page is next chosen.
  if (pages_->currentIndex() != static_cast<int>(ReportPage::kPcUsage)) return true;
  return showPage(pages_->currentIndex());
}

void CReportPrintDlg::onPartSelection(int part) {
  if (part < 0) return;
  if (!showPart(part)) context_.prompter->inform(this, ui::u8(msg::kReportFailed));
}

bool CReportPrintDlg::showFile(const std::string& path) {
  if (path.empty()) return false;
  shownFile_ = path;
  view_->showFile(path);
  return true;
}

bool CReportPrintDlg::pageLoaded() const { return view_->loaded(); }

void CReportPrintDlg::onSelection(int index) {
  if (index < 0) return;
  if (!showPage(index)) context_.prompter->inform(this, ui::u8(msg::kReportFailed));
}

bool CReportPrintDlg::printTo(QPrinter& printer) { return view_->print(printer); }

void CReportPrintDlg::onPrint() {
  // The dialog works on the shared printer, so settings made here also hold for the preview and
  // the next print.
  QPrintDialog dialog(&printer_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  printTo(printer_);
}

void CReportPrintDlg::onPageSetup() {
  QPageSetupDialog dialog(&printer_, this);
  dialog.exec();
}

void CReportPrintDlg::onPreview() {
  // The preview would have no finished page to draw before loading ends, so this waits and gives
  // up without a message if the page did not load.
  if (!view_->waitForLoad()) return;
  QPrintPreviewDialog preview(&printer_, this);
  preview.setObjectName(QStringLiteral("printPreview"));
  // The preview draws what the printer gets.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { view_->paintPreview(*printer); });
  preview.exec();
}

// With no result loaded, the user picks a saved one; cancelling or a failed load ends here without
// a dialog. switchToResultView may be empty, but showResult and saveBuilt are called untested and
// must be set.
void CReportPrintDlg::printResult(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                                  QWidget* parent, const std::function<void(const QString& path)>& showResult,
                                  const std::function<bool()>& saveBuilt,
                                  const std::function<void()>& switchToResultView) {
  RstFile* rst = document.rst();
  if (!rst->isLoaded()) {
    document.releaseRst();
    if (!context.prompter->ask(parent, ui::u8(msg::kLoadSavedResult))) return;
    const std::string folder = RstFile::folder();
    // If createFolder() reports failure, the chooser starts in the program's folder instead.
    const std::string start = AppUtil::createFolder(folder) ? folder : AppUtil::instance().appFolder();
    const QString path =
        context.files->openFile(parent, QString(), ui::pathToQ(start), QStringLiteral("RST File (*.rst)"));
    if (path.isEmpty()) return;
    // The result view comes first, also when the file then fails to load.
    if (switchToResultView) switchToResultView();
    document.releaseRst();
    if (!document.rst()->load(ui::pathFromQ(path))) {
      context.prompter->inform(parent, ui::toQ(AppUtil::instance().loadText(61449)));
      document.releaseRst();
      return;
    }
    showResult(path);
    // The result was released and loaded anew since `rst` was first taken, so the pointer is
    // fetched again before use.
    rst = document.rst();
  }
  if (!rst->isChanged()) {
    if (!context.prompter->ask(parent, ui::u8(msg::kAskSave))) return;
    if (!saveBuilt()) return;
  }
  CReportPrintDlg dialog(context, document, printer, parent);
  dialog.exec();
}
