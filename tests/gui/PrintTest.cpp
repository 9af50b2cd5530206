// The report pages printed by each page view the build has (the web engine's
// where there is one, Qt's rich text always): every table's border inside
// the page whatever the page setup's margins and orientation, in the print
// and in the preview's drawing; the spaces of the text kept in a PDF; the
// print font's copy without control characters in its map.
#include <QFontDatabase>
#include <QImage>
#include <QPrinter>
#include <QRawFont>
#include <QtTest>
#ifdef QUORVANTA_PRINT_WEBENGINE
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif
#include <cstdio>
#include <memory>

#include "GuiTestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/Codepage.h"
#include "gui/app/Fonts.h"
#include "gui/app/PrintFont.h"
#include "gui/app/QtText.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/report/ReportView.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

using guitest::Desktop;

Q_DECLARE_METATYPE(ReportView::Kind)

namespace {

QString run(const QString& command) {
  std::FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
  if (pipe == nullptr) return {};
  QByteArray out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, static_cast<int>(n));
  pclose(pipe);
  return QString::fromUtf8(out);
}

bool havePoppler() { return !run(QStringLiteral("command -v pdftoppm pdftotext 2>/dev/null")).isEmpty(); }

// Page `page` (from 1) of a PDF as a grey image at `dpi`.
QImage pdfPage(const QString& pdf, int page, int dpi) {
  const QString stem = pdf + QStringLiteral(".page");
  run(QStringLiteral("pdftoppm -r %1 -gray -png -f %2 -l %2 -singlefile '%3' '%4' 2>/dev/null")
          .arg(dpi)
          .arg(page)
          .arg(pdf, stem));
  return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

bool dark(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 160;
}

// What is wrong with the tables' edges on `image`, whose printable area
// starts `edge` pixels inside each side ("" when nothing): every long
// horizontal line that starts at a table's left border (its top or bottom,
// or a row's border) ends inside the printable area at a vertical line, the
// table's right border. A table cut off at the printable area's edge has its
// lines end there in nothing.
QString edgeFault(const QImage& image, int edge) {
  int lines = 0;
  for (int y = 0; y < image.height(); ++y) {
    int x = 0;
    while (x < image.width()) {
      if (!dark(image, x, y)) {
        ++x;
        continue;
      }
      // A run, through gaps of up to two pixels (where lines meet).
      const int start = x;
      int last = x;
      while (x < image.width() && x - last <= 3) {
        if (dark(image, x, y)) last = x;
        ++x;
      }
      x = last + 1;
      if (last - start < image.width() / 4) continue;
      // A vertical line through the end at `at` (within a pixel or two,
      // wherever it falls at this resolution).
      auto vertical = [&](int at) {
        int rows = 0;
        for (int v = y - 4; v <= y + 4; ++v)
          if (v != y && (dark(image, at - 1, v) || dark(image, at, v) || dark(image, at + 1, v) ||
                         dark(image, at + 2, v)))
            ++rows;
        return rows >= 3;
      };
      // A table's border starts at its left border (a title's underline
      // does not).
      if (!vertical(start)) continue;
      ++lines;
      if (start < edge - 1 || last > image.width() - edge)
        return QStringLiteral(
                   "a line at y %1 from x %2 to %3 leaves the printable area (%4 px inside the page)")
            .arg(y)
            .arg(start)
            .arg(last)
            .arg(edge);
      if (!vertical(last))
        return QStringLiteral("the line at y %1 from x %2 to %3 ends without a border")
            .arg(y)
            .arg(start)
            .arg(last);
    }
  }
  return lines > 0 ? QString() : QStringLiteral("no table lines");
}

// A result of `programs` programs on two PCs with the four names filled.
void fillResult(RstFile& rst, int programs) {
  for (int i = 0; i < programs; ++i)
    QVERIFY(
        rst.swList().addRowText(codepage::utf8ToCp949("7\t1\t1\tSoft Co\t그림 편집기 " + std::to_string(i) +
                                                      "\t1\tp.exe\t2\t1\t150000\t2\tN"),
                                "\t") >= 0);
  for (int i = 0; i < 2; ++i) {
    QVERIFY(rst.userInfo().addRowText("G\tPC" + std::to_string(i) + "\tU\tcpu\tos\t1\t-", "\t") >= 0);
    for (int p = 0; p < programs; ++p)
      QVERIFY(rst.history().addRowText(std::to_string(p) + "\t" + std::to_string(i) + "\tp\tC:\\P\tN",
                                       "\t") >= 0);
  }
  QVERIFY(rst.baseInfo().addRowText(
              codepage::utf8ToCp949("-\t-\t-\t-\t-\t-\t-\t-\t-\t전산실\t-\t홍길동\t-\t김철수\t"
                                    "감사팀\t-\t2\t-\t-\t-\t0"),
              "\t") >= 0);
}

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { guitest::isolateRuntimeFolder(); }

  // The copy keeps every character's glyph but the control characters'.
  void theFontCopyDropsOnlyControlCharacters() {
    const QString family = ui::koreanFamily();
    if (family.isEmpty()) QSKIP("no Hangul font on this system");
    const QRawFont original = QRawFont::fromFont(QFont(family, 10));
    QVERIFY(original.isValid());
    const QRawFont copy(
        ui::fontWithoutControlCodes(original, QStringLiteral("Copy Test"), QStringLiteral("Regular")), 10);
    QVERIFY(copy.isValid());
    QCOMPARE(copy.familyName(), QStringLiteral("Copy Test"));
    for (char16_t c = 0; c < 0x20; ++c)
      if (copy.supportsCharacter(QChar(c)))
        qDebug() << int(c) << copy.glyphIndexesForString(QString(QChar(c)));
    QVERIFY(!ui::mapsControlCodes(copy));
    QString every;
    for (char16_t c = 0x20; c < 0xFFFE; ++c)
      if (!QChar::isSurrogate(c)) every += QChar(c);
    QCOMPARE(copy.glyphIndexesForString(every), original.glyphIndexesForString(every));
    // The report font is such a copy where the family needs one.
    const QString printed = ui::reportFont().family();
    QVERIFY(!ui::mapsControlCodes(QRawFont::fromFont(QFont(printed, 10))));
    QCOMPARE(printed == family, !ui::mapsControlCodes(original));
  }

  void printedPagesKeepTheirEdgesAndSpaces_data() {
    QTest::addColumn<ReportView::Kind>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("margin");  // millimetres, all four sides
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("preview");  // the preview's drawing, not the print
    for (ReportView::Kind kind : {ReportView::Kind::kText, ReportView::Kind::kWeb}) {
      if (!ReportView::available(kind)) continue;
      const char* name = kind == ReportView::Kind::kText ? "text" : "web";
      for (int page = 0; page < kReportPageCount; ++page)
        for (bool preview : {false, true})
          QTest::addRow("%s page %d, 10 mm%s", name, page, preview ? ", preview" : "")
              << kind << page << 10 << false << preview;
      QTest::addRow("%s, no margins", name) << kind << 1 << 0 << false << false;
      QTest::addRow("%s, no margins, preview", name) << kind << 1 << 0 << false << true;
      QTest::addRow("%s, 25 mm, landscape", name) << kind << 0 << 25 << true << false;
      QTest::addRow("%s, 25 mm, landscape, preview", name) << kind << 0 << 25 << true << true;
    }
  }

  // Every page's tables keep their right border inside the printable area
  // (on the first page); the PDF's text keeps the spaces between words.
  void printedPagesKeepTheirEdgesAndSpaces() {
    QFETCH(ReportView::Kind, kind);
    QFETCH(int, page);
    QFETCH(int, margin);
    QFETCH(bool, landscape);
    QFETCH(bool, preview);
    if (!havePoppler()) QSKIP("pdftoppm and pdftotext are not installed");
    Desktop d;
    QVERIFY(d.start());
    fillResult(*d.app->document()->rst(), 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    const QString pdf = ui::pathToQ(d.folder.file("page.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    QWidget host;
    const std::unique_ptr<ReportView> view = ReportView::create(&host, kind);
    const std::string file = ReportPages(*d.app->document()->rst()).makePage(page);
    QVERIFY(!file.empty());
    view->showFile(file);
    QVERIFY(view->waitForLoad());
    if (preview)
      view->paintPreview(printer);
    else
      QVERIFY(view->print(printer));

    constexpr int kDpi = 72;
    const QImage image = pdfPage(pdf, 1, kDpi);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width() > image.height(), landscape);
    const QString fault = edgeFault(image, qRound(margin / 25.4 * kDpi));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A web view's preview and printer drawing are pictures: no text there.
    if (kind == ReportView::Kind::kText || !preview) {
      const QString text = run(QStringLiteral("pdftotext -layout '%1' - 2>/dev/null").arg(pdf));
      const char* words[kReportPageCount] = {"SW 점검결과 확인표", "SW 점검결과 확인표", "SW별 사용현황",
                                             "PC별 사용현황", "부서별 현황"};
      QVERIFY2(text.contains(QString::fromUtf8(words[page])), qPrintable(text.left(300)));
      if (page != static_cast<int>(ReportPage::kGroups))
        QVERIFY2(text.contains(QStringLiteral("그림 편집기 1")), qPrintable(text.left(600)));
    }
  }

  // A page in the web view runs no script and reaches no other file or site:
  // the pages need none of it, and a hostile one must get nowhere.
  void theWebViewRunsNoScriptAndReadsNoOtherFile() {
#ifdef QUORVANTA_PRINT_WEBENGINE
    testing_support::TempDir dir;
    testing_support::writeFile(dir.file("secret.txt"), "secret");
    testing_support::writeFile(dir.file("page.html"),
                               "<html><head><title>page</title></head><body>"
                               "<script>document.title = 'ran';"
                               "fetch('secret.txt').then(r => r.text()).then(t => document.title = t);"
                               "</script></body></html>");
    QWidget host;
    const std::unique_ptr<ReportView> view = ReportView::create(&host, ReportView::Kind::kWeb);
    auto* web = qobject_cast<QWebEngineView*>(view->widget());
    QVERIFY(web != nullptr);
    view->showFile(dir.file("page.html"));
    QVERIFY(view->waitForLoad());
    QTest::qWait(300);
    QCOMPARE(web->title(), QStringLiteral("page"));
    for (QWebEngineSettings::WebAttribute attribute :
         {QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::LocalContentCanAccessFileUrls,
          QWebEngineSettings::LocalContentCanAccessRemoteUrls})
      QVERIFY2(!web->settings()->testAttribute(attribute), qPrintable(QString::number(int(attribute))));
#else
    QSKIP("this build has no web engine");
#endif
  }
};

int main(int argc, char** argv) {
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  PrintTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PrintTest.moc"
