// The comparison's two tables written out: their titles and cells, one sheet
// (a workbook or tab-separated text), aligned text for a terminal and the
// page "점검결과 비교".
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/SafeFile.h"
#include "core/SpreadsheetText.h"
#include "core/XlsxFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "report/PageText.h"
#include "report/RoundCompare.h"

using namespace reportpage;

namespace {

// In the order of the first eight cells programCells() makes. The last three are the columns
// programCellIsCount() takes as numbers, so a title moved here has to move in both.
const char* const kProgramTitles[] = {"구분",       "저작권사",  "프로그램명", "버전",
                                      "원본파일명", "이전 설치", "현재 설치",  "증감"};
// Shown for result files alone, between the count change and the closing "변경" column;
// programCells() adds its licence cells in this order.
const char* const kLicenceTitles[] = {"이전 정품", "현재 정품",          "이전 복제",
                                      "현재 복제", "이전 불법복제율(%)", "현재 불법복제율(%)"};
// PcCellViews lists its cells in this order, and the writers below pass the count 8 as a literal.
const char* const kPcTitles[] = {"변경",     "그룹명",     "PC명",     "사용자명",
                                 "저작권사", "프로그램명", "파일경로", "비고"};

// The share of installed copies that have no licence, in whole percent with the fraction dropped:
// 7 installed and 5 licensed give 200 / 7 = 28. More licences than copies give a negative figure.
// With nothing installed there is no rate, and the "-" also keeps the division from a zero
// divisor; sheetHead() looks for that "-" to leave the cell as text.
std::string rate(long long installed, long long licensed) {
  if (installed <= 0) return "-";
  return std::to_string((installed - licensed) * 100 / installed);
}

// Zero stays "0" and a negative number brings its own minus, so only a rise needs a sign put in
// front.
std::string signedNumber(long long n) { return n > 0 ? "+" + std::to_string(n) : std::to_string(n); }

}  // namespace

std::vector<std::string> RoundComparison::programTitles(bool licences) {
  std::vector<std::string> t;
  for (const char* s : kProgramTitles) t.push_back(codepage::ko(s));
  if (licences)
    for (const char* s : kLicenceTitles) t.push_back(codepage::ko(s));
  // Last in both layouts: column 8 without licences, column 14 with them.
  t.push_back(codepage::ko("변경"));
  return t;
}

// Columns 0 to 4 are texts. Three counts follow (5 to 7), then with licences six more (8 to 13),
// and the change column after them is text again. A rate column counts as a number here although
// its cell may be "-".
bool RoundComparison::programCellIsCount(size_t column) const {
  return column >= 5 && column < (licences ? 14u : 8u);
}

std::vector<std::string> RoundComparison::programCells(const Program& p) const {
  std::vector<std::string> c = {p.status,
                                p.company,
                                p.product,
                                p.version,
                                p.original,
                                std::to_string(p.installedBefore),
                                std::to_string(p.installedAfter),
                                signedNumber(p.installedAfter - p.installedBefore)};
  // Licence counts join this test only when they are shown, so a row never reads "변경" for a
  // difference the reader can't see in it.
  bool changed = p.installedBefore != p.installedAfter;
  if (licences) {
    c.push_back(std::to_string(p.licensedBefore));
    c.push_back(std::to_string(p.licensedAfter));
    // Copies are the installations beyond the licensed ones; the figure goes below zero when more
    // are licensed than installed.
    c.push_back(std::to_string(p.installedBefore - p.licensedBefore));
    c.push_back(std::to_string(p.installedAfter - p.licensedAfter));
    c.push_back(rate(p.installedBefore, p.licensedBefore));
    c.push_back(rate(p.installedAfter, p.licensedAfter));
    changed = changed || p.licensedBefore != p.licensedAfter;
  }
  // Presence is tested before the counts: a program found only in the new round is "신규" and one
  // found only in the old round "없어짐", whatever their numbers are. Only a program in both rounds
  // is judged by its counts.
  c.push_back(codepage::ko(!p.before ? "신규" : !p.after ? "없어짐" : changed ? "변경" : "같음"));
  return c;
}

std::vector<std::string> RoundComparison::pcTitles() {
  std::vector<std::string> t;
  for (const char* s : kPcTitles) t.push_back(codepage::ko(s));
  return t;
}

namespace {

const char* changeName(RoundComparison::PcChange change) {
  using C = RoundComparison::PcChange;
  // The last branch takes whatever is left, so a further PcChange would be shown as a group change
  // until it gets a branch of its own.
  return change == C::kAdded          ? "추가"
         : change == C::kRemoved      ? "삭제"
         : change == C::kPcAppears    ? "PC 추가"
         : change == C::kPcDisappears ? "PC 삭제"
                                      : "그룹 변경";
}

// The change column's five texts, cp949, by PcChange.
const std::vector<std::string>& changeTexts() {
  // Converted once, at the first call, and kept until the program ends. PC rows can be very many,
  // and PcCellViews holds views into these strings, which a list made per call would leave
  // dangling.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    // The loop relies on kGroupChanged being the last enumerator and on the values running from 0
    // without gaps. One added after it would make PcCellViews index past the end of the list.
    for (int c = 0; c <= static_cast<int>(RoundComparison::PcChange::kGroupChanged); ++c)
      t.push_back(codepage::ko(changeName(static_cast<RoundComparison::PcChange>(c))));
    return t;
  }();
  return texts;
}

// The eight cells of a PC row as views (valid while `row` is).
struct PcCellViews {
  std::string_view cells[8];
  explicit PcCellViews(const RoundComparison::PcRowView& r)
      : cells{changeTexts()[static_cast<size_t>(r.change)],
              r.group,
              r.pcName,
              r.user,
              r.company,
              r.product,
              r.folder,
              r.remark} {}
};

}  // namespace

std::vector<std::string> RoundComparison::pcCells(const PcRow& r) {
  // Goes through the view form so that held rows and rows made on the fly give the same cells. The
  // views point into `r`, which outlives the call.
  return pcCells(PcRowView{r.change, r.group, r.pcName, r.user, r.company, r.product, r.folder, r.remark});
}

std::vector<std::string> RoundComparison::pcCells(const PcRowView& r) {
  const PcCellViews v(r);
  // Copied into strings, as the row's views end with the visit that handed them out.
  return std::vector<std::string>(std::begin(v.cells), std::end(v.cells));
}

namespace {

// The rows of the sheet before the PC table's.
Sheet sheetHead(const RoundComparison& c) {
  Sheet sheet;
  sheet.name = "COMPARE";
  // `counts` is null for title lines, whose cells are then all text; for program rows it is the
  // comparison, which knows whether the licence columns are there.
  auto addRow = [&sheet](const std::vector<std::string>& cells, const RoundComparison* counts) {
    sheet.rows.emplace_back();
    for (size_t i = 0; i < cells.size(); ++i) {
      // The "-" of a missing rate stays text, so a workbook doesn't get a number cell that holds
      // no number.
      const bool number = counts != nullptr && counts->programCellIsCount(i) && cells[i] != "-";
      // A rise is a plain number in a sheet ("+3" is for the terminal).
      sheet.addCell(number && cells[i][0] == '+' ? std::string_view(cells[i]).substr(1) : cells[i], number);
    }
  };
  addRow({codepage::ko("프로그램별 비교")}, nullptr);
  addRow(RoundComparison::programTitles(c.licences), nullptr);
  for (const RoundComparison::Program& p : c.programs) addRow(c.programCells(p), &c);
  sheet.rows.emplace_back();
  addRow({codepage::ko("PC별 비교")}, nullptr);
  addRow(RoundComparison::pcTitles(), nullptr);
  return sheet;
}

}  // namespace

Sheet RoundComparison::sheet() const {
  Sheet sheet = sheetHead(*this);
  forEachPcRow([&](const PcRowView& r) {
    sheet.rows.emplace_back();
    for (std::string_view cell : PcCellViews(r).cells) sheet.addCell(cell, false);
    return true;
  });
  return sheet;
}

namespace {

// Cells as columns padded with spaces: cp949 Korean letters take two bytes
// and two columns of a terminal, so a cell's width is its byte count.
void widen(std::vector<size_t>& widths, const std::string_view* cells, size_t n) {
  // The list starts empty and takes its length from the first row; after that widths only grow.
  if (widths.size() < n) widths.resize(n, 0);
  for (size_t i = 0; i < n; ++i) widths[i] = std::max(widths[i], cells[i].size());
}

// Each cell has to have been through widen() with the same `widths` before. The padding is an
// unsigned difference, so a cell wider than its column would wrap to a huge count of spaces.
void appendAligned(std::string& out, const std::vector<size_t>& widths, const std::string_view* cells,
                   size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += "  ";
    out += cells[i];
    // The last column gets no padding, which would only leave blanks at the line's end.
    if (i + 1 < n) out.append(widths[i] - cells[i].size(), ' ');
  }
  out += '\n';
}

// The views are good only while `cells` lives. Callers use the returned list within one
// expression, so the temporary lasts until the called function returns.
std::vector<std::string_view> views(const std::vector<std::string>& cells) {
  return std::vector<std::string_view>(cells.begin(), cells.end());
}

}  // namespace

bool RoundComparison::writeText(TextStream& stream) const {
  std::string& out = stream.out();
  out += codepage::ko("프로그램별 비교") + "\n";
  {
    std::vector<std::vector<std::string>> rows = {programTitles(licences)};
    for (const Program& p : programs) rows.push_back(programCells(p));
    std::vector<size_t> widths;
    for (const auto& r : rows) widen(widths, views(r).data(), r.size());
    for (const auto& r : rows) {
      appendAligned(out, widths, views(r).data(), r.size());
      stream.spill();
    }
  }
  out += "\n" + codepage::ko("PC별 비교") + "\n";
  const std::vector<std::string> titles = pcTitles();
  // The widths first, from the rows' cells as they are made; then the lines.
  std::vector<size_t> widths;
  // The titles are measured too, so a column is never narrower than its heading, even when there
  // are no PC rows.
  widen(widths, views(titles).data(), titles.size());
  forEachPcRow([&](const PcRowView& r) {
    widen(widths, PcCellViews(r).cells, 8);
    return true;
  });
  appendAligned(out, widths, views(titles).data(), titles.size());
  bool ok = true;
  // The second pass has to meet the same rows as the first, since the padding counts on widths
  // measured there.
  forEachPcRow([&](const PcRowView& r) {
    appendAligned(out, widths, PcCellViews(r).cells, 8);
    // Handed on once a mebibyte has gathered, so the table isn't held whole. A failed flush sets
    // `ok` to false, which ends the pass.
    if (out.size() >= (1 << 20)) ok = stream.flush();
    return ok;
  });
  // The flush stands first so that the remaining text is still passed on; a failure in either
  // place makes the result false.
  return stream.flush() && ok;
}

std::string RoundComparison::text() const {
  std::string text;
  TextStream stream(TextStream::intoString, &text);
  writeText(stream);
  return text;
}

namespace {

// Leaves the second table open: the caller adds its rows with appendTableRow() and then the
// closing tag.
void appendTableHead(std::string& out, const std::string& title, const std::vector<std::string>& titles) {
  out += "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td class='total' height='40'>";
  appendEscaped(out, title);
  out += "</td></tr></table>";
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
      "bordercolorlight='black'>";
  out += "  <tr bgcolor='#E6E6FA'>";
  for (const std::string& t : titles) {
    out += "    <td height='30' align='center'>";
    appendEscaped(out, t);
    out += "</td>";
  }
  out += "  </tr>";
}

void appendTableRow(std::string& out, const std::string_view* cells, size_t n) {
  out += "  <tr>";
  for (size_t i = 0; i < n; ++i) {
    out += "    <td height='25' align='center'>";
    // Older browsers draw no border around a cell without content, so an empty one gets a blank.
    if (cells[i].empty())
      out += "&nbsp;";
    else
      appendEscaped(out, cells[i]);
    out += "</td>";
  }
  out += "  </tr>";
}

}  // namespace

bool RoundComparison::writePage(TextStream& stream, const std::string& beforeName,
                                const std::string& afterName) const {
  std::string& out = stream.out();
  appendTitledHead(out, "점검결과 비교");
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td class='comment' align='left'>";
  out += codepage::ko("이전: ");
  // The round names come from the caller and may hold characters that mean something in HTML,
  // hence the escaping.
  appendEscaped(out, beforeName);
  out += "<br>";
  out += codepage::ko("현재: ");
  appendEscaped(out, afterName);
  out += "</td></tr></table><br>";
  appendTableHead(out, codepage::ko("프로그램별 비교"), programTitles(licences));
  for (const Program& p : programs) {
    const std::vector<std::string> cells = programCells(p);
    appendTableRow(out, views(cells).data(), cells.size());
    stream.spill();
  }
  out += "</table><br>";
  appendTableHead(out, codepage::ko("PC별 비교"), pcTitles());
  bool ok = true;
  forEachPcRow([&](const PcRowView& r) {
    appendTableRow(out, PcCellViews(r).cells, 8);
    if (out.size() >= (1 << 20)) ok = stream.flush();
    return ok;
  });
  out += "</table><br>";
  out += "</center></body></html>";
  return stream.flush() && ok;
}

std::string RoundComparison::page(const std::string& beforeName, const std::string& afterName) const {
  std::string page;
  TextStream stream(TextStream::intoString, &page);
  writePage(stream, beforeName, afterName);
  return page;
}

std::string comparisonPageName() { return codepage::ko("점검결과 비교.html"); }

namespace {

// Writes `write(stream)` to the native `target` through a temporary file
// renamed over it at the end: 0, or an error number (nothing left of the
// new file).
template <typename Fn>
int writeThroughSafeFile(const std::string& target, Fn write) {
  SafeFile file;
  int err = file.open(target);
  if (err != 0) return err;
  // The stream gathers text before the file gets it, so `write` has to flush before it returns, as
  // writeText() and writePage() do; otherwise the commit would miss the end.
  TextStream stream(TextStream::intoSafeFile, &file);
  if (!write(stream)) {
    // The file's own error, the temporary file removed.
    err = file.commit();
    // When the file itself reports no error although `write` failed, EIO stands in, because
    // callers take 0 for success.
    return err != 0 ? err : EIO;
  }
  return file.commit();
}

}  // namespace

int RoundComparison::writeSheet(const std::string& path, std::string& reason) const {
  if (codepage::toLower(AppUtil::fileExtension(path)) == ".xlsx") {
    // A workbook of up to kHeldRows PC rows is made from the sheet in
    // memory; a larger one a row at a time, its rows never all held.
    constexpr size_t kHeldRows = 100000;
    size_t rows = 0;
    // Counting stops at row 100001, so a large comparison isn't gone through in full just to
    // choose the way of writing. A count of up to 100000 is therefore the complete one.
    forEachPcRow([&rows](const PcRowView&) { return ++rows <= kHeldRows; });
    if (rows <= kHeldRows) return xlsx::write(path, sheet(), reason);
    const Sheet head = sheetHead(*this);
    xlsx::SheetStream book;
    int err = book.open(path, head.name, true, reason);
    if (err != 0) return err;
    std::vector<std::string_view> texts;
    bool ok = true;
    for (const Sheet::Row& row : head.rows) {
      texts.clear();
      // A plain array, because std::vector<bool> packs its values and has no bool pointer to give.
      // The extra element keeps it from being empty for the blank row between the tables.
      const std::unique_ptr<bool[]> numbers = std::make_unique<bool[]>(row.size() + 1);
      for (size_t c = 0; c < row.size(); ++c) {
        texts.push_back(row[c].text);
        numbers[c] = row[c].number;
      }
      ok = ok && book.addRow(texts.data(), numbers.get(), row.size());
    }
    const bool text[8] = {};
    // The result of addRow() is both kept and returned, so the pass ends at the first row that
    // fails; the error number comes from close().
    forEachPcRow([&](const PcRowView& r) { return ok = book.addRow(PcCellViews(r).cells, text, 8); });
    return book.close(reason);
  }
  const int err = writeThroughSafeFile(path, [this](TextStream& stream) {
    // The rows before the PC table's as the sheet has them; then its rows.
    std::string& out = stream.out();
    // Only the program table is built in memory here; the PC rows, which can be far more, are
    // written as they are made.
    out += sheetHead(*this).tabText();
    bool ok = true;
    forEachPcRow([&](const PcRowView& r) {
      const PcCellViews v(r);
      for (size_t c = 0; c < 8; ++c) {
        if (c > 0) out += '\t';
        spreadsheet::appendCell(out, v.cells[c]);
      }
      out += "\r\n";
      if (out.size() >= (1 << 20)) ok = stream.flush();
      return ok;
    });
    return stream.flush() && ok;
  });
  if (err != 0) reason = platform::errorText(err);
  return err;
}

std::string writeComparisonPage(const RoundComparison& comparison, const std::string& folder,
                                const std::string& beforeName, const std::string& afterName,
                                std::string& reason) {
  // The result isn't looked at: if the folder can't be made, opening the file in it fails below
  // and gives the reason.
  AppUtil::createFolderPath(folder);
  // The page name is cp949 while the folder is a native path, so the name is converted before the
  // two are joined.
  const std::string path = platform::path::join(folder, codepage::cp949ToNative(comparisonPageName()));
  const int err = writeThroughSafeFile(
      path, [&](TextStream& stream) { return comparison.writePage(stream, beforeName, afterName); });
  if (err != 0) {
    reason = platform::errorText(err);
    return "";
  }
  return path;
}
