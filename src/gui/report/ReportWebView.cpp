// The page in the web engine: the page file itself, loaded by its file URL.
// Printers and the preview get the engine's rendering of the page (pictures
// of it); a PDF file gets the engine's own PDF output, which keeps the text.
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "gui/app/QtText.h"
#include "gui/report/ReportView.h"

namespace {

class WebReportView : public ReportView {
 public:
  explicit WebReportView(QWidget* parent) : view_(new QWebEngineView(parent)) {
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
    QEventLoop loop;
    bool ok = false;
    QMetaObject::Connection done;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
      // The page's own PDF keeps its text (a rendered print would be a
      // picture).
      done = connect(view_->page(), &QWebEnginePage::pdfPrintingFinished, &loop,
                     [&loop, &ok](const QString&, bool success) {
                       ok = success;
                       loop.quit();
                     });
      view_->page()->printToPdf(printer.outputFileName(), printer.pageLayout());
    } else {
      done = connect(view_, &QWebEngineView::printFinished, &loop, [&loop, &ok](bool success) {
        ok = success;
        loop.quit();
      });
      view_->print(&printer);
    }
    auto ended = connect(this, &ReportView::failed, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(done);
    disconnect(ended);
    return ok;
  }

  void paintPreview(QPrinter& printer) override {
    if (!waitForLoad()) return;
    QEventLoop loop;
    auto done = connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    auto ended = connect(this, &ReportView::failed, &loop, &QEventLoop::quit);
    view_->print(&printer);
    loop.exec();
    disconnect(done);
    disconnect(ended);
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
  QPointer<QWebEngineView> view_;
  bool loaded_ = false;
  bool loading_ = false;
};

}  // namespace

std::unique_ptr<ReportView> makeWebReportView(QWidget* parent) {
  return std::make_unique<WebReportView>(parent);
}
