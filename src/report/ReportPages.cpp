#include "report/ReportPages.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "result/RstFile.h"

namespace {

// The fixed pieces of the pages, as UTF-8 source text (made cp949 once).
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

const char* const kSwHead[] = {
    "<html><head><title>SW별 사용현황 - Quorvanta</title>",
    "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>",
    "<style>",
    "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }",
    "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    "border-bottom-width:3; border-bottom-style:double; border-color:black;}",
    "  .comment { font-family: '굴림'; font-size: 12pt; line-height: 15pt; color: #000000; }",
    "  .total { font-family: '굴림'; font-size: 15pt; line-height: 20pt; color: #000000; font-weight: bold; "
    "}",
    "</style>",
    "</head>",
    "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'><center>",
    "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
    "  <tr>",
    "    <td align='center' colspan='4'>",
    "      <table border='0' cellspacing='0' cellpadding='0'>",
    "        <tr><td class='title'>&nbsp;SW별 사용현황&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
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

// A list of source pieces in cp949, converted once.
template <const auto& Pieces>
const std::vector<std::string>& cp949() {
  static const std::vector<std::string> converted = [] {
    std::vector<std::string> v;
    for (const char* p : Pieces) v.push_back(codepage::ko(p));
    return v;
  }();
  return converted;
}

void appendAll(std::string& out, const std::vector<std::string>& pieces) {
  for (const std::string& p : pieces) out += p;
}

// Writes `pattern` with each "%s" or "%d" replaced by the next argument, in
// order (the arguments are already texts).
void format(std::string& out, std::string_view pattern, std::initializer_list<std::string_view> args) {
  auto arg = args.begin();
  size_t from = 0;  // the text not yet written
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '%' && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && arg != args.end()) {
      out.append(pattern.data() + from, i - from);
      out += *arg++;
      ++i;
      from = i + 1;
    }
  }
  out.append(pattern.data() + from, pattern.size() - from);
}

std::string num(long long n) { return AppUtil::intToText(n); }

// Money with a comma between each group of three digits; a negative amount
// keeps its sign in front of the digits.
std::string money(double value) {
  if (value < 0) {
    std::string digits = AppUtil::withThousands(-value);
    return digits == "0" ? digits : "-" + digits;
  }
  return AppUtil::withThousands(value);
}

// A cell of a row by column position, or the table's text for a row that
// does not exist.
std::string_view cellOf(const MultiTable& table, int row, int column) { return table.cellView(row, column); }

}  // namespace

namespace {

// `value` HTML-escaped, appended to `out`.
void appendEscaped(std::string& out, std::string_view value) {
  size_t from = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const char* entity = c == '&'    ? "&amp;"
                         : c == '<'  ? "&lt;"
                         : c == '>'  ? "&gt;"
                         : c == '"'  ? "&quot;"
                         : c == '\'' ? "&#39;"
                                     : nullptr;
    if (entity == nullptr) continue;
    out.append(value.data() + from, i - from);
    out += entity;
    from = i + 1;
  }
  out.append(value.data() + from, value.size() - from);
}

}  // namespace

std::string htmlEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string dashToNbsp(std::string_view value, int count) {
  if (value != "-") return htmlEscape(value);
  std::string out;
  for (int i = 0; i < count; ++i) out += "&nbsp;";
  return out;
}

ReportPages::ReportPages(RstFile& rst, std::string folder)
    : rst_(rst), folder_(folder.empty() ? RstFile::folder() : std::move(folder)) {}

std::string ReportPages::fileName(ReportPage page) {
  switch (page) {
    case ReportPage::kCheckTable:
      return codepage::ko("SW 점검결과 확인표") + ".html";
    case ReportPage::kCheckTableWithPrices:
      return codepage::ko("SW 점검결과 확인표") + codepage::ko("(소비자가포함).html");
    case ReportPage::kSwUsage:
      return codepage::ko("SW별 사용현황.html");
    case ReportPage::kPcUsage:
      return codepage::ko("PC별 사용현황.html");
  }
  return "";
}

void ReportPages::writePage(ReportPage page, TextStream& stream) const {
  switch (page) {
    case ReportPage::kCheckTable:
      checkTableText(stream, false);
      break;
    case ReportPage::kCheckTableWithPrices:
      checkTableText(stream, true);
      break;
    case ReportPage::kSwUsage:
      swUsageText(stream);
      break;
    case ReportPage::kPcUsage:
      pcUsageText(stream, 0, pcCount());
      break;
  }
}

std::string ReportPages::pageText(ReportPage page) const {
  std::string text;
  TextStream stream(TextStream::intoString, &text);
  writePage(page, stream);
  stream.flush();
  return text;
}

std::string ReportPages::makePcUsagePage() { return write(ReportPage::kPcUsage); }

std::string ReportPages::makePcUsagePart(int firstPc, int pcs) {
  return write(pcPartFileName(firstPc, pcs), [&](TextStream& stream) { pcUsageText(stream, firstPc, pcs); });
}

std::string ReportPages::pcPartFileName(int firstPc, int pcs) const {
  const int all = pcCount();
  const int begin = std::clamp(firstPc, 0, all);
  const int end =
      static_cast<int>(std::min<long long>(static_cast<long long>(begin) + std::max(pcs, 0), all));
  if (begin == 0 && end == all) return fileName(ReportPage::kPcUsage);
  return codepage::ko("PC별 사용현황") + " (PC " + num(begin + 1) + "-" + num(end) + ").html";
}

int ReportPages::pcCount() const { return rst_.userInfo().rowCount(); }

std::string ReportPages::pcUsageText(int firstPc, int pcs) const {
  std::string text;
  TextStream stream(TextStream::intoString, &text);
  pcUsageText(stream, firstPc, pcs);
  stream.flush();
  return text;
}
std::string ReportPages::makeSwUsagePage() { return write(ReportPage::kSwUsage); }
std::string ReportPages::makeCheckTablePage(bool withPrices) {
  return write(withPrices ? ReportPage::kCheckTableWithPrices : ReportPage::kCheckTable);
}

std::string ReportPages::makePage(int index) {
  switch (index) {
    case 0:
      return makeCheckTablePage(false);
    case 1:
      return makeCheckTablePage(true);
    case 2:
      return makeSwUsagePage();
    case 3:
      return makePcUsagePage();
    default:
      return "";
  }
}

std::string ReportPages::write(ReportPage page) {
  return write(fileName(page), [&](TextStream& stream) { writePage(page, stream); });
}

std::string ReportPages::write(const std::string& name, const std::function<void(TextStream&)>& writer) {
  error_.clear();
  if (!AppUtil::createFolder(folder_)) {
    Logger::instance().write("DIRECTORY CREATE FAIL : " + codepage::nativeToCp949(folder_));
    return "";
  }
  const std::string path = platform::path::join(folder_, codepage::cp949ToNative(name));
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    TextStream stream(TextStream::intoSafeFile, &file);
    writer(stream);
    stream.flush();
    err = file.commit();
  }
  if (err != 0) {
    error_ = platform::errorText(err);
    Logger::instance().write("REPORT CREATE FAIL : " + codepage::nativeToCp949(path) + " : " + error_);
    return "";
  }
  return path;
}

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
  history.forEachRowBytes([&](int j, std::string_view bytes, char) {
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

void ReportPages::swUsageText(TextStream& stream) const {
  const MultiTable& sw = rst_.swList();
  std::string& out = stream.out();
  appendAll(out, cp949<kSwHead>());
  const int company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            install = sw.findColumn("INSTALL_CNT"), gubun = sw.findColumn("GUBUN"),
            dbId = sw.findColumn("DB_ID"), original = sw.findColumn("ORIGINAL_FILE");
  long long sum = 0;
  for (int r = 0; r < sw.rowCount(); ++r) {
    const int count = AppUtil::toInt(cellOf(sw, r, install));
    const std::string remark =
        AppUtil::kindLabel(cellOf(sw, r, gubun), cellOf(sw, r, dbId), cellOf(sw, r, original));
    out += "  <tr>";
    format(out, "    <td width='10%s' height='30' align='center'>%d</td>", {"%", num(r + 1)});
    format(out, "    <td width='30%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, company))});
    format(out, "    <td width='35%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, product))});
    format(out, "    <td width='15%s' align='center'>%d</td>", {"%", num(count)});
    format(out, "    <td width='10%s' align='center'>%s</td>",
           {"%", remark.empty() ? "&nbsp;" : htmlEscape(remark)});
    out += "  </tr>";
    sum += count;
    stream.spill();
  }
  for (const std::string& piece : cp949<kSwClose>())
    format(out, piece, {num(rst_.userInfo().rowCount()), num(sw.rowCount()), num(sum)});
}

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
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
      "bordercolorlight='black'>";

  const int company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            installColumn = sw.findColumn("INSTALL_CNT"), rightColumn = sw.findColumn("RIGHT_CNT"),
            priceColumn = sw.findColumn("PRICE");
  long long totalInstall = 0, totalLicensed = 0;
  double totalAmount = 0;
  for (int r = 0; r < sw.rowCount(); ++r) {
    const long long install = AppUtil::toInt(cellOf(sw, r, installColumn));
    const long long licensed = AppUtil::toInt(cellOf(sw, r, rightColumn));
    const long long copies = install - licensed;
    out += "  <tr>";
    if (withPrices) {
      const double price = AppUtil::toDouble(cellOf(sw, r, priceColumn));
      const double amount = static_cast<double>(copies) * price;
      format(out, "    <td width='7%s' height='30' align='center'>%d</td>", {"%", num(r + 1)});
      format(out, "    <td width='30%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, product))});
      format(out, "    <td width='22%s' align='center'>%s</td>", {"%", htmlEscape(cellOf(sw, r, company))});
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
    stream.spill();
  }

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
  format(out, totalLine, {num(rst_.userInfo().rowCount()), num(sw.rowCount()), num(totalInstall)});
  for (long long n : {totalInstall, totalLicensed, totalInstall - totalLicensed})
    format(out, "    <td align='center'><b>%d</b></td>", {num(n)});
  if (withPrices) format(out, "    <td colspan='2' align='center'><b>%s</b></td>", {money(totalAmount)});
  out += "  </tr>";
  out += "  <tr>";
  out += ratio;
  out += "    <td align='center' class='comment'>&nbsp;</td>";
  if (totalInstall > 0) {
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
    return dashToNbsp(base.rowCount() == 0 ? std::string("-") : base.cell(0, column), 1);
  };
  const std::vector<std::string>& closing = cp949<kSignature>();
  const char* const values[] = {"CORP_NAME", "CEO_NAME", "IDENTIFIER_POSITION", "IDENTIFIER_NAME"};
  for (size_t i = 0; i < closing.size(); ++i) {
    out += closing[i];
    if (i < 4) out += particular(values[i]);
  }
}
