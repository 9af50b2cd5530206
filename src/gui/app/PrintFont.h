// A copy of a font that prints text whose spaces can be read back from a PDF.
//
// Qt's PDF output says which character each glyph stands for by the lowest
// code point that the font maps to it. Some Hangul fonts (NanumGothic among
// them) map the control characters U+0001..U+001F to the space's glyph, so
// the PDF's text says U+0001 where the page has a space, and a PDF reader
// shows words run together ("한글워드프로세서"). The copy is the same font
// with those control characters left out of its character map, registered
// under a family name of its own (with its bold face where the font has one).
#pragma once

#include <QByteArray>
#include <QString>

class QRawFont;

namespace ui {

// `family` itself when its character map leaves the control characters out;
// else the registered copy's family ("" on no font at all, `family` when the
// copy cannot be made). Made once per family and run.
QString printableFamily(const QString& family);

// The font file of `raw` with `family`/`style` as its names and without
// U+0000..U+001F in its character map; empty when the font's tables cannot
// be read.
QByteArray fontWithoutControlCodes(const QRawFont& raw, const QString& family, const QString& style);
// Whether `raw` maps any of U+0000..U+001F but the tab to a glyph.
bool mapsControlCodes(const QRawFont& raw);

}  // namespace ui
