// The page in the web engine: the page file itself, loaded by its file URL.
// Printers and the preview get pictures of the engine's PDF of the page; a
// PDF file gets that PDF itself, which keeps the text.
#include <QBuffer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "gui/app/QtText.h"
#include "gui/report/ReportView.h"

namespace {

class WebReportView : public ReportView {
 public:
  explicit WebReportView(QWidget* parent) : view_(new QWebEngineView(parent)) {
    // The pages are plain HTML that the core wrote: they need no script and
    // no other file or site, so a page (or a name in it) can reach neither.
    QWebEngineSettings* settings = view_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(view_, &QWebEngineView::loadStarted, this, [this] {
      loading_ = true;
      loaded_ = false;
      emit loadStarted();
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
      loading_ = false;
      loaded_ = ok;
      emit loadFinished(ok);
    });
    // The page's renderer can end on its own, most often out of memory on a
    // page of hundreds of thousands of rows: the view stays empty.
    connect(view_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
              if (status == QWebEnginePage::NormalTerminationStatus) return;
              loading_ = false;
              loaded_ = false;
              emit failed(QStringLiteral("status %1, exit code %2").arg(int(status)).arg(exitCode));
            });
  }
  ~WebReportView() override { delete view_; }

  Kind kind() const override { return Kind::kWeb; }
  QWidget* widget() const override { return view_; }
  QWebEngineView* webView() const { return view_; }

  void showFile(const std::string& nativePath) override {
    loaded_ = false;
    loading_ = true;
    // A file URL needs an absolute path (the program folder may be given as
    // a relative one).
    view_->setUrl(QUrl::fromLocalFile(QFileInfo(ui::pathToQ(nativePath)).absoluteFilePath()));
  }

  bool loaded() const override { return loaded_; }

  bool waitForLoad() override {
    if (loaded_) return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto done = connect(this, &ReportView::loadFinished, &loop, &QEventLoop::quit);
    auto ended = connect(this, &ReportView::failed, &loop, &QEventLoop::quit);
    timeout.start(30000);
    if (loading_) loop.exec();
    disconnect(done);
    disconnect(ended);
    return loaded_;
  }

  bool print(QPrinter& printer) override {
    if (!waitForLoad()) return false;
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
      return printPictures(printer);
    // The page's own PDF keeps its text (a printer's pictures would not).
    QEventLoop loop;
    bool ok = false;
    auto done = connect(view_->page(), &QWebEnginePage::pdfPrintingFinished, &loop,
                        [&loop, &ok](const QString&, bool success) {
                          ok = success;
                          loop.quit();
                        });
    auto ended = connect(this, &ReportView::failed, &loop, &QEventLoop::quit);
    view_->page()->printToPdf(printer.outputFileName(), printer.pageLayout());
    loop.exec();
    disconnect(done);
    disconnect(ended);
    return ok;
  }

  void paintPreview(QPrinter& printer) override {
    if (waitForLoad()) printPictures(printer);
  }

  QString plainText() override {
    if (!waitForLoad()) return {};
    // The answer may come after the wait gave up: it then lands in the
    // shared state only.
    struct Answer {
      QString text;
      bool done = false;
      QPointer<QEventLoop> waiting;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->waiting = &loop;
    view_->page()->toPlainText([answer](const QString& t) {
      answer->text = t;
      answer->done = true;
      if (answer->waiting) answer->waiting->quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!answer->done) loop.exec();
    answer->waiting = nullptr;
    return answer->text;
  }

 private:
  // The engine's own drawing on a printer (QWebEngineView::print) lays
  // the page out wider than the printable area and so cuts off its right
  // edge. Instead the engine makes a PDF of pages as large as the printable
  // area (without margins of its own), and each page's picture fills the
  // printable area exactly. The pictures are drawn at most at 300 dots to the
  // inch (a printer's 1200 would take half a gigabyte a page).
  bool printPictures(QPrinter& printer) {
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const QPageLayout onArea(QPageSize(area.size(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF());
    struct Answer {
      QByteArray pdf;
      bool done = false;
      QPointer<QEventLoop> waiting;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->waiting = &loop;
    auto ended = connect(this, &ReportView::failed, &loop, &QEventLoop::quit);
    view_->page()->printToPdf(
        [answer](const QByteArray& pdf) {
          answer->pdf = pdf;
          answer->done = true;
          if (answer->waiting) answer->waiting->quit();
        },
        onArea);
    if (!answer->done) loop.exec();
    disconnect(ended);
    answer->waiting = nullptr;
    if (answer->pdf.isEmpty()) return false;

    QBuffer buffer(&answer->pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect target(0, 0, printer.width(), printer.height());
    const qreal dpi = std::min<qreal>(printer.resolution(), 300);
    const QSize picture = (area.size() / 72.0 * dpi).toSize();
    for (int page = 0; page < document.pageCount(); ++page) {
      if (page > 0 && !printer.newPage()) return false;
      painter.drawImage(target, document.render(page, picture));
    }
    return painter.end();
  }

  QPointer<QWebEngineView> view_;
  bool loaded_ = false;
  bool loading_ = false;
};

}  // namespace

std::unique_ptr<ReportView> makeWebReportView(QWidget* parent) {
  return std::make_unique<WebReportView>(parent);
}
