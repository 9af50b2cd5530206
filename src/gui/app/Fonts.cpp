/*
 * Picks an installed family that can show Hangul and builds the report font on it, passing the
 * family through printableFamily() first.
 */
#include "gui/app/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "gui/app/PrintFont.h"

namespace ui {

QString koreanFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"굴림", "Gulim", "Malgun Gothic", "NanumGothic", "Noto Sans CJK KR",
                           "Noto Sans KR", "UnDotum", "Baekmuk Gulim"}) {
    const QString family = QString::fromUtf8(name);
    // The earliest name in the list wins, whatever its case; the result has the list's spelling,
    // not the system's.
    if (families.contains(family, Qt::CaseInsensitive)) return family;
  }
  const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
  return korean.isEmpty() ? QString() : korean.first();
}

QFont reportFont() {
  QFont font = QGuiApplication::font();
  const QString family = printableFamily(koreanFamily());
  // An empty family leaves the application font's own family in place.
  if (!family.isEmpty()) font.setFamily(family);
  font.setPointSize(10);
  return font;
}

}  // namespace ui
