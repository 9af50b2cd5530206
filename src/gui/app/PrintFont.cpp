/*
 * Rebuilds a font file in memory with a new character map and new names, and registers it with Qt
 * under a family name of its own. printableFamily() drives the work: it checks the font, has
 * fontWithoutControlCodes() assemble the copy and remembers the outcome per family. The assembly
 * reads the old map into a CharMap, drops the codes below U+0020, writes the map back and copies
 * the other listed tables. Glyph numbers stay as they were, so the copied outlines and metrics
 * still fit the new map.
 */
#include "gui/app/PrintFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QtEndian>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Big-endian read; an offset outside the data gives 0 instead of reading past the end, so a
// truncated table shows up as zero counts and offsets.
quint16 u16(const QByteArray& b, qsizetype at) {
  return at >= 0 && at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}
quint32 u32(const QByteArray& b, qsizetype at) {
  return at >= 0 && at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}
// Keeps the low 16 bits of `v`, which the callers use for wrapped glyph deltas.
void put16(QByteArray& b, quint32 v) {
  char c[2];
  qToBigEndian(static_cast<quint16>(v), c);
  b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
  char c[4];
  qToBigEndian(v, c);
  b.append(c, 4);
}

// The binary-search fields of a table of `n` entries of `size` bytes.
struct Search {
  quint32 range, selector, shift;
};
// Finds the largest power of two not above `n`, which must be at least 1. For 10 entries of 16
// bytes the power is 8, so range is 128, selector 3 and shift (10 - 8) * 16 = 32.
Search searchFields(int n, int size) {
  int power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  return {static_cast<quint32>(power * size), static_cast<quint32>(log),
          static_cast<quint32>((n - power) * size)};
}

using CharMap = std::map<quint32, quint32>;  // code point -> glyph

// The Unicode map of a "cmap" table: its format 12 subtable where it has
// one, else its format 4 subtable.
CharMap readCharMap(const QByteArray& cmap) {
  CharMap map;
  qsizetype best4 = -1, best12 = -1;
  for (int i = 0, n = u16(cmap, 2); i < n; ++i) {
    const qsizetype record = 4 + 8 * i;
    const quint16 platform = u16(cmap, record), encoding = u16(cmap, record + 2);
    const qsizetype at = u32(cmap, record + 4);
    // Only Unicode subtables count: platform 0, or platform 3 with encoding 1 (BMP) or 10 (full
    // range). Of each format the first one found is kept.
    if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
    const quint16 format = u16(cmap, at);
    if (format == 12 && best12 < 0) best12 = at;
    if (format == 4 && best4 < 0) best4 = at;
  }
  if (best12 >= 0) {
    const quint32 groups = u32(cmap, best12 + 12);
    // The whole group array must lie inside the table; otherwise the map counts as unreadable and
    // comes back empty.
    if (best12 + 16 + qsizetype(groups) * 12 > cmap.size()) return {};
    for (quint32 g = 0; g < groups; ++g) {
      const qsizetype at = best12 + 16 + qsizetype(g) * 12;
      const quint32 first = u32(cmap, at), last = u32(cmap, at + 4), glyph = u32(cmap, at + 8);
      // The upper bound also limits the loop below, which a damaged group could otherwise keep
      // running for billions of codes.
      if (last < first || last > 0x10FFFF) return {};
      for (quint32 c = first; c <= last; ++c) map[c] = glyph + (c - first);
    }
    return map;
  }
  if (best4 < 0) return map;
  // The table stores twice the segment count. Four parallel arrays of 16-bit values follow, with
  // two bytes of padding between the end codes and the start codes.
  const int segments = u16(cmap, best4 + 6) / 2;
  const qsizetype ends = best4 + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                  ranges = deltas + 2 * segments;
  if (ranges + 2 * segments > cmap.size()) return {};
  for (int s = 0; s < segments; ++s) {
    const quint32 start = u16(cmap, starts + 2 * s), end = u16(cmap, ends + 2 * s);
    const quint32 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
    // 0xFFFF belongs to the closing segment and is no character. The counter is 32 bits wide, so
    // it can't wrap at the end of the BMP.
    for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
      quint32 glyph;
      if (range == 0) {
        // Deltas work modulo 65536: code 0x41 with delta 0xFFC3 gives 65 + 65475 = 65540, which
        // wraps to glyph 4.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // The range offset counts from the position of its own entry in the array, hence the
        // `ranges + 2 * s` base. A glyph of 0 means no glyph and takes no delta.
        glyph = u16(cmap, ranges + 2 * s + range + 2 * qsizetype(c - start));
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (glyph != 0) map[c] = glyph;
    }
  }
  return map;
}

// A format 4 subtable (the BMP) of runs with one glyph offset each; empty
// when it would not fit the format's 64 KB.
QByteArray format4(const CharMap& map) {
  // A run of consecutive codes whose glyph number minus code is the same. Codes 0x41, 0x42 and
  // 0x44 with glyphs 4, 5 and 7 share the delta -61 but make two segments, because 0x43 is absent.
  struct Segment {
    quint32 start, end;
    int delta;
  };
  std::vector<Segment> segments;
  for (const auto& [c, g] : map) {
    if (c >= 0xFFFF) break;
    const int delta = static_cast<int>(g) - static_cast<int>(c);
    if (!segments.empty() && segments.back().end + 1 == c && segments.back().delta == delta)
      segments.back().end = c;
    else
      segments.push_back({c, c, delta});
  }
  // The format requires a last segment ending at 0xFFFF; delta 1 wraps that code to glyph 0.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const int n = static_cast<int>(segments.size());
  // 14 bytes of header, 2 of padding and 8 per segment. The length field has 16 bits, so 8189
  // segments is the limit (65528 bytes).
  const int length = 16 + 8 * n;
  if (length > 0xFFFF) return {};
  const Search search = searchFields(n, 2);
  QByteArray b;
  for (quint32 v : {4u, static_cast<quint32>(length), 0u, static_cast<quint32>(2 * n), search.range,
                    search.selector, search.shift})
    put16(b, v);
  for (const Segment& s : segments) put16(b, s.end);
  put16(b, 0);
  for (const Segment& s : segments) put16(b, s.start);
  for (const Segment& s : segments) put16(b, static_cast<quint32>(s.delta) & 0xFFFF);
  // Zero range offsets say that the delta alone gives the glyph, so no glyph array follows.
  for (int i = 0; i < n; ++i) put16(b, 0);
  return b;
}

// Writes the full map as groups in which code and glyph both rise by one; unlike format 4 it also
// covers codes above 0xFFFF and has 32-bit lengths.
QByteArray format12(const CharMap& map) {
  struct Group {
    quint32 start, end, glyph;
  };
  std::vector<Group> groups;
  for (const auto& [c, g] : map) {
    if (!groups.empty() && groups.back().end + 1 == c && groups.back().glyph + (c - groups.back().start) == g)
      groups.back().end = c;
    else
      groups.push_back({c, c, g});
  }
  QByteArray b;
  put16(b, 12);
  put16(b, 0);
  put32(b, static_cast<quint32>(16 + 12 * groups.size()));
  put32(b, 0);
  put32(b, static_cast<quint32>(groups.size()));
  for (const Group& g : groups) {
    put32(b, g.start);
    put32(b, g.end);
    put32(b, g.glyph);
  }
  return b;
}

// Joins the subtables behind their directory. The format 12 subtable is written in either case;
// format 4 is left out when format4() returned nothing.
QByteArray charMapTable(const CharMap& map) {
  const QByteArray bmp = format4(map), full = format12(map);
  const int subtables = bmp.isEmpty() ? 1 : 2;
  QByteArray cmap;
  put16(cmap, 0);
  put16(cmap, static_cast<quint32>(subtables));
  // Offsets count from the start of the table: with two records the first subtable is at 4 + 16 =
  // 20, and the second follows directly after it.
  quint32 offset = 4 + 8 * subtables;
  if (!bmp.isEmpty()) {
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, offset);
    offset += static_cast<quint32>(bmp.size());
  }
  // Encoding 10 comes after encoding 1 because the records must be sorted by platform and
  // encoding.
  put16(cmap, 3);
  put16(cmap, 10);
  put32(cmap, offset);
  return cmap + bmp + full;
}

// Builds the names in Windows Unicode form (UTF-16, big-endian), with records in rising name id as
// the format wants. PostScript names can't hold spaces, so "Quorvanta Print 1" in Regular becomes
// "QuorvantaPrint1-Regular".
QByteArray nameTable(const QString& family, const QString& style) {
  QString postscript = family + QLatin1Char('-') + style;
  postscript.remove(QLatin1Char(' '));
  const std::pair<quint32, QString> names[] = {{1, family},
                                               {2, style},
                                               {3, family + QLatin1Char(' ') + style},
                                               {4, family + QLatin1Char(' ') + style},
                                               {6, postscript}};
  QByteArray records, strings;
  for (const auto& [id, text] : names) {
    QByteArray utf16;
    for (QChar ch : text) put16(utf16, ch.unicode());
    // The last field is the text's offset within the string area, so it must be taken before the
    // text is appended.
    for (quint32 v :
         {3u, 1u, 0x409u, id, static_cast<quint32>(utf16.size()), static_cast<quint32>(strings.size())})
      put16(records, v);
    strings += utf16;
  }
  const auto count = static_cast<quint32>(std::size(names));
  QByteArray b;
  put16(b, 0);
  put16(b, count);
  put16(b, 6 + 12 * count);
  return b + records + strings;
}

// Sums the data as big-endian 32-bit words modulo 2^32, with a short last word filled up with
// zeros: the bytes 00 00 00 01 02 give 0x02000001.
quint32 checksum(const QByteArray& data) {
  quint32 sum = 0;
  for (qsizetype i = 0; i < data.size(); i += 4) {
    char word[4] = {0, 0, 0, 0};
    for (qsizetype k = 0; k < 4 && i + k < data.size(); ++k) word[k] = data[i + k];
    sum += qFromBigEndian<quint32>(word);
  }
  return sum;
}

}  // namespace

namespace ui {

bool mapsControlCodes(const QRawFont& raw) {
  // Qt itself gives a tab the space's glyph, whatever the font's map says.
  for (char16_t c = 0; c < 0x20; ++c)
    if (c != u'\t' && raw.supportsCharacter(QChar(c))) return true;
  return false;
}

QByteArray fontWithoutControlCodes(const QRawFont& raw, const QString& family, const QString& style) {
  // Every table a TrueType or OpenType font may hold but the signature
  // (which the change breaks) and the two made anew.
  static const char* const kTags[] = {"BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC",
                                      "EBSC", "GDEF", "GPOS", "GSUB", "HVAR", "JSTF", "LTSH", "MATH", "MVAR",
                                      "OS/2", "PCLT", "STAT", "VDMX", "VORG", "VVAR", "avar", "cvar", "cvt ",
                                      "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx",
                                      "kern", "loca", "maxp", "meta", "post", "prep", "sbix", "vhea", "vmtx"};
  std::map<QByteArray, QByteArray> tables;  // in tag order, as the directory wants them
  for (const char* tag : kTags) {
    const QByteArray table = raw.fontTable(tag);
    if (!table.isEmpty()) tables[QByteArray(tag)] = table;
  }
  // 54 bytes is the full size of "head"; the checksum field patched at offset 8 must exist.
  if (tables.count("head") == 0 || tables.count("maxp") == 0 || tables["head"].size() < 54) return {};
  CharMap map = readCharMap(raw.fontTable("cmap"));
  // The map is ordered by code, so this removes U+0000 to U+001F in one step.
  map.erase(map.begin(), map.lower_bound(0x20));
  if (map.empty()) return {};
  tables["cmap"] = charMapTable(map);
  tables["name"] = nameTable(family, style);
  QByteArray& head = tables["head"];
  head.replace(8, 4, QByteArray(4, '\0'));  // the file's checksum, set below

  const int n = static_cast<int>(tables.size());
  const Search search = searchFields(n, 16);
  QByteArray file;
  // The leading tag tells readers which outlines to expect: CFF ones or TrueType ones.
  put32(file, tables.count("CFF ") != 0 || tables.count("CFF2") != 0 ? 0x4F54544F : 0x00010000);
  for (quint32 v : {static_cast<quint32>(n), search.range, search.selector, search.shift}) put16(file, v);
  QByteArray body;
  qsizetype headAt = 0;
  // Table data begins after the 12-byte header and 16 bytes per directory entry, at 284 for 17
  // tables.
  const quint32 start = 12 + 16 * static_cast<quint32>(n);
  for (const auto& [tag, data] : tables) {
    if (tag == "head") headAt = start + body.size();
    file += tag;
    put32(file, checksum(data));
    put32(file, start + static_cast<quint32>(body.size()));
    // The directory records the unpadded length, while the padding below keeps the next table on a
    // 4-byte boundary.
    put32(file, static_cast<quint32>(data.size()));
    body += data;
    while (body.size() % 4 != 0) body.append('\0');
  }
  file += body;
  char adjustment[4];
  // The sum covers the whole file while the field in "head" is still zero, so this must come last.
  // The directory's checksum for "head" was also taken with the zero field and stays valid.
  qToBigEndian<quint32>(0xB1B0AFBA - checksum(file), adjustment);
  file.replace(headAt + 8, 4, QByteArray(adjustment, 4));
  return file;
}

QString printableFamily(const QString& family) {
  // Holds the outcome for each family, including those that need no copy or whose copy failed, so
  // a font is examined and registered once.
  static QHash<QString, QString> made;
  if (family.isEmpty()) return family;
  if (const auto it = made.constFind(family); it != made.constEnd()) return *it;
  QString result = family;
  QFont regular(family, 10);
  const QRawFont raw = QRawFont::fromFont(regular);
  if (raw.isValid() && mapsControlCodes(raw)) {
    // The size grows with each family handled, so no two copies share a name.
    const QString copy = QStringLiteral("Quorvanta Print %1").arg(made.size() + 1);
    const int id = QFontDatabase::addApplicationFontFromData(
        fontWithoutControlCodes(raw, copy, QStringLiteral("Regular")));
    if (id >= 0) {
      result = copy;
      // The bold face where the family has one of its own (else Qt makes
      // bold from the regular face, as for the original).
      QFont bold = regular;
      bold.setBold(true);
      const QRawFont rawBold = QRawFont::fromFont(bold);
      // Qt answers a request for bold with its nearest match; the weight and family checks keep a
      // regular or foreign face from being registered as this copy's bold.
      if (rawBold.isValid() && rawBold.weight() >= QFont::DemiBold &&
          rawBold.familyName() == raw.familyName())
        QFontDatabase::addApplicationFontFromData(
            fontWithoutControlCodes(rawBold, copy, QStringLiteral("Bold")));
    }
  }
  made.insert(family, result);
  return result;
}

}  // namespace ui
