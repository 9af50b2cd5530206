// The comparison's two tables written out: their titles and cells, one sheet
// (a workbook or tab-separated text), aligned text for a terminal and the
// page "점검결과 비교".
#include <algorithm>
#include <string>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/SafeFile.h"
#include "core/XlsxFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "report/PageText.h"
#include "report/RoundCompare.h"

using namespace reportpage;

namespace {

const char* const kProgramTitles[] = {"구분",       "저작권사",  "프로그램명", "버전",
                                      "원본파일명", "이전 설치", "현재 설치",  "증감"};
const char* const kLicenceTitles[] = {"이전 정품", "현재 정품",          "이전 복제",
                                      "현재 복제", "이전 불법복제율(%)", "현재 불법복제율(%)"};
const char* const kPcTitles[] = {"변경",     "그룹명",     "PC명",     "사용자명",
                                 "저작권사", "프로그램명", "파일경로", "비고"};

std::string rate(long long installed, long long licensed) {
  if (installed <= 0) return "-";
  return std::to_string((installed - licensed) * 100 / installed);
}

std::string signedNumber(long long n) { return n > 0 ? "+" + std::to_string(n) : std::to_string(n); }

}  // namespace

std::vector<std::string> RoundComparison::programTitles(bool licences) {
  std::vector<std::string> t;
  for (const char* s : kProgramTitles) t.push_back(codepage::ko(s));
  if (licences)
    for (const char* s : kLicenceTitles) t.push_back(codepage::ko(s));
  t.push_back(codepage::ko("변경"));
  return t;
}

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
  bool changed = p.installedBefore != p.installedAfter;
  if (licences) {
    c.push_back(std::to_string(p.licensedBefore));
    c.push_back(std::to_string(p.licensedAfter));
    c.push_back(std::to_string(p.installedBefore - p.licensedBefore));
    c.push_back(std::to_string(p.installedAfter - p.licensedAfter));
    c.push_back(rate(p.installedBefore, p.licensedBefore));
    c.push_back(rate(p.installedAfter, p.licensedAfter));
    changed = changed || p.licensedBefore != p.licensedAfter;
  }
  c.push_back(codepage::ko(!p.before ? "신규" : !p.after ? "없어짐" : changed ? "변경" : "같음"));
  return c;
}

std::vector<std::string> RoundComparison::pcTitles() {
  std::vector<std::string> t;
  for (const char* s : kPcTitles) t.push_back(codepage::ko(s));
  return t;
}

std::vector<std::string> RoundComparison::pcCells(const PcRow& r) {
  const char* change = r.change == PcChange::kAdded          ? "추가"
                       : r.change == PcChange::kRemoved      ? "삭제"
                       : r.change == PcChange::kPcAppears    ? "PC 추가"
                       : r.change == PcChange::kPcDisappears ? "PC 삭제"
                                                             : "그룹 변경";
  return {codepage::ko(change), r.group, r.pcName, r.user, r.company, r.product, r.folder, r.remark};
}

Sheet RoundComparison::sheet() const {
  Sheet sheet;
  sheet.name = "COMPARE";
  auto addRow = [&sheet](const std::vector<std::string>& cells, const RoundComparison* counts) {
    sheet.rows.emplace_back();
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool number = counts != nullptr && counts->programCellIsCount(i) && cells[i] != "-";
      // A rise is a plain number in a sheet ("+3" is for the terminal).
      sheet.addCell(number && cells[i][0] == '+' ? std::string_view(cells[i]).substr(1) : cells[i], number);
    }
  };
  addRow({codepage::ko("프로그램별 비교")}, nullptr);
  addRow(programTitles(licences), nullptr);
  for (const Program& p : programs) addRow(programCells(p), this);
  sheet.rows.emplace_back();
  addRow({codepage::ko("PC별 비교")}, nullptr);
  addRow(pcTitles(), nullptr);
  for (const PcRow& r : pcs) addRow(pcCells(r), nullptr);
  return sheet;
}

namespace {

// Rows of cells as columns padded with spaces: cp949 Korean letters take two
// bytes and two columns of a terminal, so a cell's width is its byte count.
void appendAligned(std::string& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], r[i].size());
    }
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0) line += "  ";
      line += r[i];
      if (i + 1 < r.size()) line.append(widths[i] - r[i].size(), ' ');
    }
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string RoundComparison::text() const {
  std::string out = codepage::ko("프로그램별 비교") + "\n";
  std::vector<std::vector<std::string>> rows = {programTitles(licences)};
  for (const Program& p : programs) rows.push_back(programCells(p));
  appendAligned(out, rows);
  out += "\n" + codepage::ko("PC별 비교") + "\n";
  rows = {pcTitles()};
  for (const PcRow& r : pcs) rows.push_back(pcCells(r));
  appendAligned(out, rows);
  return out;
}

namespace {

void appendTable(std::string& out, const std::string& title, const std::vector<std::string>& titles,
                 const std::vector<std::vector<std::string>>& rows) {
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
  for (const auto& r : rows) {
    out += "  <tr>";
    for (const std::string& cell : r) {
      out += "    <td height='25' align='center'>";
      if (cell.empty())
        out += "&nbsp;";
      else
        appendEscaped(out, cell);
      out += "</td>";
    }
    out += "  </tr>";
  }
  out += "</table><br>";
}

}  // namespace

std::string RoundComparison::page(const std::string& beforeName, const std::string& afterName) const {
  std::string out;
  appendTitledHead(out, "점검결과 비교");
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td class='comment' align='left'>";
  out += codepage::ko("이전: ");
  appendEscaped(out, beforeName);
  out += "<br>";
  out += codepage::ko("현재: ");
  appendEscaped(out, afterName);
  out += "</td></tr></table><br>";
  std::vector<std::vector<std::string>> rows;
  for (const Program& p : programs) rows.push_back(programCells(p));
  appendTable(out, codepage::ko("프로그램별 비교"), programTitles(licences), rows);
  rows.clear();
  for (const PcRow& r : pcs) rows.push_back(pcCells(r));
  appendTable(out, codepage::ko("PC별 비교"), pcTitles(), rows);
  out += "</center></body></html>";
  return out;
}

std::string comparisonPageName() { return codepage::ko("점검결과 비교.html"); }

int RoundComparison::writeSheet(const std::string& path, std::string& reason) const {
  if (codepage::toLower(AppUtil::fileExtension(path)) == ".xlsx") return xlsx::write(path, sheet(), reason);
  const int err = SafeFile::writeAll(path, sheet().tabText());
  if (err != 0) reason = platform::errorText(err);
  return err;
}

std::string writeComparisonPage(const RoundComparison& comparison, const std::string& folder,
                                const std::string& beforeName, const std::string& afterName,
                                std::string& reason) {
  AppUtil::createFolderPath(folder);
  const std::string path = platform::path::join(folder, codepage::cp949ToNative(comparisonPageName()));
  const int err = SafeFile::writeAll(path, comparison.page(beforeName, afterName));
  if (err != 0) {
    reason = platform::errorText(err);
    return "";
  }
  return path;
}
