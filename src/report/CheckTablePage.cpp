/*
 * Builds the check table page as HTML: the heading, a table of column titles, one row for each
 * program in the software list, the totals with their ratio, and the signature block. Everything
 * is appended in page order to the stream's string, which is offered for spilling after each
 * program row. The row loop also gathers the totals that the closing rows print, so those rows
 * must come after it. The price option adds a note and two columns, and each row has to follow the
 * same choice of layout.
 */
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AppUtil.h"
#include "core/DataFile.h"
#include "report/PageText.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

using namespace reportpage;

namespace {

// The fixed pieces of the page, as UTF-8 source text (made cp949 once).
const char* const kCheckHead[] = {
    "<html><head><title>SW 점검결과 확인표 - Quorvanta</title>",
    "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>",
    "<style>",
    "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }",
    "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    "border-bottom-width:3; border-bottom-style:double; border-color:black;}",
    "  .comment { font-family: '굴림'; font-size: 12pt; line-height: 15pt; color: #000000; }",
    "</style>",
    "</head>",
    "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'><center>",
    "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
    "  <tr>",
    "    <td align='center' colspan='4'>",
    "      <table border='0' cellspacing='0' cellpadding='0'>",
    "        <tr><td class='title'>&nbsp;SW 점검결과 확인표&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
};

const char* const kPriceNote[] = {
    "<table width='100%' cellspacing='0' cellpadding='0'>",
    "  <tr>",
    "    <td>",
    "      <td>&nbsp;<font color='red'>※ 프로그램의 가격은 인터넷을 참고하였으며, 저작권사의 가격정책에 따라 "
    "변경 될 수 있습니다.</font></td>",
    "    </td>",
    "  </tr>",
    "</table>",
};

// The widths add up to 100 (7+30+22+7+7+7+10+10). The titles stand in a table of their own, so
// they line up with the program rows only while these numbers equal the widths in the row formats
// of checkTableText.
const char* const kTitlesPrices[] = {
    "    <td width='7%' height='50' align='center'>번호</td>",
    "    <td width='30%' align='center'>SW명</td>",
    "    <td width='22%' align='center'>저작사</td>",
    "    <td width='7%' align='center'>설치</td>",
    "    <td width='7%' align='center'>정품</td>",
    "    <td width='7%' align='center'>복제</td>",
    "    <td width='10%' align='center'>소비자가</td>",
    "    <td width='10%' align='center'>합계</td>",
};

// The same rule for the six columns without prices: 8+40+25+9+9+9 is 100, and the row formats of
// the plain branch repeat these widths.
const char* const kTitlesPlain[] = {
    "    <td width='8%' height='50' align='center'>번호</td>",
    "    <td width='40%' align='center'>SW명</td>",
    "    <td width='25%' align='center'>저작사</td>",
    "    <td width='9%' align='center'>설치</td>",
    "    <td width='9%' align='center'>정품</td>",
    "    <td width='9%' align='center'>복제</td>",
};

// The confirmation and the signature block; the four particulars go
// between the segments.
const char* const kSignature[] = {
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='center' height='10'> "
    "</td></tr></table><br>"
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'>"
    "  <tr><td width='100%' height='30' align='center' colspan='3' class='comment'><b>위 점검결과가 "
    "틀림없음을 확인합니다.</b></td></tr>"
    "  <tr><td width='100%' height='30' align='center' colspan='3' "
    "class='comment'><b>20　　년　　　월　　　일</b></td></tr>"
    "</table><br>"
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'>"
    "  <tr>"
    "    <td align='center'>"
    "      <table  cellspacing='0' cellpadding='0' border='0'>"
    "        <tr>"
    "          <td width='80' height='30' class='comment'><b>점 검 자</b></td><td "
    "width='60'>점검부서</td><td width='10'>:</td>"
    "          <td width='200'>"
    "",
    "</td>"
    "          <td width='100'>&nbsp;</td>"
    "        </tr>"
    "        <tr>"
    "          <td height='30' class='comment'>&nbsp;</td><td>점검자명</td><td>:</td>"
    "          <td>"
    "",
    "</td>"
    "          <td>(서명 또는 인)</td>"
    "        </tr>"
    "        <tr>"
    "          <td height='30' class='comment'><b>확 인 자</b></td><td>확인부서</td><td>:</td>"
    "          <td>"
    "",
    "</td>"
    "          <td>&nbsp;</td>"
    "        </tr>"
    "        <tr>"
    "          <td height='30'>&nbsp;</td><td>확인자명</td><td>:</td>"
    "          <td>"
    "",
    "</td>"
    "          <td>(서명 또는 인)</td>"
    "        </tr>"
    "      </table>"
    "    </td>"
    "  </tr>"
    "</table>"
    "</center></body></html>"
    "",
};

}  // namespace

// Appends the whole page to the stream. With prices it has eight columns, without them six; a
// change to the columns must be made in the titles, in the matching branch of the row loop and in
// the column spans of the two closing rows.
void ReportPages::checkTableText(TextStream& stream, bool withPrices) const {
  const MultiTable& sw = rst_.swList();
  std::string& out = stream.out();
  appendAll(out, cp949<kCheckHead>());
  if (withPrices) appendAll(out, cp949<kPriceNote>());
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
      "bordercolorlight='black' bgcolor='#E6E6FA'>";
  out += "  <tr>";
  appendAll(out, withPrices ? cp949<kTitlesPrices>() : cp949<kTitlesPlain>());
  out += "  </tr>";
  out += "</table>";
  // A second table for the data, without the background colour of the titles. It stays open
  // through the loop and takes the totals and the ratio as its last rows.
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
      "bordercolorlight='black'>";

  // Columns are found by name once, ahead of the loop, so the page does not depend on their order
  // in the list.
  const int company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            installColumn = sw.findColumn("INSTALL_CNT"), rightColumn = sw.findColumn("RIGHT_CNT"),
            priceColumn = sw.findColumn("PRICE");
  long long totalInstall = 0, totalLicensed = 0;
  double totalAmount = 0;
  for (int r = 0; r < sw.rowCount(); ++r) {
    const long long install = AppUtil::toInt(cellOf(sw, r, installColumn));
    const long long licensed = AppUtil::toInt(cellOf(sw, r, rightColumn));
    // Signed and not cut at 0: 3 installs with 5 licences give -2. That keeps the sum of this
    // column equal to the difference of the install and licence totals printed below.
    const long long copies = install - licensed;
    out += "  <tr>";
    if (withPrices) {
      const double price = AppUtil::toDouble(cellOf(sw, r, priceColumn));
      // Only the copies are priced: 10 installs, 4 licences and a price of 1000 make an amount of
      // 6000.
      const double amount = static_cast<double>(copies) * price;
      // The percent sign of the width is handed over as a value, because one written in the
      // pattern would stand where format looks for placeholders. Rows are numbered from 1.
      format(out, "    <td width='7%s' height='30' align='center'>%d</td>", {"%", num(r + 1)});
      // Names are data and may hold characters such as "<" or "&", so they are escaped before they
      // enter the markup.
      format(out, "    <td width='30%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, product))});
      format(out, "    <td width='22%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, company))});
      // The order must be that of the titles: installed, licensed, copies.
      for (long long n : {install, licensed, copies})
        format(out, "    <td width='7%s' align='center'>%d</td>", {"%", num(n)});
      for (double m : {price, amount})
        format(out, "    <td width='10%s' align='right' style='font-size:8pt'>%s&nbsp;</td>",
               {"%", money(m)});
      totalAmount += amount;
    } else {
      format(out, "    <td width='8%s' height='30' align='center'>%d</td>", {"%", num(r + 1)});
      format(out, "    <td width='40%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, product))});
      format(out, "    <td width='25%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, company))});
      for (long long n : {install, licensed, copies})
        format(out, "    <td width='9%s' align='center'>%d</td>", {"%", num(n)});
    }
    out += "  </tr>";
    totalInstall += install;
    totalLicensed += licensed;
    // Called between complete rows, once this row's totals are taken. References to the output
    // string stay in use afterwards.
    stream.spill();
  }

  // These Korean pieces are static, so they are converted on the first call and reused by later
  // ones.
  static const std::string totalTitle =
      codepage::ko("    <td height='30' align='center' colspan='2'><b>합 계</b></td>");
  static const std::string totalLine =
      codepage::ko("    <td align='center'><b>총 %d대 PC %d종 SW %d개</b></td>");
  static const std::string ratio =
      codepage::ko("    <td height='30' align='center' colspan='3' class='comment'><b>비 율</b></td>");
  static const std::string share = codepage::ko("    <td align='center' class='comment'><b>%d％</b></td>");
  static const std::string zeroShare = codepage::ko("    <td align='center' class='comment'><b>0％</b></td>");
  out += "  <tr>";
  out += totalTitle;
  // Fills the PC count, the number of programs and the number of installs, in the order of the
  // Korean text. PCs are counted as rows of the user information, programs as rows of the software
  // list.
  format(out, totalLine, {num(rst_.userInfo().rowCount()), num(sw.rowCount()), num(totalInstall)});
  // The cells of this row cover two, one and three columns, which makes the six of the plain
  // layout; the amount cell adds two for the prices.
  for (long long n : {totalInstall, totalLicensed, totalInstall - totalLicensed})
    format(out, "    <td align='center'><b>%d</b></td>", {num(n)});
  if (withPrices) format(out, "    <td colspan='2' align='center'><b>%s</b></td>", {money(totalAmount)});
  out += "  </tr>";
  // The ratio row spans three columns for its title and one blank cell under the installs, so the
  // two shares stand below the licensed and copied totals.
  out += "  <tr>";
  out += ratio;
  out += "    <td align='center' class='comment'>&nbsp;</td>";
  // Without installs there is nothing to divide by, and both shares are shown as 0.
  if (totalInstall > 0) {
    // The division drops the fraction and the other share is taken as the rest, so the two add up
    // to 100: 2 licensed of 3 installs print 66 and 34.
    const long long licensedShare = totalLicensed * 100 / totalInstall;
    format(out, share, {num(licensedShare)});
    format(out, share, {num(100 - licensedShare)});
  } else {
    out += zeroShare;
    out += zeroShare;
  }
  if (withPrices) out += "    <td colspan='2' align='center' class='comment'>&nbsp;</td>";
  out += "  </tr>";
  out += "</table>";

  // Without particulars (a result never saved) the signature block stays blank.
  const SingleRowTable& base = rst_.baseInfo();
  auto particular = [&base](const char* column) {
    // Row 0 is read only if the table has one; otherwise a dash stands in for the value and takes
    // the same way through dashToNbsp as a stored one.
    return dashToNbsp(base.rowCount() == 0 ? std::string("-") : base.cell(0, column), 1);
  };
  const std::vector<std::string>& closing = cp949<kSignature>();
  // The order must follow the gaps in kSignature: the checker's department and name, then the
  // confirmer's department and name.
  const char* const values[] = {"CORP_NAME", "CEO_NAME", "IDENTIFIER_POSITION", "IDENTIFIER_NAME"};
  for (size_t i = 0; i < closing.size(); ++i) {
    out += closing[i];
    // Five segments enclose four values, so nothing follows the last segment; without the limit
    // the loop would read past the end of values.
    if (i < 4) out += particular(values[i]);
  }
}
