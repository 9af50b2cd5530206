/*
 * Builds the HTML page that lists a result's programs with their install counts, closing with the
 * totals. The text goes into the buffer of a TextStream: head, column headings, one table row per
 * program, then the closing pieces. The headings are a finished table of their own, and the last
 * fixed piece before the rows opens a second table that the closing pieces end, so the two sets
 * must be changed together.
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
const char* const kSwColumns[] = {
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black' bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td width='10%' height='50' align='center'>순번</td>",
    "    <td width='30%' align='center'>저작사명</td>",
    "    <td width='35%' align='center'>프로그램명</td>",
    "    <td width='15%' align='center'>설치수량</td>",
    "    <td width='10%' align='center'>비고</td>",
    "  </tr>",
    "</table>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black'>",
};

const char* const kSwClose[] = {
    "  <tr>",
    "    <td height='50' align='center' colspan='5' class='total'>총 %d대 PC %d종 SW %d개</td>",
    "  </tr>",
    "</table>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='center' height='10'> "
    "</td></tr></table><br>",
    "</center></body></html>",
};

}  // namespace

void ReportPages::swUsageText(TextStream& stream) const {
  const MultiTable& sw = rst_.swList();
  std::string& out = stream.out();
  appendTitledHead(out, "SW별 사용현황");
  appendAll(out, cp949<kSwColumns>());
  const int company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            install = sw.findColumn("INSTALL_CNT"), gubun = sw.findColumn("GUBUN"),
            dbId = sw.findColumn("DB_ID"), original = sw.findColumn("ORIGINAL_FILE");
  // Wider than the int counts added to it, so that many large counts do not overflow the total.
  long long sum = 0;
  for (int r = 0; r < sw.rowCount(); ++r) {
    const int count = AppUtil::toInt(cellOf(sw, r, install));
    const std::string remark =
        AppUtil::kindLabel(cellOf(sw, r, gubun), cellOf(sw, r, dbId), cellOf(sw, r, original));
    out += "  <tr>";
    // The percent sign goes in as an argument, which keeps a bare one out of the format text. The
    // widths 10, 30, 35, 15 and 10 repeat those of the heading table, as separate tables share no
    // column layout.
    format(out, "    <td width='10%s' height='30' align='center'>%d</td>", {"%", num(r + 1)});
    format(out, "    <td width='30%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, company))});
    format(out, "    <td width='35%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, product))});
    format(out, "    <td width='15%s' align='center'>%d</td>", {"%", num(count)});
    // The entity bypasses htmlEscape(), which is for cell text.
    format(out, "    <td width='10%s' align='center'>%s</td>",
           {"%", remark.empty() ? "&nbsp;" : htmlEscape(remark)});
    out += "  </tr>";
    sum += count;
    stream.spill();
  }
  // Each piece gets the same three totals, in the order of the %d places in the totals row: PCs,
  // programs, installations.
  for (const std::string& piece : cp949<kSwClose>())
    format(out, piece, {num(rst_.userInfo().rowCount()), num(sw.rowCount()), num(sum)});
}
