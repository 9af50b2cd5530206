/*
 * Turns the source text of a checklist, filter or package list into cp949 text with CR LF line
 * ends, and gathers what is wrong with it by line number. prepare is the main path: toCp949Lines
 * checks the encoding and converts, the damage rule checks the sections, a list object loads the
 * lines, checkRows names refused rows and findShadowed warns of checklist rows hidden by later
 * equal ones. Each step relies on the one before, so an error ends the work there. kindFromName
 * and kindFromText can tell which kind to pass to prepare.
 */
#include "data/ListSource.h"

#include <memory>
#include <unordered_map>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DamageReason.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IdentityKey.h"
#include "data/PackageFile.h"
#include "platform/Path.h"

namespace listsource {

namespace {

std::string hexByte(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  // The high four bits pick the first digit, the low four the second: 236 gives 14 and 12, hence
  // "0xEC".
  return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// 1-based line and column of byte `pos`.
void placeOf(std::string_view text, size_t pos, int& line, int& column) {
  line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < pos && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  column = static_cast<int>(pos - lineStart) + 1;
}

// Length of the valid UTF-8 sequence at p (1 to 4), 0 when invalid.
size_t utf8Length(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  // n is still 0 for the lead bytes 80 to C1 and F5 to FF, which can't start a valid sequence. The
  // test against `left` must come before the reads of p[1] and beyond: E2 with only two bytes left
  // gives 0.
  if (n == 0 || n > left) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
  if (c == 0xED && p[1] > 0x9F) return 0;  // surrogate
  if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
  if (c == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
  return n;
}

size_t firstInvalidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(p + i, text.size() - i);
    // The place returned is the start of the bad sequence, not the byte that breaks it: in 61 E2
    // 28 A1 it is 1, the place of E2, though 28 is the wrong byte.
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

// Lines of `text` cut at LF, each without its CR.
std::vector<std::string_view> cutLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  // Empty lines are kept, so that an index plus 1 is the line number, but a final LF adds no line:
  // "a\r\n\nb\n" gives "a", "" and "b". The views point into `text`, which must outlive them.
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, (lf == std::string_view::npos ? text.size() : lf) - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return lines;
}

std::unique_ptr<MasterList> makeList(ListKind kind) {
  switch (kind) {
    case ListKind::kChecklist:
      return std::make_unique<ChecklistFile>();
    case ListKind::kFilter:
      return std::make_unique<FilterFile>();
    case ListKind::kPackage:
      return std::make_unique<PackageFile>();
    default:
      return nullptr;
  }
}

// Converts the source to cp949 lines; false (with findings) when the
// encoding is wrong.
bool toCp949Lines(std::string_view bytes, bool fromUtf8, std::vector<std::string>& lines,
                  std::vector<Finding>& errors) {
  int line = 0, column = 0;
  if (fromUtf8) {
    size_t bad = firstInvalidUtf8(bytes);
    if (bad != std::string_view::npos) {
      placeOf(bytes, bad, line, column);
      errors.push_back({line, "not valid UTF-8 (byte " + hexByte(static_cast<unsigned char>(bytes[bad])) +
                                  " at column " + std::to_string(column) + ")"});
      return false;
    }
    int number = 0;
    for (std::string_view l : cutLines(bytes)) {
      ++number;
      std::string converted = codepage::utf8ToCp949(l);
      // A character lost in conversion shows up as an extra "?". Comparing counts lets genuine
      // question marks through: "a?" has 1 before and after, while "a?" plus one lost character
      // has 1 before and 2 after.
      size_t before = 0, after = 0;
      for (char c : l) before += c == '?';
      for (char c : converted) after += c == '?';
      if (after != before) {
        errors.push_back({number, "a character that cp949 lacks (it would become \"?\")"});
        return false;
      }
      lines.push_back(std::move(converted));
    }
    return true;
  }
  // This test comes before the cp949 one because some bytes fit both encodings: C3 A9 is one UTF-8
  // character and also a well-formed cp949 pair. Plain ASCII is not caught here and passes on as
  // cp949.
  if (looksLikeUtf8(bytes)) {
    size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    placeOf(bytes, i, line, column);
    errors.push_back({line, "looks like UTF-8; use --from-utf8"});
    return false;
  }
  size_t bad = firstInvalidCp949(bytes);
  if (bad != std::string_view::npos) {
    placeOf(bytes, bad, line, column);
    errors.push_back({line, "not valid cp949 (byte " + hexByte(static_cast<unsigned char>(bytes[bad])) +
                                " at column " + std::to_string(column) + ")"});
    return false;
  }
  for (std::string_view l : cutLines(bytes)) lines.emplace_back(l);
  return true;
}

// The log's words for a refused row of a list section.
std::string refusalPrefix(const std::string& word, const std::string& section) {
  if (section == "#SUB") return "SUB PACKAGE INSERT FALE : ";
  return word + " INSERT FALE : ";
}

// The refused rows of `lines` read as `list`'s sections (whose places the
// damage rule has accepted), and the line of every accepted row of each
// list section.
void checkRows(MasterList& list, const StringList& lines, const std::string& word,
               std::vector<Finding>& errors, std::vector<std::vector<int>>& rowLines) {
  std::vector<DataTable*> tables = list.sections();
  // One entry per section, in the order of sections(); the entry of a one-row section stays empty.
  rowLines.assign(tables.size(), {});
  for (size_t s = 0; s < tables.size(); ++s) {
    DataTable* t = tables[s];
    if (dynamic_cast<MultiTable*>(t) == nullptr) continue;  // a one-row section takes any line
    for (int i = static_cast<int>(t->sectionStart()) + 1; i < t->sectionEnd(); ++i) {
      StringList cells;
      AppUtil::split(sectioned::withoutCr(lines[static_cast<size_t>(i)]), "\t", cells);
      if (cells.size() == t->header().size()) {
        // The k-th number pushed is taken as the line of the table's row k, so this cell-count
        // test has to accept the same rows as loading does.
        rowLines[s].push_back(i + 1);
      } else {
        errors.push_back({i + 1, refusalPrefix(word, t->name()) +
                                     Logger::excerpt(sectioned::withoutCr(lines[static_cast<size_t>(i)])) +
                                     " (" + std::to_string(cells.size()) + " cells; " + t->name() + " has " +
                                     std::to_string(t->header().size()) + " columns)"});
      }
    }
  }
}

void findShadowed(ChecklistFile& checklist, const std::vector<int>& rowLines,
                  std::vector<Finding>& warnings) {
  MultiTable& rows = checklist.listTable();
  std::unordered_map<std::string, int> firstRow;
  for (int k = 0; k < rows.rowCount() && k < static_cast<int>(rowLines.size()); ++k) {
    // The key must be built and lower-cased as in ChecklistFile::buildIndexes, or the warnings
    // would not match what findByKey finds.
    const std::string key = codepage::toLower(IdentityKey::ofRow(rows, k));
    auto [it, fresh] = firstRow.emplace(key, k);
    if (fresh) continue;
    const int earlier = it->second;
    warnings.push_back({rowLines[static_cast<size_t>(k)],
                        "same identity (COMPANY, PRODUCT, VERSION, ORIGINAL_FILE) as line " +
                            std::to_string(rowLines[static_cast<size_t>(earlier)]) + ": DB_ID " +
                            rows.cell(k, "DB_ID") + " wins, DB_ID " + rows.cell(earlier, "DB_ID") +
                            " is never found"});
    it->second = k;
  }
}

}  // namespace

ListKind kindFromName(std::string_view path) {
  std::string lower = codepage::toLower(path);
  std::string base = platform::path::fileNameOf(lower);
  for (const char* ext : {".dat", ".bak", ".tmp", ".txt"}) {
    const std::string e = ext;
    if (base.size() > e.size() && base.compare(base.size() - e.size(), e.size(), e) == 0) {
      base.resize(base.size() - e.size());
      // One extension at most is cut: "checklist.dat" becomes "checklist", but "checklist.dat.bak"
      // becomes "checklist.dat" and its kind is unknown.
      break;
    }
  }
  if (base == "checklist") return ListKind::kChecklist;
  if (base == "filter") return ListKind::kFilter;
  if (base == "package") return ListKind::kPackage;
  return ListKind::kUnknown;
}

ListKind kindFromText(std::string_view plain) {
  bool swlist = false;
  for (std::string_view line : cutLines(plain)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "#CHECKLIST_START") return ListKind::kChecklist;
    if (line == "#PACKAGE_START" || line == "#SUB_START") return ListKind::kPackage;
    // This marker is only remembered, because a checklist or package marker further down outranks
    // it. The text counts as a filter only when the end is reached without one.
    if (line == "#SWLIST_START") swlist = true;
  }
  return swlist ? ListKind::kFilter : ListKind::kUnknown;
}

size_t firstInvalidCp949(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = p[i];
    if (c < 0x80) continue;
    if (!codepage::isLeadByte(c)) return i;
    if (i + 1 >= text.size() || !codepage::isTrailByte(p[i + 1])) return i;
    // The trail byte is skipped as part of its pair; otherwise one of 0x80 or above would be
    // tested as a lead byte. For a broken pair the place returned is that of its lead byte.
    ++i;
  }
  return std::string_view::npos;
}

bool looksLikeUtf8(std::string_view text) {
  bool beyondAscii = false;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      beyondAscii = true;
      break;
    }
  }
  return beyondAscii && firstInvalidUtf8(text) == std::string_view::npos;
}

PreparedList prepare(std::string_view bytes, bool fromUtf8, ListKind kind) {
  PreparedList result;
  std::vector<std::string> sourceLines;
  if (!toCp949Lines(bytes, fromUtf8, sourceLines, result.errors)) return result;
  // Every line gets CR LF, even a last one that had no line end. `plain` stays filled when a later
  // step reports errors.
  for (const std::string& l : sourceLines) {
    result.plain += l;
    result.plain += "\r\n";
  }

  std::unique_ptr<MasterList> list = makeList(kind);
  if (list == nullptr) {
    result.errors.push_back({0, "not a checklist, filter or package list"});
    return result;
  }
  const char* word = kind == ListKind::kChecklist ? "CHECKLIST"
                     : kind == ListKind::kFilter  ? "FILTER"
                                                  : "PACKAGE";
  StringList lines;
  MasterFile::linesOf(result.plain, lines);
  std::vector<std::string> names;
  for (DataTable* t : list->sections()) names.push_back(t->name());
  const std::string reason = sectioned::damageReason(lines, names);
  if (!reason.empty()) {
    result.errors.push_back({0, std::string(word) + " DAMAGED: " + reason});
    return result;
  }
  // The damage rule holds: loading records the markers' places and logs the
  // refused rows, which are then named with their lines.
  if (!list->loadLines(lines, "")) {
    result.errors.push_back({0, std::string(word) + " DAMAGED"});
    return result;
  }
  std::vector<std::vector<int>> rowLines;
  checkRows(*list, lines, word, result.errors, rowLines);
  // With a refused row the version stays unset and no duplicates are sought.
  if (!result.errors.empty()) return result;
  result.version = list->version();
  // sections() of a checklist gives the header table first and the list second, so entry 1 holds
  // the lines of the list's rows. The cast holds because makeList built a ChecklistFile for this
  // kind.
  if (kind == ListKind::kChecklist)
    findShadowed(static_cast<ChecklistFile&>(*list), rowLines[1], result.warnings);
  return result;
}

}  // namespace listsource
