/*
 * Writes the page of installs per department: a block for each group with a row per program and
 * the group's sums, then one line of totals. groupCounts() gathers the numbers, from the tally
 * made while a history was read in pieces or else straight from the result, and passes on the
 * licence split stored beside the result when it loads. groupsText() turns them into HTML. One
 * line whose licences are unknown suppresses the copies figure of its group and of the whole page.
 */
#include <string>
#include <vector>

#include "core/AppUtil.h"
#include "core/DataFile.h"
#include "report/GroupCounts.h"
#include "report/PageText.h"
#include "report/ReportPages.h"
#include "report/RoundCompare.h"
#include "result/RstFile.h"

using namespace reportpage;

namespace {

// `text` is escaped, but `attributes` goes out as it is, so it must be ready-made markup. An empty
// text becomes a non-breaking space.
void cell(std::string& out, std::string_view text, const char* attributes = "align='center'") {
  out += "    <td ";
  out += attributes;
  out += '>';
  if (text.empty())
    out += "&nbsp;";
  else
    appendEscaped(out, text);
  out += "</td>";
}

}  // namespace

GroupCounts ReportPages::groupCounts() const {
  GroupLicences split;
  const bool haveSplit = !rst_.path().empty() && loadGroupLicences(groupLicencesPath(rst_.path()), split);
  // A history read in pieces was counted on its first pass.
  if (tally_) return tally_->counts(haveSplit ? &split : nullptr);
  // The leading :: is needed: inside this method the plain name finds the member, which takes no
  // arguments.
  return ::groupCounts(roundOf(rst_), haveSplit ? &split : nullptr);
}

void ReportPages::groupsText(TextStream& stream) const {
  const GroupCounts counts = groupCounts();
  const size_t pcs = static_cast<size_t>(pcCount());
  std::string& out = stream.out();
  appendTitledHead(out, "부서별 현황");
  // The titles without the group's column, which heads each block.
  std::vector<std::string> titles = counts.titles();
  // The cells of each line lose their first entry below in the same way; both must drop it, or the
  // columns shift against the titles and the colspan of titles.size().
  titles.erase(titles.begin());
  long long allInstalled = 0, allCopies = 0;
  bool copiesKnown = true;
  for (const GroupCounts::Group& group : counts.groups) {
    out +=
        "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
        "bordercolorlight='black'>";
    out += "  <tr bgcolor='#E6E6FA'>";
    std::string heading = group.name;
    heading += " (PC ";
    heading += num(group.pcs);
    heading += codepage::ko("대)");
    cell(out, heading,
         ("height='40' align='center' class='comment' colspan='" + num(titles.size()) + "'").c_str());
    out += "  </tr>  <tr bgcolor='#E6E6FA'>";
    for (const std::string& t : titles) cell(out, t, "height='30' align='center'");
    out += "  </tr>";
    long long installed = 0, licensed = 0, copies = 0;
    bool known = true;
    size_t n = 0;
    for (const GroupCounts::Line& line : group.lines) {
      std::vector<std::string> cells = counts.cells(group, line, ++n);
      cells.erase(cells.begin());
      out += "  <tr>";
      for (const std::string& c : cells) cell(out, c, "height='25' align='center'");
      out += "  </tr>";
      installed += line.installed;
      if (line.licensed < 0) {
        known = false;
      } else {
        licensed += line.licensed;
        // Clamped line by line, so spare licences of one program don't hide copies of another: 10
        // installed with 4 licensed and 2 installed with 5 licensed give 6 + 0 = 6 copies, not 12
        // - 9 = 3.
        copies += std::max(0LL, line.installed - line.licensed);
      }
      stream.spill();
    }
    std::string total = codepage::ko("합 계 : 설치 ") + num(installed) + codepage::ko("개");
    if (counts.licences && known)
      total += codepage::ko(", 정품 ") + num(licensed) + codepage::ko("개, 복제 ") + num(copies) +
               codepage::ko("개");
    out += "  <tr>";
    cell(out, total, ("height='30' align='center' colspan='" + num(titles.size()) + "'").c_str());
    out += "  </tr></table><br>";
    allInstalled += installed;
    allCopies += copies;
    copiesKnown = copiesKnown && known;
  }
  std::string total = codepage::ko("총 ") + num(counts.groups.size()) + codepage::ko("개 부서 PC ") +
                      num(pcs) + codepage::ko("대 설치 ") + num(allInstalled) + codepage::ko("개");
  if (counts.licences && copiesKnown) total += codepage::ko(" 복제 ") + num(allCopies) + codepage::ko("개");
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'  "
      "bgcolor='#E6E6FA'>"
      "  <tr>";
  cell(out, total, "height='40' align='center' class='total'");
  out += "  </tr></table>";
  if (counts.licences && counts.wholeOrganisation) {
    out += "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr>";
    cell(out, GroupCounts::wholeOrganisationNote(), "height='30' align='left' class='comment'");
    out += "</tr></table>";
  }
  out += "</center></body></html>";
}
