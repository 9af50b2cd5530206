// The audit view's list with a big audit file: 20,000 rows loaded from disk,
// the list filled and shown, then sorted by header clicks. Prints the time of
// each step (best of RUNS) against the 200 ms a step may take.
//   QT_QPA_PLATFORM=offscreen build-bench/bin/gui_list_bench [ROWS]
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/AppUtil.h"
#include "data/IptFile.h"
#include "gui/audit/AuditListModel.h"

namespace {

// A "#SWLIST" row of the audit file: every cell different, Hangul in the
// shown names, a path as deep as real ones.
StringList swRow(const StringList& header, int i) {
  StringList row;
  char text[64];
  for (const std::string& column : header) {
    if (column == "DB_ID") {
      std::snprintf(text, sizeof text, "%d", 1000 + i);
      row.emplace_back(text);
    } else if (column == "DISP_COMPANY") {
      std::snprintf(text, sizeof text, "\xC8\xB8\xBB\xE7%05d", (i * 7919) % 20000);  // "회사" in cp949
      row.emplace_back(text);
    } else if (column == "PATH") {
      std::snprintf(text, sizeof text, "C:\\Program Files\\Vendor %04d\\Product %05d", i % 977, i);
      row.emplace_back(text);
    } else {
      std::snprintf(text, sizeof text, "%s %05d", column.c_str(), (i * 104729) % 20000);
      row.emplace_back(text);
    }
  }
  return row;
}

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int runs = std::getenv("RUNS") != nullptr ? std::atoi(std::getenv("RUNS")) : 5;

  const std::string home = (std::filesystem::temp_directory_path() / "quorvanta-gui-list-bench").string();
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  AppUtil::instance().setAppFolder(home + "/");
  {
    IptFile audit;
    audit.headerTable().addRowText("1\t20261223_120000\t-", "\t");
    audit.userInfo().addRowText("HQ\tPC01\tkim\tCPU\tOS\t0\t-", "\t");
    for (int i = 0; i < rows; ++i) audit.swList().addRow(swRow(audit.swList().header(), i));
    if (!audit.save("bench.ipt")) {
      std::fprintf(stderr, "gui_list_bench: cannot save the audit file in %s\n", home.c_str());
      return 1;
    }
  }
  const std::string path = home + "/CheckOut/IPT/bench.ipt";

  double load = 1e9, fill = 1e9, sortDesc = 1e9, sortAsc = 1e9;
  for (int run = 0; run < runs; ++run) {
    IptFile audit;
    QElapsedTimer t;
    t.start();
    if (!audit.load(path)) return 1;
    load = std::min(load, ms(t));

    AuditListModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 600);
    view.show();
    QCoreApplication::processEvents();
    t.restart();
    model.fill(audit);
    QCoreApplication::processEvents();  // the view lays out and paints the first page
    fill = std::min(fill, ms(t));

    t.restart();
    model.sortByHeaderClick(3);  // descending
    QCoreApplication::processEvents();
    sortDesc = std::min(sortDesc, ms(t));
    t.restart();
    model.sortByHeaderClick(7);  // ascending, another column
    QCoreApplication::processEvents();
    sortAsc = std::min(sortAsc, ms(t));
  }
  std::printf("audit list of %d rows (best of %d):\n", rows, runs);
  std::printf("  load the audit file          %8.1f ms\n", load);
  std::printf("  fill and show the list       %8.1f ms  (%.2f of 200 ms)\n", fill, fill / 200.0);
  std::printf("  sort descending by column 3  %8.1f ms  (%.2f of 200 ms)\n", sortDesc, sortDesc / 200.0);
  std::printf("  sort ascending by column 7   %8.1f ms  (%.2f of 200 ms)\n", sortAsc, sortAsc / 200.0);
  std::filesystem::remove_all(home);
  return 0;
}
