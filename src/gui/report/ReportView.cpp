#include "gui/report/ReportView.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include "gui/app/Fonts.h"
#include "gui/app/QtText.h"
#include "report/ReportPrintForm.h"

#ifdef QUORVANTA_PRINT_WEBENGINE
// ReportWebView.cpp
std::unique_ptr<ReportView> makeWebReportView(QWidget* parent);
#endif

namespace {

// The page in Qt's rich text: the print form of the page in a read-only
// browser; printing lays a copy of it out on the printer's printable area
// and paints it page by page.
class TextReportView : public ReportView {
 public:
  explicit TextReportView(QWidget* parent) : browser_(new QTextBrowser(parent)) {
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setReadOnly(true);
    browser_->setUndoRedoEnabled(false);
    browser_->document()->setDefaultFont(ui::reportFont());
    // A scroll bar that comes and goes would lay a long page out twice.
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The page on white paper, whatever the desktop's colours.
    QPalette palette = browser_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    browser_->setPalette(palette);
  }
  ~TextReportView() override { delete browser_; }

  Kind kind() const override { return Kind::kText; }
  QWidget* widget() const override { return browser_; }

  void showFile(const std::string& nativePath) override {
    emit loadStarted();
    QFile file(ui::pathToQ(nativePath));
    if (!file.open(QIODevice::ReadOnly)) {
      loaded_ = false;
      emit loadFinished(false);
      return;
    }
    const QByteArray page = file.readAll();
    const std::string form = reportPrintForm(std::string_view(page.constData(), page.size()));
    // The document keeps its default font; laying the page out is what
    // takes the time (about a second for 4,000 programs), done once.
    browser_->document()->setHtml(ui::toQ(form));
    loaded_ = true;
    emit loadFinished(true);
  }

  bool loaded() const override { return loaded_; }
  bool waitForLoad() override { return loaded_; }

  bool print(QPrinter& printer) override {
    if (!loaded_) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paintPages(painter, printer);
    return painter.end();
  }

  void paintPreview(QPrinter& printer) override {
    if (!loaded_) return;
    QPainter painter(&printer);
    paintPages(painter, printer);
  }

  QString plainText() override { return browser_->document()->toPlainText(); }

 private:
  // The page laid out at the screen's 96 pixels to the inch on the printable
  // area (the printer's device, which starts inside the page layout's
  // margins), scaled to the printer's resolution and cut into pages.
  void paintPages(QPainter& painter, QPrinter& printer) {
    std::unique_ptr<QTextDocument> copy(browser_->document()->clone());
    copy->setDefaultFont(ui::reportFont());
    const qreal scale = printer.logicalDpiX() / 96.0;
    const QSizeF area(printer.width() / scale, printer.height() / scale);
    // The document's own margin is none: the margins are the page layout's.
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    copy->rootFrame()->setFrameFormat(root);
    copy->setDocumentMargin(0);
    // A full-width table's right border is drawn just beyond its width:
    // the layout leaves it a pixel and a half.
    copy->setPageSize(QSizeF(area.width() - 1.5, area.height()));
    const int pages = std::max(1, copy->pageCount());
    for (int p = 0; p < pages; ++p) {
      if (p > 0) printer.newPage();
      painter.save();
      painter.scale(scale, scale);
      const QRectF page(0, p * area.height(), area.width(), area.height());  // as laid out
      painter.translate(0, -page.top());
      painter.setClipRect(page);
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = page;
      context.palette.setColor(QPalette::Text, Qt::black);
      copy->documentLayout()->draw(&painter, context);
      painter.restore();
    }
  }

  QPointer<QTextBrowser> browser_;
  bool loaded_ = false;
};

}  // namespace

ReportView::Kind ReportView::defaultKind() {
  if (!available(Kind::kWeb)) return Kind::kText;
  return qEnvironmentVariable("QUORVANTA_REPORT_VIEW") == QStringLiteral("text") ? Kind::kText : Kind::kWeb;
}

bool ReportView::available(Kind kind) {
#ifdef QUORVANTA_PRINT_WEBENGINE
  (void)kind;
  return true;
#else
  return kind == Kind::kText;
#endif
}

std::unique_ptr<ReportView> ReportView::create(QWidget* parent, Kind kind) {
#ifdef QUORVANTA_PRINT_WEBENGINE
  if (kind == Kind::kWeb) return makeWebReportView(parent);
#else
  (void)kind;
#endif
  return std::make_unique<TextReportView>(parent);
}
