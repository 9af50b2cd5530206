// The print dialog (dialog 133): the report page chosen in the list, written
// by the core (ReportPages) and shown in the page view (ReportView: the web
// engine or Qt's rich text); "인쇄" prints it through the platform's print
// dialog ("print to file" as PDF gives a PDF with its text), "페이지설정" sets up the page that the next
// print and preview use, "미리보기" shows exactly what prints. The usage-per-PC page of a result of more PCs
// than a part holds is shown in parts of that many PCs, chosen in a second list beside the page list; print,
// preview and PDF take the part shown.
#pragma once

#include <QDialog>
#include <QPageLayout>
#include <functional>
#include <memory>
#include <string>

#include "gui/app/WindowContext.h"

class CQuorvanta5Doc;
class QComboBox;
class QPrinter;
class QPushButton;
class ReportView;

class CReportPrintDlg : public QDialog {
  Q_OBJECT

 public:
  // The PCs of a part of the usage-per-PC page. Measured with 10,000 PCs of
  // about 90 programs each: a part of 200 (1.8 MB) shows in about 1.5 s, one
  // of 500 in about 4 s, the whole page (89 MB) not at all (its renderer runs
  // out of memory).
  static constexpr int kPcsPerPart = 200;

  CReportPrintDlg(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                  QWidget* parent = nullptr, int pcsPerPart = kPcsPerPart);
  // The dialog for one page written already (the comparison of two rounds):
  // the page list holds `title` only and shows the file at `page` (native).
  CReportPrintDlg(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer, QWidget* parent,
                  const std::string& page, const QString& title);
  // The part file shown last goes with the dialog.
  ~CReportPrintDlg() override;

  // Writes the page of list entry `index` and shows it (the usage-per-PC
  // page: its part chosen in the part list); false (and the view keeps its
  // page) when it could not be written.
  bool showPage(int index);
  // Chooses part `part` of the usage-per-PC page and shows it when that page
  // is the one shown; false for a part that does not exist or a page that
  // could not be written.
  bool showPart(int part);
  // Prints the page shown on `printer` and returns when it is done: a PDF
  // printer gets a PDF with text, any other the page's rendering, fitted to
  // the printable area. False when printing failed.
  bool printTo(QPrinter& printer);
  // Whether the last page load has finished (and succeeded).
  bool pageLoaded() const;

  QComboBox* pageList() const { return pages_; }
  // The parts of the usage-per-PC page ("PC 1-500 / 10,000"); shown with
  // that page when it has more than one part.
  QComboBox* partList() const { return parts_; }
  ReportView* view() const { return view_.get(); }
  // The native path of the page file shown last ("" before any).
  const std::string& shownFile() const { return shownFile_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* setupButton() const { return setup_; }
  QPushButton* previewButton() const { return preview_; }

  // Opens the dialog after the print flow's checks: a saved result must be
  // loaded (asked for when none is), a result never saved is saved first.
  // `showResult` shows a result loaded here in the result view and sets the
  // title; `saveBuilt` runs the result view's checks and save.
  static void printResult(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                          QWidget* parent, const std::function<void(const QString& path)>& showResult,
                          const std::function<bool()>& saveBuilt,
                          const std::function<void()>& switchToResultView = {});

 signals:
  // The page's renderer ended before or while showing the page (the user
  // has been told).
  void pageFailed();

 public slots:
  void onPrint();
  void onPageSetup();
  void onPreview();

 private:
  void onSelection(int index);
  void onPartSelection(int part);
  bool showFile(const std::string& path);
  void dropPartFile();
  void setUp();

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  QPrinter& printer_;
  QPushButton* print_ = nullptr;    // 1
  QPushButton* close_ = nullptr;    // 2
  QPushButton* setup_ = nullptr;    // 1003
  QPushButton* preview_ = nullptr;  // 1004
  QComboBox* pages_ = nullptr;      // 1010
  QComboBox* parts_ = nullptr;
  int pcsPerPart_ = kPcsPerPart;
  // The part of the usage-per-PC page written for the view: one at a time,
  // the previous one removed once another page or part is shown.
  std::string partFile_;
  // The page file shown last (for the log when its view ends).
  std::string shownFile_;
  // The one page of a dialog made for a page written already ("": the pages
  // of the document's result).
  std::string fixedPage_;
  std::unique_ptr<ReportView> view_;  // 1005
};

namespace ui {
// Before the application object exists, where the build has the web
// engine: Chromium's sandbox cannot run as root, so as root (only then)
// QTWEBENGINE_CHROMIUM_FLAGS gains --no-sandbox; the page views share one
// OpenGL context. Nothing elsewhere.
void prepareWebEngine();
}  // namespace ui
