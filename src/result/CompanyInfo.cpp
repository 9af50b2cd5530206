/*
 * Carries the audit particulars between a result's "#BASEINFO" row and plain members, and saves
 * the result with them. fillFrom() decodes the first row of the table, checkRequired() tidies and
 * tests the four names, and baseInfoLine() encodes the members again, with the memo's line breaks
 * and tabs as "<BR>" and "<TAB>" so that they cannot split the row. saveResultFile() adds the
 * encoded row and saves, but does not call checkRequired(); that is left to its caller.
 */
#include "result/CompanyInfo.h"

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataTable.h"
#include "data/Columns.h"
#include "platform/Path.h"
#include "result/RstFile.h"

namespace {

// Goes on behind the inserted text, so a replacement that contains `from` is not replaced again.
// `from` must not be empty: an empty one is found at each position and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

void trim(std::string& text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  // For text of blanks alone b has reached e, which gives an empty string.
  text = text.substr(b, e - b);
}

// Only a lone "-" counts as no value; a dash within longer text stays.
std::string undashed(const std::string& value) { return value == "-" ? std::string() : value; }

}  // namespace

void CompanyInfo::fillFrom(const DataTable& baseInfo) {
  // Resets every member, so that nothing of an earlier result is left in them.
  if (baseInfo.rowCount() == 0) {
    *this = CompanyInfo();
    return;
  }
  checkDept = undashed(baseInfo.cell(0, col::kCorpName));
  checkerName = undashed(baseInfo.cell(0, col::kCeoName));
  confirmDept = undashed(baseInfo.cell(0, col::kIdentifierPosition));
  confirmName = undashed(baseInfo.cell(0, col::kIdentifierName));
  pcCount = undashed(baseInfo.cell(0, col::kPcCount));
  std::string m = baseInfo.cell(0, col::kMemo);
  replaceAll(m, "<BR>", "\r\n");
  replaceAll(m, "<TAB>", "\t");
  // For example, a cell "a<BR>b<TAB>c" ends as a, CR LF, b, tab, c.
  memo = undashed(m);
}

void CompanyInfo::fillFromResult(RstFile& rst) {
  fillFrom(rst.baseInfo());
  // Must follow fillFrom(), which clears pcCount when there is no row. A row whose count is "-"
  // leaves it empty, without this fallback.
  if (rst.baseInfo().rowCount() == 0) pcCount = AppUtil::intToText(rst.userInfo().rowCount());
}

bool CompanyInfo::checkRequired(std::string& message, Box& focus) {
  // The trimmed text stays in the members even when the check fails, and a name of blanks alone
  // counts as empty below.
  trim(checkDept);
  trim(checkerName);
  trim(confirmDept);
  trim(confirmName);
  const struct {
    const std::string& value;
    const char* text;
    Box box;
  } required[] = {
      {checkDept, "점검부서를 입력해 주세요", kCheckDeptBox},
      {checkerName, "점검자명을 입력해 주세요", kCheckerBox},
      {confirmDept, "확인부서를 입력해 주세요", kConfirmDeptBox},
      {confirmName, "확인자명을 입력해 주세요", kConfirmerBox},
  };
  for (const auto& r : required) {
    if (r.value.empty()) {
      message = codepage::ko(r.text);
      focus = r.box;
      return false;
    }
  }
  // Success clears both outputs, so a message or box from an earlier failed check does not linger.
  message.clear();
  focus = kNoBox;
  return true;
}

std::string CompanyInfo::baseInfoLine() const {
  std::string m = memo;
  // A lone CR or LF (text typed elsewhere than in the panel's box) is a line
  // break too; none may reach the cell.
  replaceAll(m, "\r\n", "<BR>");
  // CR LF has to be replaced before the single characters: "a\r\nb" gives "a<BR>b", while the
  // other order would give "a<BR><BR>b".
  replaceAll(m, "\n", "<BR>");
  replaceAll(m, "\r", "<BR>");
  replaceAll(m, "\t", "<TAB>");
  // The position decides the column, so the empty fields must stay. The confirmer's name (index
  // 13) comes before the department (index 14), the reverse of the order in checkRequired().
  const std::string fields[21] = {
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",                                       // AREA .. CORP_NO
      AppUtil::flattenLineBreaks(checkDept),    // CORP_NAME
      "",                                       // BUSI_NO
      AppUtil::flattenLineBreaks(checkerName),  // CEO_NAME
      "",                                       // CEO_NO
      AppUtil::flattenLineBreaks(confirmName),  // IDENTIFIER_NAME
      AppUtil::flattenLineBreaks(confirmDept),  // IDENTIFIER_POSITION
      "",                                       // IDENTIFIER_RANK
      AppUtil::flattenLineBreaks(pcCount),      // PC_COUNT
      "",
      "",   // CORP_TEL, CORP_ADDRESS
      m,    // MEMO
      "0",  // PEOPLE_COUNT
  };
  std::string line;
  for (size_t i = 0; i < 21; ++i) {
    if (i > 0) line += '\t';
    line += fields[i];
  }
  return line;
}

bool saveResultFile(RstFile& rst, const CompanyInfo& info, const std::string& path, std::string& message,
                    const std::function<bool(RstFile& rst, const std::string& path)>& save) {
  rst.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  const std::string line = info.baseInfoLine();
  if (line.empty()) {
    message.clear();
    return false;
  }
  rst.baseInfo().addRowText(line, "\t");
  // An empty `save` tests false, and then the result's own save() runs.
  if (!(save ? save(rst, path) : rst.save(path))) {
    message = codepage::ko("결과저장에 실패하였습니다.");
    return false;
  }
  std::string created = codepage::ko("%s가 생성되었습니다.");
  // The name is put in by replacing the two characters of "%s", not by formatting, so a percent
  // sign in a file name does no harm. It is converted first because the rest of the message is
  // cp949.
  created.replace(created.find("%s"), 2, codepage::nativeToCp949(platform::path::fileNameOf(path)));
  message = created;
  return true;
}
