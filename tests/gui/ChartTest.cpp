// The result view's chart: which programs it shows and in what order, its
// scale's steps, how many bars fit its height, and its numbers read as its
// accessible description.
#include <QAccessible>
#include <QtTest>

#include "gui/result/IllegalCopyChart.h"

using Bar = IllegalCopyChart::Bar;

class ChartTest : public QObject {
  Q_OBJECT

 private slots:
  // The programs with illegal copies only, the most first (ties in the
  // grid's order), at most kMaxPrograms.
  void theProgramsWithTheMostCopiesComeFirst() {
    std::vector<Bar> many;
    for (int i = 1; i <= 15; ++i) many.push_back({QStringLiteral("p%1").arg(i), i + 1, 1});
    QStringList top;
    for (int i = 15; i > 15 - IllegalCopyChart::kMaxPrograms; --i) top << QStringLiteral("p%1").arg(i);
    const struct {
      const char* name;
      std::vector<Bar> bars;
      QStringList shown;
    } cases[] = {
        {"more than fit", many, top},
        {"ties in grid order", {{"a", 3, 1}, {"b", 4, 1}, {"c", 2, 0}}, {"b", "a", "c"}},
        // No copies, more licensed than installed, nothing installed, an
        // unreadable count ("-" reads as -1): none of them.
        {"no copies",
         {{"none", 2, 2}, {"over", 1, 3}, {"zero", 0, 0}, {"dash", 3, -1}, {"one", 1, 0}},
         {"one"}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
      IllegalCopyChart chart;
      chart.showBars(c.bars);
      QCOMPARE(chart.programs(), c.shown);
    }
  }

  // Steps of 1, 2 or 5 times a power of ten whose labels (with half a label
  // of gap) fit the scale's width.
  void theScaleKeepsItsLabelsApart() {
    const struct {
      long long top;
      int pixels, label;
      long long step;
    } cases[] = {
        {3, 300, 10, 1},      {10, 300, 10, 1},      {10, 100, 10, 2},
        {3000, 300, 30, 500}, {3000, 100, 30, 2000}, {3000, 20, 30, 5000},
        {1, 300, 10, 1},      {0, 300, 10, 1},       {1234567, 200, 60, 1000000},
    };
    for (const auto& c : cases) {
      const long long step = IllegalCopyChart::scaleStep(c.top, c.pixels, c.label);
      QVERIFY2(step == c.step, qPrintable(QStringLiteral("top %1 on %2 px: step %3, not %4")
                                              .arg(c.top)
                                              .arg(c.pixels)
                                              .arg(step)
                                              .arg(c.step)));
      // Never crowded, unless one step already spans the whole scale.
      const long long steps = (std::max(c.top, 1LL) + step - 1) / step;
      QVERIFY(steps * c.label * 3 / 2 <= c.pixels || step >= c.top);
    }
  }

  // As many bars as have a line each; at least one, at most all.
  void asManyBarsAsFitItsHeight() {
    std::vector<Bar> bars;
    for (int i = 0; i < 10; ++i) bars.push_back({QStringLiteral("program %1").arg(i), 10, i});
    IllegalCopyChart chart;
    chart.showBars(bars);
    const int line = chart.fontMetrics().height() + 2;
    int before = 0;
    for (int height : {40, 120, 200, 400, 1000}) {
      chart.resize(300, height);
      const int shown = chart.shownBars();
      QVERIFY2(shown >= 1 && shown <= 10, qPrintable(QString::number(shown)));
      QVERIFY(shown >= before);
      QVERIFY(shown == 1 || shown * line <= height);
      before = shown;
      // Drawn at every size.
      QVERIFY(!chart.grab().isNull());
    }
    QCOMPARE(before, 10);
  }

  // A screen reader reads what the bars show: every program, by name, with
  // its counts.
  void theDescriptionHoldsTheNumbers() {
    IllegalCopyChart chart;
    chart.showBars(
        {{QStringLiteral("한글 2010"), 5, 2}, {QStringLiteral("Photoshop CS6"), 3, 0}, {"clean", 2, 2}});
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
    QVERIFY(face != nullptr);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("불법복제 현황"));
    QCOMPARE(face->text(QAccessible::Description),
             QStringLiteral("복제수량 상위 2개 프로그램. 한글 2010: 설치 5, 정품 2, 복제 3; "
                            "Photoshop CS6: 설치 3, 정품 0, 복제 3"));
    chart.showBars({});
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("불법복제 없음"));
  }
};

QTEST_MAIN(ChartTest)
#include "ChartTest.moc"
