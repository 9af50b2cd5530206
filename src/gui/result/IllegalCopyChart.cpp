#include "gui/result/IllegalCopyChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

#include "core/AppUtil.h"
#include "gui/app/QtText.h"
#include "result/ResultGrid.h"

IllegalCopyChart::IllegalCopyChart(QWidget* parent) : QChartView(parent) {
  setObjectName(QStringLiteral("illegalCopyChart"));
  setAccessibleName(QStringLiteral("불법복제 현황"));
  setRenderHint(QPainter::Antialiasing);
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("불법복제 현황"));
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->setBackgroundRoundness(0);
  QFont title = font();
  title.setBold(true);
  chart->setTitleFont(title);
  setChart(chart);
  setMinimumWidth(260);
}

void IllegalCopyChart::showCounts(const ResultGrid& grid) {
  struct Program {
    QString number, name;
    long long installed, licensed;
  };
  std::vector<Program> shown;
  for (int r = 0; r < grid.rowCount(); ++r) {
    const long long installed = AppUtil::toInt(grid.text(r, ResultGrid::kInstall));
    const long long licensed = AppUtil::toInt(grid.text(r, ResultGrid::kLicensed));
    if (installed < 1 || licensed < 0 || installed <= licensed) continue;
    shown.push_back({ui::toQ(grid.text(r, ResultGrid::kNumber)), ui::toQ(grid.text(r, ResultGrid::kProduct)),
                     installed, licensed});
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Program& a, const Program& b) {
    return a.installed - a.licensed > b.installed - b.licensed;
  });
  if (shown.size() > static_cast<size_t>(kMaxPrograms)) shown.resize(kMaxPrograms);

  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  // Each pair of bars is labelled with the program's number in the grid
  // ("순번"), which always fits under it; the names are in the tool tip.
  series_ = new QBarSeries;
  auto* installed = new QBarSet(QStringLiteral("설치수량"));
  auto* licensed = new QBarSet(QStringLiteral("정품수량"));
  installed->setColor(QColor(0xc0, 0x39, 0x2b));
  licensed->setColor(QColor(0x2e, 0x86, 0xc1));
  programs_.clear();
  long long top = 1;
  QStringList labels;
  QStringList tips;
  for (const Program& p : shown) {
    programs_ << p.name;
    labels << p.number;
    tips << QStringLiteral("%1 %2: %3 / %4").arg(p.number, p.name).arg(p.installed).arg(p.licensed);
    *installed << static_cast<qreal>(p.installed);
    *licensed << static_cast<qreal>(p.licensed);
    top = std::max(top, p.installed);
  }
  series_->append(installed);
  series_->append(licensed);
  c->addSeries(series_);
  setToolTip(tips.join(QLatin1Char('\n')));
  auto* names = new QBarCategoryAxis;
  names->append(labels);
  names->setTruncateLabels(false);
  auto* counts = new QValueAxis;
  counts->setRange(0, static_cast<qreal>(top));
  counts->setLabelFormat(QStringLiteral("%d"));
  counts->setTickCount(static_cast<int>(std::min<long long>(top, 4)) + 1);
  c->addAxis(names, Qt::AlignBottom);
  c->addAxis(counts, Qt::AlignLeft);
  series_->attachAxis(names);
  series_->attachAxis(counts);
  setAccessibleDescription(tips.join(QStringLiteral("; ")));
}
