/*
 * Draws the programs with the most illegal copies as horizontal bars, the licensed part in one
 * colour and the copies after it in another. showCounts turns grid rows into bars, and showBars
 * filters, sorts and cuts them into bars_, which painting, tooltips and the accessible description
 * share. Geometry is not stored: layout works it out afresh from the widget's size, font and
 * bars_, and both paintEvent and barAt call it, so a tooltip matches the bar drawn under the
 * pointer.
 */
#include "gui/result/IllegalCopyChart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "core/AppUtil.h"
#include "gui/app/QtText.h"
#include "result/ResultGrid.h"

namespace {

const QColor kLicensedColor(0x2e, 0x86, 0xc1);
const QColor kCopiesColor(0xc0, 0x39, 0x2b);
constexpr int kMargin = 6;

// One wording for the tooltip and for the accessible description.
QString barText(const IllegalCopyChart::Bar& bar) {
  return QStringLiteral("%1: 설치 %2, 정품 %3, 복제 %4")
      .arg(bar.name)
      .arg(bar.installed)
      .arg(bar.licensed)
      .arg(bar.copies());
}

}  // namespace

IllegalCopyChart::IllegalCopyChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("illegalCopyChart"));
  setAccessibleName(QStringLiteral("불법복제 현황"));
  // Reached by Tab, so that a screen reader gets to its description.
  setFocusPolicy(Qt::StrongFocus);
  // Qt then leaves the background alone, so paintEvent has to fill the whole widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Sets the description for an empty chart before any counts arrive.
  showBars({});
}

// Passes on every row, those without copies too; showBars does the choosing.
void IllegalCopyChart::showCounts(const ResultGrid& grid) {
  std::vector<Bar> bars;
  for (int r = 0; r < grid.rowCount(); ++r) {
    Bar bar;
    bar.installed = AppUtil::toInt(grid.text(r, ResultGrid::kInstall));
    bar.licensed = AppUtil::toInt(grid.text(r, ResultGrid::kLicensed));
    bar.name = ui::toQ(grid.text(r, ResultGrid::kProduct));
    bars.push_back(std::move(bar));
  }
  showBars(std::move(bars));
}

void IllegalCopyChart::showBars(std::vector<Bar> bars) {
  // Only programs with illegal copies, the most first (ties in grid order).
  bars.erase(
      std::remove_if(bars.begin(), bars.end(),
                     [](const Bar& b) { return b.installed < 1 || b.licensed < 0 || b.copies() <= 0; }),
      bars.end());
  std::stable_sort(bars.begin(), bars.end(),
                   [](const Bar& a, const Bar& b) { return a.copies() > b.copies(); });
  // Cut after the sort, so that the programs with the fewest copies are the ones dropped.
  if (bars.size() > static_cast<size_t>(kMaxPrograms)) bars.resize(kMaxPrograms);
  bars_ = std::move(bars);
  QStringList lines;
  for (const Bar& b : bars_) lines << barText(b);
  setAccessibleDescription(lines.isEmpty()
                               ? QStringLiteral("불법복제 없음")
                               : QStringLiteral("복제수량 상위 %1개 프로그램. ").arg(bars_.size()) +
                                     lines.join(QStringLiteral("; ")));
  update();
}

QStringList IllegalCopyChart::programs() const {
  QStringList names;
  for (const Bar& b : bars_) names << b.name;
  return names;
}

// Tries 1, 2, 5, 10, 20, 50 and so on, and returns the first step whose labels fit side by side.
// For a top of 37, 200 pixels and labels 14 wide, a label needs 21: step 1 takes 777, step 2 takes
// 399, step 5 takes 8 * 21 = 168 and is chosen. Where no step fits, the first one that reaches the
// top is returned.
long long IllegalCopyChart::scaleStep(long long top, int pixels, int labelPixels) {
  top = std::max(top, 1LL);
  const int room = std::max(labelPixels, 1) * 3 / 2;  // a label and half a label of gap
  for (long long power = 1;; power *= 10) {
    for (long long factor : {1, 2, 5}) {
      const long long step = factor * power;
      const long long steps = (top + step - 1) / step;
      if (steps * room <= std::max(pixels, 1) || step >= top) return step;
    }
    if (power > top) return power;
  }
}

QSize IllegalCopyChart::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(QLatin1Char('0')) * 40, fm.height() * 16};
}

// CResultView::placeChart relies on both numbers: the width decides whether the chart goes beside
// the grid, and the height sets its limits below it.
QSize IllegalCopyChart::minimumSizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(QLatin1Char('0')) * 18, fm.height() * 6};
}

// Hides QWidget::layout(), so inside this class the name means the geometry.
IllegalCopyChart::Layout IllegalCopyChart::layout() const {
  const QFontMetrics fm(font());
  Layout l;
  const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  l.title = QRect(area.left(), area.top(), area.width(), fm.height() + 4);
  // The legend on a line of its own at the bottom; on a low and wide chart
  // (below the grid) at the right of the title's line, for one bar more.
  const int legendWidth = fm.horizontalAdvance(QStringLiteral("정품수량복제수량")) + fm.height() * 2 + 24;
  const bool legendBeside = area.height() < fm.height() * 10 && area.width() >= legendWidth * 3;
  if (legendBeside) {
    l.legend = QRect(area.right() - legendWidth, area.top(), legendWidth, l.title.height());
    l.title.setWidth(area.width() - legendWidth);
  } else {
    l.legend = QRect(area.left(), area.bottom() - fm.height() - 1, area.width(), fm.height() + 2);
  }
  // Under the plot: the scale's labels.
  const int plotTop = l.title.bottom() + 4;
  // One past the plot's last row, hence the + 1 on area.bottom(), which is the last row itself.
  // The 6 leaves a gap around the scale's labels.
  const int plotBottom = (legendBeside ? area.bottom() + 1 : l.legend.top()) - fm.height() - 6;
  int widest = 0;
  for (const Bar& b : bars_) widest = std::max(widest, fm.horizontalAdvance(b.name));
  l.shown = static_cast<int>(bars_.size());
  // Names get at least six digits' width and at most two fifths of the area. std::clamp needs the
  // bounds in that order, which the minimum width provides: with digits 7 wide the area is 114, so
  // 42 and 45.
  l.nameWidth = std::clamp(widest + 6, fm.horizontalAdvance(QLatin1Char('0')) * 6, area.width() * 2 / 5);
  long long top = 1;
  for (const Bar& b : bars_) top = std::max(top, b.installed);
  // Kept free at the right for the number written after a bar that reaches the plot's end.
  const int numberWidth = fm.horizontalAdvance(QString::number(top)) + 6;
  l.plot = QRect(area.left() + l.nameWidth, plotTop, std::max(area.width() - l.nameWidth - numberWidth, 1),
                 std::max(plotBottom - plotTop, 1));
  // As many bars as have a line of text each (the most copies first; the
  // description has them all).
  const int line = fm.height() + 2;
  // At least one bar even in a very low plot; the next line brings that back to 0 when there are
  // no bars. A plot 237 high with lines of 18 has room for 13.
  l.shown = std::clamp(l.plot.height() / line, 1, std::max<int>(static_cast<int>(bars_.size()), 1));
  l.shown = std::min<int>(l.shown, static_cast<int>(bars_.size()));
  // Rows share the height but stop at two text lines: with a font 16 high, 5 bars in 237 get 32
  // each, not 47.
  l.rowHeight = std::max(1, std::min(l.plot.height() / std::max(l.shown, 1), fm.height() * 2));
  return l;
}

// Looks at the height alone, so the name and the empty space beside a bar count as the bar. Points
// above the plot are turned away first, since -5 / 20 is 0 in C++ and would give the first bar.
int IllegalCopyChart::barAt(const QPoint& point) const {
  const Layout l = layout();
  if (point.y() < l.plot.top() || l.rowHeight < 1) return -1;
  const int row = (point.y() - l.plot.top()) / l.rowHeight;
  return row < l.shown ? row : -1;
}

// Tooltips have no handler of their own in QWidget, so they are caught here; off the bars, a tip
// still showing is taken away.
bool IllegalCopyChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int bar = barAt(help->pos());
    if (bar >= 0)
      QToolTip::showText(help->globalPos(), barText(bars_[bar]), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

void IllegalCopyChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setRenderHint(QPainter::Antialiasing, false);
  const QFontMetrics fm(font());
  const Layout l = layout();
  const QColor text = palette().color(QPalette::Text);

  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(text);
  p.drawText(l.title, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetrics(bold).elidedText(QStringLiteral("불법복제 현황"), Qt::ElideRight, l.title.width()));
  // Back to the plain font, the one `fm` measures.
  p.setFont(font());

  if (bars_.empty()) {
    // Widened to the whole widget, so that the text is not centred beside an empty name column.
    p.drawText(l.plot.united(QRect(rect().left(), l.plot.top(), width(), l.plot.height())), Qt::AlignCenter,
               QStringLiteral("불법복제 없음"));
  } else {
    long long top = 1;
    for (int i = 0; i < l.shown; ++i) top = std::max(top, bars_[i].installed);
    const long long step = scaleStep(top, l.plot.width(), fm.horizontalAdvance(QString::number(top)));
    // Rounded up to a whole step, so the last line falls on the plot's edge: 37 with step 5 gives
    // 40. It is at least 1, so xOf can divide by it.
    const long long end = (top + step - 1) / step * step;
    auto xOf = [&](long long v) {
      return l.plot.left() +
             static_cast<int>(static_cast<double>(v) * l.plot.width() / static_cast<double>(end));
    };
    // The scale: lines and labels at each step.
    const int barsBottom = l.plot.top() + l.rowHeight * l.shown;
    const QColor grid = palette().color(QPalette::Mid);
    for (long long v = 0; v <= end; v += step) {
      const int x = xOf(v);
      p.setPen(QPen(grid, 0, v == 0 ? Qt::SolidLine : Qt::DotLine));
      p.drawLine(x, l.plot.top(), x, barsBottom);
      p.setPen(text);
      const QString label = QString::number(v);
      const int w = fm.horizontalAdvance(label);
      p.drawText(QRect(x - w / 2 - 1, barsBottom + 2, w + 2, fm.height()), Qt::AlignCenter, label);
    }
    // The bars.
    for (int i = 0; i < l.shown; ++i) {
      const Bar& b = bars_[i];
      const int y = l.plot.top() + l.rowHeight * i;
      const QRect nameBox(rect().left() + kMargin, y, l.nameWidth - 6, l.rowHeight);
      p.setPen(text);
      p.drawText(nameBox, Qt::AlignRight | Qt::AlignVCenter,
                 fm.elidedText(b.name, Qt::ElideRight, nameBox.width()));
      const int thickness = std::max(2, l.rowHeight * 3 / 5);
      const int barTop = y + (l.rowHeight - thickness) / 2;
      const int licensedEnd = xOf(b.licensed);
      // At least one pixel of copies, or a few among thousands would vanish. With an end of 40 on
      // 200 pixels, 10 licensed of 37 installed end at 50 and 185.
      const int installedEnd = std::max(xOf(b.installed), licensedEnd + 1);
      if (licensedEnd > l.plot.left())
        p.fillRect(QRect(l.plot.left(), barTop, licensedEnd - l.plot.left(), thickness), kLicensedColor);
      p.fillRect(QRect(licensedEnd, barTop, installedEnd - licensedEnd, thickness), kCopiesColor);
      p.drawText(QRect(installedEnd + 3, y, width() - installedEnd - 3, l.rowHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, QString::number(b.copies()));
    }
  }

  // The legend.
  int x = l.legend.left();
  // An entry takes its box, the label and 16 pixels of gaps; legendWidth in layout allows for two
  // of them, so change the two together.
  for (const auto& [color, label] : {std::pair{kLicensedColor, QStringLiteral("정품수량")},
                                     std::pair{kCopiesColor, QStringLiteral("복제수량")}}) {
    const int box = fm.height() * 2 / 3;
    p.fillRect(QRect(x, l.legend.center().y() - box / 2, box, box), color);
    x += box + 4;
    p.setPen(text);
    p.drawText(QRect(x, l.legend.top(), fm.horizontalAdvance(label) + 2, l.legend.height()), Qt::AlignVCenter,
               label);
    x += fm.horizontalAdvance(label) + 12;
  }

  // Drawn last, over the finished chart, to show keyboard users where the focus is.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}
