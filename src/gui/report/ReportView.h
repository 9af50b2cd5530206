// The page view of the print dialog: shows a report page that the core wrote,
// prints it and draws it for the print preview. Two renderers stand behind it:
// the web engine (where the build has Qt WebEngine) and Qt's own rich text
// (QTextDocument, on every build), which gets the page's print form
// (ReportPrintForm) in place of the page itself. The build option
// QUORVANTA_PRINT_WEBENGINE decides whether the first one exists; where both
// do, the web engine is used unless QUORVANTA_REPORT_VIEW=text asks for the
// other (so that one build tests both).
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QPrinter;
class QWidget;

class ReportView : public QObject {
  Q_OBJECT

 public:
  enum class Kind { kWeb, kText };

  // The renderer of this build and run (see above).
  static Kind defaultKind();
  // Whether this build has `kind`.
  static bool available(Kind kind);
  // A view of `kind` (the text view when this build lacks it) as a child of
  // `parent`.
  static std::unique_ptr<ReportView> create(QWidget* parent, Kind kind = defaultKind());

  ~ReportView() override = default;

  virtual Kind kind() const = 0;
  // The widget to place in the dialog.
  virtual QWidget* widget() const = 0;
  // Starts showing the page file at `nativePath` (cp949 HTML as the core
  // writes it); loadFinished tells when it is shown.
  virtual void showFile(const std::string& nativePath) = 0;
  // Whether the last page shown has loaded (and succeeded).
  virtual bool loaded() const = 0;
  // Waits (up to 30 s) for a page being loaded; true when one is shown.
  virtual bool waitForLoad() = 0;
  // Prints the page shown on `printer` and returns when it is done; a PDF
  // printer with a file name gets a PDF whose text can be read back. The
  // page is fitted to the printer's printable area (its page layout's
  // margins). False when nothing was printed.
  virtual bool print(QPrinter& printer) = 0;
  // Draws the page on a preview's printer, as print() would print it.
  virtual void paintPreview(QPrinter& printer) = 0;
  // The page's text as shown (tests, the accessible description); waits
  // for it where the renderer answers later.
  virtual QString plainText() = 0;

 signals:
  void loadStarted();
  void loadFinished(bool ok);
  // The renderer ended on its own while or after showing the page.
  void failed(const QString& reason);
};
