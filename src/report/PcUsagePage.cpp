#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AppUtil.h"
#include "core/DataFile.h"
#include "core/WholeLines.h"
#include "report/PageText.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

using namespace reportpage;

namespace {

// The fixed pieces of the page, as UTF-8 source text (made cp949 once).
const char* const kPcHead[] = {
    "<html>",
    "<head>",
    "<title>PC별 사용현황 - Quorvanta</title>",
    "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>",
    "<style>",
    "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }",
    "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    "border-bottom-width:3; border-bottom-style:double; border-color:black;}",
    "  .total { font-family: '굴림'; font-size: 15pt; line-height: 20pt; color: #000000; font-weight: bold; "
    "}",
    "</style>",
    "</head>",
    "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'>",
    "<center>",
    "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
    "  <tr>",
    "    <td align='center' colspan='4'>",
    "      <table border='0' cellspacing='0' cellpadding='0'>",
    "        <tr><td class='title'>&nbsp;PC별 사용현황&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black' bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td width='10%' height='50' align='center'>PC명<br>(그룹명)</td>",
    "    <td width='10%' align='center'>사용자명</td>",
    "    <td width='25%' align='center'>저작사</td>",
    "    <td width='35%' align='center'>SW명</td>",
    "  </tr>",
    "</table>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'>",
    "\t<tr><td align='center' height='5' colspan='4'> </td></tr>",
    "</table>",
};

const char* const kPcClose[] = {
    "<br>",
    "<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'  "
    "bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td height='40' align='center' class='total'>총 합계 : %d 개</td>",
    "  </tr>",
    "</table>",
    "</center>",
    "</body>",
    "</html>",
};

}  // namespace

void ReportPages::pcUsageText(TextStream& stream, int firstPc, int pcs) const {
  const MultiTable& users = rst_.userInfo();
  const MultiTable& sw = rst_.swList();
  const MultiTable& history = rst_.history();
  std::string& out = stream.out();
  appendAll(out, cp949<kPcHead>());

  // The PCs of the range, clipped to the result's.
  const int begin = std::clamp(firstPc, 0, users.rowCount());
  const int end =
      static_cast<int>(std::clamp(static_cast<long long>(begin) + std::max(pcs, 0),
                                  static_cast<long long>(begin), static_cast<long long>(users.rowCount())));
  // The programs of each PC of the range in history order: (PC, SW_ID read
  // as a number).
  std::vector<std::vector<int>> programsOf(static_cast<size_t>(end - begin));
  const int userColumn = history.findColumn("USERINFO_ID"), swColumn = history.findColumn("SW_ID");
  // SW_ID and USERINFO_ID are the first two cells of a row held as its
  // bytes (in the usual column order), read from them without cutting it.
  const bool leadingCells = swColumn == 0 && userColumn == 1;
  WholeLines::forEachRowBytes(history, [&](int j, std::string_view bytes, char) {
    std::string_view sw, user;
    const size_t t1 = leadingCells ? bytes.find('\t') : std::string_view::npos;
    if (t1 != std::string_view::npos) {
      const size_t t2 = bytes.find('\t', t1 + 1);
      sw = bytes.substr(0, t1);
      user = bytes.substr(t1 + 1, t2 == std::string_view::npos ? std::string_view::npos : t2 - t1 - 1);
    } else {
      sw = cellOf(history, j, swColumn);
      user = cellOf(history, j, userColumn);
    }
    const int u = AppUtil::toInt(user);
    if (u < begin || u >= end) return;
    programsOf[static_cast<size_t>(u - begin)].push_back(AppUtil::toInt(sw));
  });
  const int status = sw.findColumn("STATUS"), company = sw.findColumn("COMPANY"),
            product = sw.findColumn("PRODUCT");
  const int groupName = users.findColumn("GROUP_NAME"), pcName = users.findColumn("PC_NAME"),
            userName = users.findColumn("USER_NAME");

  // Each program's names are escaped once, not once per installation.
  const int programs = sw.rowCount();
  std::vector<std::string> companies(static_cast<size_t>(programs)), products(static_cast<size_t>(programs));
  std::vector<char> isPackage(static_cast<size_t>(programs));
  for (int s = 0; s < programs; ++s) {
    appendEscaped(companies[static_cast<size_t>(s)], cellOf(sw, s, company));
    appendEscaped(products[static_cast<size_t>(s)], cellOf(sw, s, product));
    isPackage[static_cast<size_t>(s)] = cellOf(sw, s, status) == "0";
  }
  // A SW_ID naming no program shows the table's text for a missing row.
  const std::string noRow = htmlEscape(cellOf(sw, -1, company));
  auto known = [programs](int s) { return s >= 0 && s < programs; };
  auto companyOf = [&](int s) -> const std::string& {
    return known(s) ? companies[static_cast<size_t>(s)] : noRow;
  };
  auto productOf = [&](int s) -> const std::string& {
    return known(s) ? products[static_cast<size_t>(s)] : noRow;
  };

  static const std::string total =
      codepage::ko("    <td height='30' colspan='4' align='center'><b>합 계 : %d 개</b></td>");
  long long grandTotal = 0;
  // The row of a PC's second and later programs, made once per program.
  std::vector<std::string> laterRows(static_cast<size_t>(programs));
  std::string laterNoRow;
  auto laterRowOf = [&](int s) -> const std::string& {
    std::string& row = known(s) ? laterRows[static_cast<size_t>(s)] : laterNoRow;
    if (row.empty()) {
      row += "  <tr>";
      format(row, "    <td align='center'>%s</td>", {companyOf(s)});
      format(row, "    <td align='center'>%s</td>", {productOf(s)});
      row += "  </tr>";
    }
    return row;
  };
  std::vector<int> list;
  std::unordered_set<int> packagesListed;
  for (int i = begin; i < end; ++i) {
    list.clear();
    packagesListed.clear();
    for (int s : programsOf[static_cast<size_t>(i - begin)]) {
      if (known(s) ? isPackage[static_cast<size_t>(s)] != 0 : cellOf(sw, s, status) == "0") {
        if (!packagesListed.insert(s).second) continue;
      }
      list.push_back(s);
    }
    if (list.empty()) continue;
    const std::string n = num(static_cast<long long>(list.size()));
    out +=
        "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
        "bordercolorlight='black'>";
    out += "  <tr>";
    format(out, "    <td width='10%s' align='center' height='30' rowspan='%d'>%s<br>(%s)</td>",
           {"%", n, htmlEscape(cellOf(users, i, pcName)), htmlEscape(cellOf(users, i, groupName))});
    format(out, "    <td width='10%s' align='center' rowspan='%d'>%s</td>",
           {"%", n, htmlEscape(cellOf(users, i, userName))});
    format(out, "    <td width='25%s' align='center'>%s</td>", {"%", companyOf(list[0])});
    format(out, "    <td width='35%s' align='center'>%s</td>", {"%", productOf(list[0])});
    out += "  </tr>";
    for (size_t k = 1; k < list.size(); ++k) out += laterRowOf(list[k]);
    out += "  <tr>";
    format(out, total, {n});
    out += "  </tr>";
    out += "</table>";
    out += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
    out += "  <tr><td align='center' height='10'> </td></tr>";
    out += "</table>";
    grandTotal += static_cast<long long>(list.size());
    stream.spill();
  }
  const std::vector<std::string>& close = cp949<kPcClose>();
  for (const std::string& piece : close) format(out, piece, {num(grandTotal)});
}
