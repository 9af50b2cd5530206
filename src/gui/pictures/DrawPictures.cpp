// Draws the desktop program's pictures into PNG files: the five tool-panel
// buttons (four frames of 64 by 64 side by side: normal, pressed, under the
// mouse, selected), the banner, the tiled panel background and the program
// icon. The PNGs are kept in the repository; run this only to redraw them:
//   cmake --build build --target quorvanta-draw-pictures
//   QT_QPA_PLATFORM=offscreen build/bin/quorvanta-draw-pictures src/gui/pictures
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>
#include <iterator>

namespace {

// Side of one button frame in pixels. buttonStrip() places glyph and label at fixed offsets that
// fit 64, so a new value here means new offsets there.
constexpr int kFrame = 64;

// The size is set in pixels, not points, so the lettering has the same height whatever the
// screen's resolution. Where NanumGothic is not installed Qt takes another family, and the redrawn
// labels look different.
QFont labelFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("NanumGothic"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Background of one button frame for a state: 0 normal, 1 pressed, 2 under
// the mouse, 3 selected.
void drawFrameBackground(QPainter& p, int state) {
  // The outline runs from 1.5 to 62.5. A pen 1 wide then covers whole pixels (1 to 2 at the left
  // edge), and the selected state's pen, 2 wide, still stays inside the frame at 0.5 to 63.5.
  const QRectF r(1.5, 1.5, kFrame - 3, kFrame - 3);
  QLinearGradient g(0, 0, 0, kFrame);
  QColor border;
  switch (state) {
    case 0:
      g.setColorAt(0, QColor(0xF7, 0xF9, 0xFC));
      g.setColorAt(1, QColor(0xE3, 0xE8, 0xF0));
      border = QColor(0xB8, 0xC2, 0xD0);
      break;
    // Here the darker colour is at the top, the reverse of the normal state, which makes the
    // button look pushed in.
    case 1:
      g.setColorAt(0, QColor(0xC9, 0xD3, 0xE1));
      g.setColorAt(1, QColor(0xDD, 0xE4, 0xEE));
      border = QColor(0x6E, 0x80, 0x99);
      break;
    case 2:
      g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
      g.setColorAt(1, QColor(0xDC, 0xEB, 0xFB));
      border = QColor(0x5B, 0x9B, 0xE0);
      break;
    // State 3, and any value outside 0 to 2, gets these colours; the thicker border below is for 3
    // alone.
    default:
      g.setColorAt(0, QColor(0xD6, 0xE8, 0xFC));
      g.setColorAt(1, QColor(0xAE, 0xD0, 0xF5));
      border = QColor(0x2E, 0x6F, 0xC0);
      break;
  }
  p.setPen(QPen(border, state == 3 ? 2.0 : 1.0));
  p.setBrush(g);
  p.drawRoundedRect(r, 7, 7);
}

using Glyph = std::function<void(QPainter&)>;

// The glyphs are drawn in a 32 by 32 box.
void glyphAudit(QPainter& p) {
  // A monitor with a magnifying glass over it.
  p.setPen(QPen(QColor(0x33, 0x4E, 0x73), 1.6));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawRoundedRect(QRectF(2, 4, 22, 16), 2, 2);
  p.setBrush(QColor(0x9C, 0xC7, 0xF2));
  p.drawRect(QRectF(5, 7, 16, 10));
  p.setBrush(QColor(0x33, 0x4E, 0x73));
  p.drawRect(QRectF(10, 20, 6, 3));
  p.drawRect(QRectF(7, 23, 12, 2));
  p.setPen(QPen(QColor(0xC0, 0x6A, 0x10), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(25, 25), QPointF(30, 30));
  // The lens comes after the handle so that its ring covers the handle's start: (25, 25) lies
  // about 6.4 from the centre, and the ring reaches 7.1. The alpha of 170 lets the monitor show
  // through the glass.
  p.setPen(QPen(QColor(0xC0, 0x6A, 0x10), 2.2));
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QPointF(21, 20), 6, 6);
}

// Painted from back to front: each sheet covers part of the one before, and the tray goes last,
// over the sheets' lower ends.
void glyphCollect(QPainter& p) {
  // Three audit sheets gathered into a tray.
  const QColor ink(0x33, 0x4E, 0x73);
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(ink, 1.4));
    p.setBrush(i == 2 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xE8, 0xEE, 0xF6));
    // Each sheet lies 5 to the right of and 3 below the one before. The front one (i = 2) runs
    // from (14, 8) to (28, 25), and the text lines at y 12, 15.5 and 19 are placed for that sheet
    // only.
    const QRectF sheet(4 + i * 5, 2 + i * 3, 14, 17);
    p.drawRect(sheet);
    if (i == 2) {
      p.setPen(QPen(QColor(0x7A, 0x8C, 0xA5), 1.2));
      for (int l = 0; l < 3; ++l) p.drawLine(QPointF(17, 12 + l * 3.5), QPointF(26, 12 + l * 3.5));
    }
  }
  // The rim is at y 21 on both sides and dips to 25 between x 10 and 22, so the sheets can be seen
  // standing in the tray.
  QPainterPath tray;
  tray.moveTo(2, 21);
  tray.lineTo(8, 21);
  tray.lineTo(10, 25);
  tray.lineTo(22, 25);
  tray.lineTo(24, 21);
  tray.lineTo(30, 21);
  tray.lineTo(30, 30);
  tray.lineTo(2, 30);
  tray.closeSubpath();
  p.setPen(QPen(ink, 1.5));
  p.setBrush(QColor(0x4F, 0x9A, 0x5E));
  p.drawPath(tray);
}

void glyphResult(QPainter& p) {
  // A result sheet with a bar chart and a tick.
  const QColor ink(0x33, 0x4E, 0x73);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  QPainterPath sheet;
  sheet.moveTo(5, 2);
  sheet.lineTo(21, 2);
  sheet.lineTo(27, 8);
  sheet.lineTo(27, 30);
  sheet.lineTo(5, 30);
  sheet.closeSubpath();
  p.drawPath(sheet);
  // The outline cuts the corner from (21, 2) to (27, 8); these two lines close the triangle and
  // make it a folded corner.
  p.drawLine(QPointF(21, 2), QPointF(21, 8));
  p.drawLine(QPointF(21, 8), QPointF(27, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x5B, 0x9B, 0xE0));
  // The three bars share the base line y 26 (18 + 8, 13 + 13, 16 + 10), so a change of height
  // needs the matching change of top.
  p.drawRect(QRectF(9, 18, 3, 8));
  p.setBrush(QColor(0xE0, 0x8A, 0x2E));
  p.drawRect(QRectF(14, 13, 3, 13));
  p.setBrush(QColor(0x4F, 0x9A, 0x5E));
  p.drawRect(QRectF(19, 16, 3, 10));
  p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The painter fills open paths too, as if they were closed. With the last bar's brush still set,
  // the tick would become a green triangle.
  p.setBrush(Qt::NoBrush);
  QPainterPath tick;
  tick.moveTo(8, 8);
  tick.lineTo(11, 11);
  tick.lineTo(17, 5);
  p.drawPath(tick);
}

void glyphUpdate(QPainter& p) {
  // Two arrows turning round a disc.
  const QColor green(0x2F, 0x8A, 0x46);
  const QColor blue(0x2E, 0x6F, 0xC0);
  p.setBrush(Qt::NoBrush);
  const QRectF ring(5, 5, 22, 22);
  p.setPen(QPen(green, 3.2, Qt::SolidLine, Qt::FlatCap));
  // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock. Green runs
  // from 20 to 170 degrees and blue from 200 to 350, which leaves two gaps of 30 degrees for the
  // arrow heads. Flat caps keep the ends from growing into them.
  p.drawArc(ring, 20 * 16, 150 * 16);
  p.setPen(QPen(blue, 3.2, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(ring, 200 * 16, 150 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(green);
  QPainterPath a;
  a.moveTo(3, 10);
  a.lineTo(11, 10);
  a.lineTo(5, 17);
  a.closeSubpath();
  p.drawPath(a);
  p.setBrush(blue);
  // The green head turned by half a circle about the centre (16, 16): each point is 32 minus its
  // partner, so (3, 10) becomes (29, 22). Move both heads together.
  QPainterPath b;
  b.moveTo(29, 22);
  b.lineTo(21, 22);
  b.lineTo(27, 15);
  b.closeSubpath();
  p.drawPath(b);
}

// The order makes the depth: the body (from y 11) hides the lower edge of the sheet fed in, which
// ends at 12, and the printed sheet is drawn last, over the body's front.
void glyphPrint(QPainter& p) {
  const QColor ink(0x33, 0x4E, 0x73);
  p.setPen(QPen(ink, 1.4));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawRect(QRectF(9, 2, 14, 10));
  p.setBrush(QColor(0x8A, 0x98, 0xAC));
  p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
  p.setBrush(QColor(0x4F, 0xD0, 0x6A));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
  p.setPen(QPen(ink, 1.4));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawRect(QRectF(9, 19, 14, 11));
  p.setPen(QPen(QColor(0x7A, 0x8C, 0xA5), 1.1));
  p.drawLine(QPointF(12, 23), QPointF(20, 23));
  p.drawLine(QPointF(12, 26), QPointF(20, 26));
}

// The folder must exist already, as QImage::save() does not create it. A failure is told on stderr
// and returned, so the caller can go on with the other pictures.
bool saveImage(const QImage& image, const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// A Windows icon file (the program's icon in Explorer, the Start menu and
// the installer): one PNG image a size, as Windows reads them since Vista.
bool saveIcon(const std::function<QImage(int)>& draw, const QString& folder, const QString& name) {
  // Each size is drawn afresh by `draw` instead of being scaled from one image, so the small icons
  // keep their edges.
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  const int count = static_cast<int>(std::size(sizes));
  QByteArray header, images;
  // Icon files store numbers with the low byte first: 256 is written as the bytes 0 and 1. put32
  // builds on this, low half first.
  auto put16 = [](QByteArray& to, int v) { to.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto put32 = [&put16](QByteArray& to, int v) { put16(to, v & 0xFFFF), put16(to, (v >> 16) & 0xFFFF); };
  put16(header, 0);
  put16(header, 1);  // an icon
  put16(header, count);
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!draw(size).save(&buffer, "PNG")) return false;
    header.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));  // 0 means 256
    header.append(char(0)).append(char(0));                                            // no palette
    put16(header, 1);                                                                  // planes
    put16(header, 32);                                                                 // bits a pixel
    put32(header, static_cast<int>(png.size()));
    // Where this PNG starts in the file: after the 6-byte header, six entries of 16 bytes (102 in
    // all) and the images gathered so far. If the first PNG has 500 bytes, the second starts at
    // 602. The PNG must therefore be appended only after its entry is written.
    put32(header, 6 + 16 * count + static_cast<int>(images.size()));
    images.append(png);
  }
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  // The header with its entries goes first, since the offsets count from the start of the file. A
  // short write is a failure too.
  if (!file.open(QIODevice::WriteOnly) || file.write(header + images) != header.size() + images.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

QImage buttonStrip(const Glyph& glyph, const QString& label) {
  QImage image(kFrame * 4, kFrame, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the rounded frames do not cover their corners.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (int state = 0; state < 4; ++state) {
    p.save();
    // Moves the origin to this frame (state 2 starts at x 128), so that everything below uses
    // coordinates within one frame.
    p.translate(state * kFrame, 0);
    drawFrameBackground(p, state);
    // The inner save and restore undo the glyph's own offset and whatever pen and brush it leaves
    // set; the label needs the frame's coordinates back.
    p.save();
    const qreal shift = state == 1 ? 1.0 : 0.0;  // a pressed button sinks a pixel
    // The glyph's box of 32 is centred across the frame (16 + 32 + 16) and ends at y 36, above the
    // label's box, which starts at 40.
    p.translate(16 + shift, 4 + shift);
    glyph(p);
    p.restore();
    p.setFont(labelFont(11, state == 3));
    p.setPen(state == 3 ? QColor(0x10, 0x3A, 0x70) : QColor(0x22, 0x2C, 0x3A));
    p.drawText(QRectF(shift, 40 + shift, kFrame, 20), Qt::AlignHCenter | Qt::AlignVCenter, label);
    p.restore();
  }
  return image;
}

QImage banner() {
  QImage image(210, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient g(0, 0, 210, 64);
  g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
  g.setColorAt(1, QColor(0x3A, 0x86, 0xC8));
  // The opaque gradient covers the whole image, so no transparent fill is needed first.
  p.fillRect(image.rect(), g);
  // Soft circles for a little depth.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 28));
  // Both circles run past the picture and are cut off by its edge: this one reaches x 224 in a
  // width of 210.
  p.drawEllipse(QPointF(190, 8), 34, 34);
  p.drawEllipse(QPointF(150, 70), 26, 26);
  // Upper half: the program; lower half: the licence help desk.
  p.setPen(QColor(0xFF, 0xFF, 0xFF));
  p.setFont(labelFont(17, true));
  p.drawText(QRectF(12, 2, 190, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvanta4"));
  p.setPen(QColor(255, 255, 255, 90));
  p.drawLine(QPointF(12, 32), QPointF(198, 32));
  p.setPen(QColor(0xDD, 0xEC, 0xFA));
  p.setFont(labelFont(12, false));
  p.drawText(QRectF(12, 33, 190, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("소프트웨어 라이선스 상담 ›"));
  return image;
}

// Nothing changes from left to right, so copies laid side by side show no seam and the line in the
// bottom row, y 63, runs on through them. The height must match the panel's 64.
QImage background() {
  QImage image(10, 64, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, QColor(0xFB, 0xFC, 0xFE));
  g.setColorAt(1, QColor(0xDD, 0xE4, 0xEE));
  p.fillRect(image.rect(), g);
  p.setPen(QColor(0xC4, 0xCD, 0xDA));
  p.drawLine(0, 63, 9, 63);
  return image;
}

QImage programIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below is drawn in a box of 32 units whatever the size: 16 pixels give a factor of
  // 0.5, 256 a factor of 8.
  p.scale(size / 32.0, size / 32.0);
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, QColor(0x3A, 0x86, 0xC8));
  g.setColorAt(1, QColor(0x1F, 0x4E, 0x8C));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // Together these put the glyph's box at 2 to 30.8 across and 1 to 29.8 down, within the rounded
  // square of 1 to 31.
  p.translate(2, 1);
  p.scale(0.9, 0.9);
  glyphAudit(p);
  return image;
}

// The progress dialog's two pictures, 32 by 32: a folder being searched and
// a program file.
QImage searchFolder() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x8A, 0x5A, 0x10);
  p.setPen(QPen(ink, 1.3));
  p.setBrush(QColor(0xF2, 0xC1, 0x4E));
  QPainterPath folder;
  folder.moveTo(2, 8);
  folder.lineTo(11, 8);
  folder.lineTo(13, 10.5);
  folder.lineTo(27, 10.5);
  folder.lineTo(27, 26);
  folder.lineTo(2, 26);
  folder.closeSubpath();
  p.drawPath(folder);
  p.setBrush(QColor(0xF8, 0xD7, 0x7A));
  // The folder's front, in a lighter colour over the lower part of the outline, which leaves the
  // tab and a strip of the back showing.
  p.drawRect(QRectF(2, 13, 25, 13));
  p.setPen(QPen(QColor(0x2E, 0x4A, 0x70), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(24.5, 24.5), QPointF(30, 30));
  p.setPen(QPen(QColor(0x2E, 0x4A, 0x70), 1.8));
  p.setBrush(QColor(255, 255, 255, 190));
  // Drawn after the handle, whose start lies just under this ring.
  p.drawEllipse(QPointF(21, 21), 5, 5);
  return image;
}

QImage searchFile() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x33, 0x4E, 0x73);
  p.setPen(QPen(ink, 1.3));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawRoundedRect(QRectF(3, 5, 26, 22), 2, 2);
  p.setBrush(QColor(0x2E, 0x6F, 0xC0));
  // The title bar shares the window's top edge and sides, so it has to follow the window's white
  // fill.
  p.drawRect(QRectF(3, 5, 26, 5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawEllipse(QPointF(25.5, 7.5), 1.2, 1.2);
  p.setBrush(QColor(0xE0, 0x8A, 0x2E));
  p.drawRect(QRectF(7, 14, 8, 8));
  p.setPen(QPen(QColor(0x7A, 0x8C, 0xA5), 1.2));
  p.drawLine(QPointF(18, 15), QPointF(25, 15));
  p.drawLine(QPointF(18, 18), QPointF(25, 18));
  p.drawLine(QPointF(18, 21), QPointF(23, 21));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts and text drawing need a QGuiApplication, even though no window is opened.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvanta-draw-pictures OUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Also creates parent folders. Its result is not looked at: if the folder cannot be made, the
  // saves below report it.
  QDir().mkpath(out);
  bool ok = true;
  // &= evaluates its right side whatever `ok` holds, so one failed picture does not keep the
  // others from being drawn; the exit code is 1 if any failed.
  ok &= saveImage(buttonStrip(glyphAudit, QStringLiteral("점검")), out, QStringLiteral("audit.png"));
  ok &= saveImage(buttonStrip(glyphCollect, QStringLiteral("취합")), out, QStringLiteral("collect.png"));
  ok &= saveImage(buttonStrip(glyphResult, QStringLiteral("결과작성")), out, QStringLiteral("result.png"));
  ok &= saveImage(buttonStrip(glyphUpdate, QStringLiteral("업데이트")), out, QStringLiteral("update.png"));
  ok &= saveImage(buttonStrip(glyphPrint, QStringLiteral("인쇄")), out, QStringLiteral("print.png"));
  ok &= saveImage(banner(), out, QStringLiteral("banner.png"));
  ok &= saveImage(background(), out, QStringLiteral("background.png"));
  ok &= saveImage(searchFolder(), out, QStringLiteral("search-folder.png"));
  ok &= saveImage(searchFile(), out, QStringLiteral("search-file.png"));
  ok &= saveImage(programIcon(64), out, QStringLiteral("quorvanta.png"));
  ok &= saveImage(programIcon(256), out, QStringLiteral("quorvanta-256.png"));
  // Passes the function itself, which saveIcon() calls once for each size.
  ok &= saveIcon(programIcon, out, QStringLiteral("quorvanta.ico"));
  return ok ? 0 : 1;
}
