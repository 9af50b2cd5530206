// Writes the README's pictures of the desktop program: the main window with
// each view (the aggregation of three sample PCs, the result with its chart
// and installation list), the user-information dialog, the progress dialog
// in the middle of a scan, the settings dialog, the print dialog with the
// confirmation table and the update dialog after an update from a server on
// the loopback address. Run under a display server (the script
// scripts/screenshots.sh runs it under xvfb-run):
//   quorvanta-screenshots OUT_DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#ifndef _WIN32
#include "UpdateServer.h"
#endif
#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "gui/app/CSettingsDialog.h"
#include "gui/app/QtText.h"
#include "gui/audit/CSearchProgressDialog.h"
#include "gui/audit/CSearchView.h"
#include "gui/audit/CUserInfoDialog.h"
#include "gui/collect/CJoinView.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/CResultView.h"
#include "gui/result/ResultGridModel.h"
#include "gui/update/CUpdateDialog.h"

namespace {

QString outDir;
bool allWritten = true;

void save(QWidget* widget, const char* name) {
  QCoreApplication::processEvents();
  const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
  // The window with its frame where the display server draws one.
  QPixmap picture;
  QScreen* screen = widget->screen();
  const QRect frame = widget->frameGeometry();
  if (screen != nullptr && widget->windowHandle() != nullptr && frame != widget->geometry())
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (picture.isNull()) picture = widget->grab();
  if (!picture.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    allWritten = false;
    return;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

// A window whose content another process draws (the web view): taken from
// the display server.
void saveFromScreen(QWidget* widget, const char* name) {
  QCoreApplication::processEvents();
  const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
  QPixmap picture;
  if (QScreen* screen = widget->screen()) {
    const QRect frame = widget->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  if (picture.isNull()) picture = widget->grab();
  if (!picture.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    allWritten = false;
    return;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

#ifndef _WIN32
// Newer versions of the shipped lists, with three new checklist products,
// published for the update server into `keyfile`.
bool publishNewerLists(const std::string& sources, const std::string& keyfile, const std::string& home) {
  const char* names[] = {"checklist.txt", "package.txt", "filter.txt"};
  for (const char* name : names) {
    QFile in(QStringLiteral(QUORVANTA_SOURCE_DIR "/lists/") + QString::fromLatin1(name));
    if (!in.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("#HEADER_START\n2026122301\n"),
                 QStringLiteral("#HEADER_START\n2026122401\n"));
    if (QLatin1String(name) == QLatin1String("checklist.txt"))
      text.replace(
          QStringLiteral("#CHECKLIST_END"),
          QStringLiteral(
              "1901\tOrion Soft\tOrion Draw\t7\tdraw.exe\tDRAW.EXE\t오리온소프트\t오리온 드로우\t180000\n"
              "1902\tOrion Soft\tOrion Sheet\t3\tsheet.exe\tSHEET.EXE\t오리온소프트\t오리온 시트\t95000\n"
              "1903\tHanbit Systems\tHanbit Backup\t2\thbackup.exe\tHBACKUP.EXE\t한빛시스템\t한빛 "
              "백업\t60000\n"
              "#CHECKLIST_END"));
    QFile out(QString::fromStdString(sources + "/" + name));
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text.toUtf8());
  }
  auto r =
      testing_support::runCli({"lists", "publish", sources, "-o", keyfile, "--from-utf8", "--home", home});
  if (r.exitCode != 0) std::fprintf(stderr, "lists publish: %s\n", r.err.c_str());
  return r.exitCode == 0;
}
#endif

// An audit of the sample tree by the command line, as another PC of the group.
void auditAs(const guitest::ProgramFolder& folder, const std::string& name, const std::string& pc,
             const std::string& user) {
  const auto run = testing_support::runCli({"audit", "--home", folder.path(), "--group", "감사팀",
                                            "--pc-kind", "brand", "--name", name, "--root", folder.root(),
                                            "--pc-name", pc, "--user-name", user});
  if (run.exitCode != 0) {
    std::fprintf(stderr, "audit %s: %s\n", name.c_str(), run.err.c_str());
    allWritten = false;
  }
}

// A sample PC: program files of some of the shipped checklist's products.
void writeSampleTree(const guitest::ProgramFolder& folder) {
  QFile source(QStringLiteral(QUORVANTA_SOURCE_DIR "/lists/checklist.txt"));
  if (!source.open(QIODevice::ReadOnly)) return;
  const QStringList wanted{"1006", "1007", "1008", "1101", "1104", "1201", "1202", "1303", "1305", "1108"};
  QTextStream in(&source);
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split(QLatin1Char('\t'));
    if (cells.size() < 9 || !wanted.contains(cells[0])) continue;
    const std::string folderName = (cells[6] + QLatin1Char('/') + cells[7]).toStdString();
    guitest::ProgramFolder::writeProgram(
        folder.root() + "/Program Files/" + folderName + "/" + cells[5].toStdString(), cells[1].toStdString(),
        cells[2].toStdString(), (cells[3] + QStringLiteral(".0.4518")).toStdString(), cells[4].toStdString());
  }
}

}  // namespace

int main(int argc, char** argv) {
  ui::prepareWebEngine();
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvanta-screenshots OUT_DIR\n");
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  guitest::isolateRuntimeFolder();
  applyProgramFont(app);

  guitest::Desktop d;
  // The shipped checklist and a PC with some of its products.
  QFile::remove(QString::fromStdString(d.folder.file("checklist.dat")));
  QFile::copy(QStringLiteral(QUORVANTA_BINARY_DIR "/bin/checklist.dat"),
              QString::fromStdString(d.folder.file("checklist.dat")));
  writeSampleTree(d.folder);
  if (!d.start()) return 1;
  guitest::GatedFileSystem gate(9);
  d.app->windowContext().scanSources = [&d, &gate] { return d.folder.sources(&gate); };
  CMainFrame& frame = d.frame();
  frame.resize(1000, 640);
  frame.move(40, 40);
  frame.show();
  QCoreApplication::processEvents();

  // The audit: the user-information dialog, then the progress dialog held in
  // the middle of the walk, then the filled list.
  guitest::onNextModal<CUserInfoDialog>([&](CUserInfoDialog* dialog) {
    dialog->groupNameEdit()->setText(QStringLiteral("감사팀"));
    dialog->assembledButton()->setChecked(true);
    dialog->resultNameEdit()->setText(QStringLiteral("PC01_20261223"));
    save(dialog, "user-info.png");
    guitest::onNextModal<CSearchProgressDialog>([&](CSearchProgressDialog* progress) {
      QElapsedTimer clock;
      clock.start();
      while (!gate.waiting() && clock.elapsed() < 5000) QCoreApplication::processEvents();
      clock.restart();
      while (clock.elapsed() < 200) QCoreApplication::processEvents();
      save(progress, "progress.png");
      gate.open();
    });
    dialog->confirm();
  });
  frame.searchView()->startButton()->click();
  save(&frame, "main-audit.png");

  // Two more PCs, the last without some of the products, collected.
  auditAs(d.folder, "PC02_20261223", "DESIGN-02", "이영희");
  {
    std::vector<std::filesystem::path> products;
    for (const auto& vendor : std::filesystem::directory_iterator(d.folder.root() + "/Program Files"))
      for (const auto& product : std::filesystem::directory_iterator(vendor.path()))
        products.push_back(product);
    std::sort(products.begin(), products.end());
    for (size_t i = 0; i < products.size(); i += 3) std::filesystem::remove_all(products[i]);
  }
  auditAs(d.folder, "PC03_20261223", "SALES-03", "박민수");
  frame.switchView(CMainFrame::kJoinView);
  CJoinView& join = *frame.joinView();
  join.checkAllBox()->setChecked(true);
  join.onCheckAll();
  d.files.answers = {ui::pathToQ(d.folder.file("CheckOut/TLS/20261223_142530.tls"))};
  {
    QSignalSpy collected(&join, &CJoinView::workFinished);
    join.collectButton()->click();
    if (collected.count() == 0) collected.wait(30000);
  }
  join.fileList()->setCurrentItem(join.fileList()->topLevelItem(0));
  save(&frame, "main-collect.png");

  // The result: licensed counts entered through the grid, so that some
  // programs have illegal copies; one program's installations shown.
  {
    QSignalSpy built(&join, &CJoinView::resultBuilt);
    join.resultButton()->click();
    if (built.count() == 0) built.wait(30000);
  }
  CResultView& result = *frame.resultView();
  CEditListCtrl& grid = *result.programList();
  ResultGridModel& model = *result.model();
  for (int r = 0; r < model.rowCount(); ++r) {
    const int installs = AppUtil::toInt(model.grid().text(r, ResultGrid::kInstall));
    const int licensed = r % 3 == 0 ? installs : r % 3 == 1 ? std::max(0, installs - 1) : 0;
    grid.editCell(r, ResultGrid::kLicensed);
    grid.editor()->setText(QString::number(licensed));
    QTest::keyClick(grid.editor(), Qt::Key_Return);
  }
  result.companyPanel()->box(CompanyInfo::kCheckDeptBox)->setText(QStringLiteral("전산실"));
  result.companyPanel()->box(CompanyInfo::kCheckerBox)->setText(QStringLiteral("홍길동"));
  result.companyPanel()->box(CompanyInfo::kConfirmDeptBox)->setText(QStringLiteral("감사팀"));
  result.companyPanel()->box(CompanyInfo::kConfirmerBox)->setText(QStringLiteral("김철수"));
  d.files.answers = {ui::pathToQ(d.folder.file("CheckOut/RST/20261223_143010.rst"))};
  result.saveButton()->click();
  result.onInstallInfo();
  const int shown = std::min(2, model.rowCount() - 1);
  static_cast<QTableView&>(grid).selectRow(shown);
  result.showInstallations(AppUtil::toInt(model.grid().text(shown, ResultGrid::kNumber)) - 1);
  frame.resize(1180, 700);
  settle(300);
  save(&frame, "main-result.png");
  // At the smallest window the chart goes below the grid, whose counts stay
  // in view.
  result.onInstallInfo();
  frame.resize(frame.minimumSize());
  settle(300);
  save(&frame, "main-result-small.png");
  result.onInstallInfo();
  frame.resize(1000, 640);

  // The print dialog with the confirmation table.
  {
    QPrinter printer;
    CReportPrintDlg print(d.app->windowContext(), *d.app->document(), printer, &frame);
    print.resize(820, 900);
    print.move(60, 40);
    print.show();
    QElapsedTimer clock;
    clock.start();
    while (!print.pageLoaded() && clock.elapsed() < 30000) QCoreApplication::processEvents();
    settle(1000);
    saveFromScreen(&print, "print.png");
  }
  // The same page in the rich-text view (the one of builds without the web
  // engine, such as the Windows program's).
  {
    qputenv("QUORVANTA_REPORT_VIEW", "text");
    QPrinter printer;
    CReportPrintDlg print(d.app->windowContext(), *d.app->document(), printer, &frame);
    print.resize(820, 900);
    print.move(60, 40);
    print.show();
    settle(500);
    saveFromScreen(&print, "print-text.png");
    qunsetenv("QUORVANTA_REPORT_VIEW");
  }

#ifndef _WIN32
  // The update dialog after an update from a server on the loopback address
  // (a program of this machine, which the Windows build under Wine cannot
  // start).
  {
    testing_support::TempDir www, sources;
    const std::string keyfile = www.path() + "/file/keyfile";
    std::filesystem::create_directories(keyfile);
    testing_support::UpdateServer server(www.path());
    if (server.running() && publishNewerLists(sources.path(), keyfile, d.folder.path())) {
      d.app->windowContext().program->updateUrl = server.url("file/keyfile/");
      guitest::onNextModal<CUpdateDialog>([](CUpdateDialog* dialog) {
        dialog->move(120, 120);
        QSignalSpy done(dialog, &CUpdateDialog::updateFinished);
        dialog->startButton()->click();
        if (done.count() == 0) done.wait(30000);
        settle(200);
        save(dialog, "update.png");
        dialog->closeButton()->click();
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
      });
      frame.onUpdate();
    } else {
      std::fprintf(stderr, "the update server did not start\n");
      allWritten = false;
    }
  }
#endif
  frame.switchView(CMainFrame::kAuditView);

  guitest::onNextModal<CSettingsDialog>([](CSettingsDialog* dialog) {
    dialog->detailSearchBox()->setChecked(true);
    save(dialog, "settings.png");
    dialog->reject();
  });
  frame.onSettings();
  return allWritten ? 0 : 1;
}
