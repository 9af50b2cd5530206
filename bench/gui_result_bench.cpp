// The desktop program with a big result (bench/gui_result_bench.sh makes one
// of 10,000 PCs, or is given one): the result opened as File › Open opens it
// (read and indexed on the loading thread under the progress dialog, the view
// filled and painted) against twice the command line's list of it (LIST_MS),
// then the program list filled, scrolled and sorted by header clicks, the
// group filter changed, the installation list of the most installed program
// opened, filled and scrolled, an install count and a licensed count edited
// through the grid's editor (stored, the lists and the chart refreshed), and
// then with BENCH_NO_PRINT set the most installed program deleted (목록삭제),
// else the print dialog's first page shown in the web view, every other page
// chosen (the usage per PC by its parts: the first, the next, the last) and
// the part shown saved as PDF. Given a totals file instead, only its opening
// in the aggregation view is timed. Each step is painted before the clock
// stops; the best of RUNS counts (the opening and the deletion are timed
// once), against its goal. BENCH_KEEP_PDF=1 keeps that PDF
// (gui_result_bench_part.pdf in the temporary folder).
//   QT_QPA_PLATFORM=offscreen [LIST_MS=T] [BENCH_NO_PRINT=1] [PCS_PER_PART=N]
//     gui_result_bench RESULT.rst|TOTALS.tls [HOME] [RUNS]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "core/ProgramContext.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/collect/CJoinView.h"
#include "gui/collect/ProgramListModel.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/report/ReportView.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/CResultView.h"
#include "gui/result/InstallListModel.h"
#include "gui/result/ResultGridModel.h"
#include "result/RstFile.h"

namespace {

// A refusal would spoil a figure: it is counted and said at the end.
class CountingPrompter : public ui::Prompter {
 public:
  void inform(QWidget*, const QString& text) override {
    ++messages;
    last = text;
  }
  bool ask(QWidget*, const QString&) override { return false; }
  int messages = 0;
  QString last;
};

class NoFiles : public ui::FileChooser {
 public:
  QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const QString&, const QString&, const QString&,
                   const QString&) override {
    return {};
  }
};

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

int runs = 5;

// The best of `runs` runs of `step` (each after `before`, untimed).
double best(const std::function<void()>& step, const std::function<void()>& before = {}) {
  double fastest = 1e300;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    QElapsedTimer t;
    t.start();
    step();
    fastest = std::min(fastest, ms(t));
  }
  return fastest;
}

// The columns a UTF-8 label takes on a terminal: Hangul and the other East
// Asian wide characters take two.
int displayWidth(const char* text) {
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    char32_t c = *p;
    int extra = 0;
    if (c >= 0xf0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xe0) {
      c &= 0x0f;
      extra = 2;
    } else if (c >= 0xc0) {
      c &= 0x1f;
      extra = 1;
    }
    ++p;
    for (; extra > 0 && (*p & 0xc0) == 0x80; --extra, ++p) c = (c << 6) | (*p & 0x3f);
    const bool wide = (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) ||
                      (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
                      (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
                      (c >= 0xffe0 && c <= 0xffe6);
    width += wide ? 2 : 1;
  }
  return width;
}

// A label padded to `columns` terminal columns.
std::string padded(const char* text, int columns) {
  return text + std::string(static_cast<size_t>(std::max(0, columns - displayWidth(text))), ' ');
}

void line(const char* what, double took, double goal) {
  std::printf("%s %10.1f %8.0f %7.2f\n", padded(what, 50).c_str(), took, goal, took / goal);
}

void pressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Paints the whole window now (a step ends when the user sees it).
void paint(QWidget& window) {
  QApplication::processEvents();
  window.repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_result_bench RESULT.rst|TOTALS.tls [HOME] [RUNS]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  const std::string rstPath = argv[1];
  std::string home = argc > 2 ? argv[2] : std::filesystem::path(rstPath).parent_path().string();
  if (argc > 3) runs = std::max(1, std::atoi(argv[3]));
  if (home.empty()) home = ".";
  if (home.back() != '/') home += '/';

  ProgramContext context = ProgramContext::load(home);
  AppUtil::instance().setAppFolder(context.folder);
  CQuorvanta5Doc document(context);
  CountingPrompter prompter;
  NoFiles files;
  ui::WindowContext windows;
  windows.program = &context;
  windows.prompter = &prompter;
  windows.files = &files;

  // The goal of an opening: twice what the command line's list of the same
  // file took in the same run (LIST_MS, measured by the script).
  const double listMs = qEnvironmentVariableIsSet("LIST_MS") ? std::atof(qgetenv("LIST_MS").constData()) : 0;
  const double openGoal = listMs > 0 ? 2 * listMs : 0;

  // The file opened as File › Open opens it: read on the loading thread
  // under the progress dialog, the view filled and painted.
  CMainFrame frame(windows, document);
  frame.resize(1200, 800);
  frame.show();
  paint(frame);
  const bool totals = QFileInfo(QString::fromStdString(rstPath))
                          .suffix()
                          .compare(QStringLiteral("tls"), Qt::CaseInsensitive) == 0;
  QElapsedTimer clock;
  clock.start();
  frame.openFile(ui::pathToQ(rstPath));
  paint(frame);
  const double openMs = ms(clock);
  if (prompter.messages > 0) {
    std::fprintf(stderr, "gui_result_bench: %s does not open (%s)\n", rstPath.c_str(),
                 prompter.last.toUtf8().constData());
    return 1;
  }
  std::printf("%s %10s %8s %7s\n", padded("step", 50).c_str(), "ms", "goal ms", "ratio");
  if (totals) {
    std::printf("totals: %d programs in the aggregation view\n", frame.joinView()->model()->rowCount());
    if (openGoal > 0) {
      line("totals opened through File › Open, list shown", openMs, openGoal);
      std::printf("  (quorvanta-cli list: %.1f ms; open / list = %.2f, goal <= 2)\n", listMs,
                  openMs / listMs);
    } else {
      std::printf("totals opened through File › Open, list shown: %.1f ms\n", openMs);
    }
    return 0;
  }
  RstFile& rst = *document.rst();
  const int programs = rst.table("#SWLIST")->rowCount();
  const int pcs = rst.table("#USERINFO")->rowCount();
  const int history = rst.table("#PCHISTORY")->rowCount();
  std::printf("result: %d programs, %d PCs, %d history rows; best of %d runs\n", programs, pcs, history,
              runs);
  if (openGoal > 0) {
    line("result opened through File › Open, view filled", openMs, openGoal);
    std::printf("  (quorvanta-cli list: %.1f ms; open / list = %.2f, goal <= 2)\n", listMs, openMs / listMs);
  } else {
    std::printf("result opened through File › Open, view filled: %.1f ms\n", openMs);
  }
  CResultView& view = *frame.resultView();

  line("program list filled again (same result)", best([&] {
         view.fillProgramList();
         paint(view);
       }),
       200);
  QScrollBar* gridBar = view.programList()->verticalScrollBar();
  line("program list scrolled top to bottom",
       best(
           [&] {
             gridBar->setValue(gridBar->maximum());
             paint(view);
           },
           [&] {
             gridBar->setValue(0);
             paint(view);
           }),
       200);
  line("program list scrolled a page (Page Down)", best([&] {
         pressKey(view.programList(), Qt::Key_PageDown);
         paint(view);
       }),
       200);
  // The group filter: the first group chosen, then "전체" again.
  QComboBox& groups = *view.groupFilter();
  if (groups.count() > 1) {
    line("group filter: first group chosen",
         best(
             [&] {
               groups.setCurrentIndex(1);
               paint(view);
             },
             [&] {
               groups.setCurrentIndex(0);
               paint(view);
             }),
         200);
    int shown = 0;
    for (int r = 0; r < view.model()->rowCount(); ++r) shown += view.programList()->isRowHidden(r) ? 0 : 1;
    std::printf("  (%d groups; %d of %d programs shown for \"%s\")\n", groups.count() - 1, shown,
                view.model()->rowCount(), groups.itemText(1).toUtf8().constData());
    line("program list sorted with a group chosen", best([&] {
           emit view.programList()->horizontalHeader()->sectionClicked(5);
           paint(view);
         }),
         200);
    line("group filter: 전체 chosen again",
         best(
             [&] {
               groups.setCurrentIndex(0);
               paint(view);
             },
             [&] {
               groups.setCurrentIndex(1);
               paint(view);
             }),
         200);
  }
  QHeaderView* header = view.programList()->horizontalHeader();
  const struct {
    int column;
    const char* label;
  } sorts[] = {{2, "program list sorted by 프로그램명 (text)"},
               {5, "program list sorted by 설치수량 (count)"},
               {8, "program list sorted by 불법복제율(%)"},
               {0, "program list sorted by 순번"}};
  for (const auto& sort : sorts) {
    line(sort.label, best([&] {
           emit header->sectionClicked(sort.column);
           paint(view);
         }),
         200);
  }

  // The most installed program: its row in the list, its install count.
  ResultGridModel& model = *view.model();
  int row = 0;
  for (int r = 1; r < model.rowCount(); ++r)
    if (AppUtil::toInt(model.grid().text(r, 5)) > AppUtil::toInt(model.grid().text(row, 5))) row = r;
  const int program = AppUtil::toInt(model.grid().text(row, 0)) - 1;
  const int installs = AppUtil::toInt(model.grid().text(row, 5));
  // The installation list opened with its button on the selected program.
  static_cast<QTableView*>(view.programList())->selectRow(row);
  clock.restart();
  view.onInstallInfo();
  view.showInstallations(program);
  paint(view);
  line("installation list opened (설치정보 보이기)", ms(clock), 200);
  line("installation list filled (most installed)", best([&] {
         view.forgetShownProgram();
         view.showInstallations(program);
         paint(view);
       }),
       200);
  std::printf("  (%d installations of \"#SWLIST\" row %d)\n", view.installModel()->rowCount(), program);
  QScrollBar* bar = view.installList()->verticalScrollBar();
  line("installation list scrolled top to bottom",
       best(
           [&] {
             bar->setValue(bar->maximum());
             paint(view);
           },
           [&] {
             bar->setValue(0);
             paint(view);
           }),
       200);

  // Edits through the editor: open it on the cell, type, Enter. The install
  // count goes down by one and back (each store re-marks the history).
  CEditListCtrl& grid = *view.programList();
  int turn = 0;
  const int messagesBefore = prompter.messages;
  line("install count stored, lists and chart refreshed", best([&] {
         const int value = (turn++ % 2 == 0) ? installs - 1 : installs;
         grid.editCell(row, 5);
         grid.editor()->setText(QString::number(value));
         pressKey(grid.editor(), Qt::Key_Return);
         paint(view);
       }),
       200);
  line("licensed count stored, lists and chart refreshed", best([&] {
         const int value = turn++ % 2;
         grid.editCell(row, 6);
         grid.editor()->setText(QString::number(value));
         pressKey(grid.editor(), Qt::Key_Return);
         paint(view);
       }),
       200);
  if (prompter.messages != messagesBefore)
    std::printf("  warning: %d edits refused (%s)\n", prompter.messages - messagesBefore,
                prompter.last.toUtf8().constData());

  // "목록삭제" of the most installed program (ticked): it and its
  // installations marked deleted, the list filled again. Once, at the end:
  // the program is gone from the list afterwards.
  if (qEnvironmentVariableIsSet("BENCH_NO_PRINT")) {
    model.setTicked(row, true);
    clock.restart();
    view.onDelete();
    paint(view);
    line("목록삭제 of the most installed program, list filled", ms(clock), 200);
    return 0;
  }

  // The print dialog (left out with BENCH_NO_PRINT=1): from opening to its
  // first page loaded and painted.
  // The first opening starts the web engine. PCS_PER_PART (default the
  // dialog's) sets the PCs of a part of the usage-per-PC page; one larger
  // than the result shows that page whole.
  const int pcsPerPart = qEnvironmentVariableIsSet("PCS_PER_PART")
                             ? std::max(1, qEnvironmentVariableIntValue("PCS_PER_PART"))
                             : CReportPrintDlg::kPcsPerPart;
  QPrinter printer;
  auto waitLoaded = [](CReportPrintDlg& dialog, int page) {
    QElapsedTimer wait;
    wait.start();
    bool failed = false;
    const QMetaObject::Connection watch =
        QObject::connect(&dialog, &CReportPrintDlg::pageFailed, [&failed] { failed = true; });
    while (!dialog.pageLoaded() && !failed && wait.elapsed() < 120000) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      QObject::connect(dialog.view(), &ReportView::loadFinished, &loop, &QEventLoop::quit);
      loop.exec();
    }
    QObject::disconnect(watch);
    if (failed)
      std::printf("  warning: page %d: the page view ended after %lld ms (see the log)\n", page,
                  wait.elapsed());
    else if (!dialog.pageLoaded())
      std::printf("  warning: page %d not loaded after %lld ms\n", page, wait.elapsed());
    paint(dialog);
  };
  auto openDialog = [&] {
    CReportPrintDlg dialog(windows, document, printer, nullptr, pcsPerPart);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
      QObject::connect(dialog.view(), &ReportView::loadFinished,
                       [](bool ok) { std::printf("  finished %d\n", ok); });
      QObject::connect(dialog.view(), &ReportView::loadStarted, [] { std::printf("  started\n"); });
    }
    dialog.show();
    waitLoaded(dialog, 0);
  };
  clock.restart();
  openDialog();
  line("print dialog, first page shown (engine start)", ms(clock), 3000);
  line("print dialog, first page shown", best(openDialog), 3000);
  // The other pages, chosen in the open dialog: written and shown.
  CReportPrintDlg dialog(windows, document, printer, nullptr, pcsPerPart);
  dialog.show();
  waitLoaded(dialog, 0);
  const struct {
    int page;
    const char* label;
  } pages[] = {{1, "print page 확인표(소비자가포함) chosen, shown"},
               {2, "print page SW별 사용현황 chosen, shown"},
               {3, "print page PC별 사용현황 chosen, first part shown"}};
  for (const auto& page : pages) {
    clock.restart();
    dialog.showPage(page.page);
    waitLoaded(dialog, page.page);
    line(page.label, ms(clock), 3000);
  }
  const int parts = dialog.partList()->count();
  std::printf("  PC별 사용현황: %d part(s) of up to %d PCs, the first \"%s\"\n", parts, pcsPerPart,
              dialog.partList()->itemText(0).toUtf8().constData());
  auto shownBytes = [&dialog] { return QFileInfo(ui::pathToQ(dialog.shownFile())).size(); };
  std::printf("  the page shown: %lld bytes\n", static_cast<long long>(shownBytes()));
  if (parts > 1) {
    line("PC별 사용현황 next part chosen, shown",
         best(
             [&] {
               dialog.showPart(1);
               waitLoaded(dialog, 3);
             },
             [&] {
               dialog.showPart(0);
               waitLoaded(dialog, 3);
             }),
         3000);
    line("PC별 사용현황 last part chosen, shown",
         best(
             [&] {
               dialog.showPart(parts - 1);
               waitLoaded(dialog, 3);
             },
             [&] {
               dialog.showPart(0);
               waitLoaded(dialog, 3);
             }),
         3000);
    dialog.showPart(0);
    waitLoaded(dialog, 3);
  }
  // The part shown saved as a PDF with its text (the dialog's "PDF").
  if (dialog.pageLoaded()) {
    const QString pdf = QDir::temp().filePath(QStringLiteral("gui_result_bench_part.pdf"));
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(pdf);
    bool printed = false;
    const double took = best([&] { printed = dialog.printTo(file); });
    std::printf("  the part shown saved as PDF: %.1f ms, %lld bytes%s\n", took,
                static_cast<long long>(QFileInfo(pdf).size()), printed ? "" : " (printing failed)");
    if (!qEnvironmentVariableIsSet("BENCH_KEEP_PDF")) QFile::remove(pdf);
  }
  return 0;
}
