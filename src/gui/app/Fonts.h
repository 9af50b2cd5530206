// The program's fonts: "굴림" where the system has it, else a font with Hangul
// that it has (the desktop's default when it has none).
#pragma once

#include <QFont>
#include <QString>

namespace ui {

// The family: "굴림" (also under its Latin name), then the usual Hangul faces
// of Windows and Linux, then any family the system lists for Korean; "" when
// the system knows none.
QString koreanFamily();
// The report pages' font: that family at 10 point (the pages' cell text),
// as a copy whose spaces a PDF keeps where the family needs one (PrintFont).
QFont reportFont();

}  // namespace ui
