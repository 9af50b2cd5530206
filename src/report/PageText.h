// What the report pages share: their fixed pieces made cp949 once, the
// pattern writer, numbers and money as the pages print them, escaping.
// Private to the page writers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataTable.h"

namespace reportpage {
// Of internal linkage: each page's file has its own copy, which the compiler
// specializes for the patterns it is called with, as when the pages were
// one file.
namespace {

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

[[maybe_unused]] void appendAll(std::string& out, const std::vector<std::string>& pieces) {
  for (const std::string& p : pieces) out += p;
}

// Writes `pattern` with each "%s" or "%d" replaced by the next argument, in
// order (the arguments are already texts).
[[maybe_unused]] void format(std::string& out, std::string_view pattern,
                             std::initializer_list<std::string_view> args) {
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

// The head of a page in the usage pages' look, its title (UTF-8 source text)
// in the window's title and in the framed title line.
const char* const kTitledHead[] = {
    "<html><head><title>%s - Quorvanta</title>",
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
    "        <tr><td class='title'>&nbsp;%s&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
};

[[maybe_unused]] void appendTitledHead(std::string& out, const char* titleUtf8) {
  const std::string title = codepage::ko(titleUtf8);
  for (const std::string& piece : cp949<kTitledHead>()) format(out, piece, {title});
}

[[maybe_unused]] std::string num(long long n) { return AppUtil::intToText(n); }

// Money with a comma between each group of three digits; a negative amount
// keeps its sign in front of the digits.
[[maybe_unused]] std::string money(double value) {
  if (value < 0) {
    std::string digits = AppUtil::withThousands(-value);
    return digits == "0" ? digits : "-" + digits;
  }
  return AppUtil::withThousands(value);
}

// A cell of a row by column position, or the table's text for a row that
// does not exist.
[[maybe_unused]] std::string_view cellOf(const MultiTable& table, int row, int column) {
  return table.cellView(row, column);
}

// `value` HTML-escaped, appended to `out`.
[[maybe_unused]] void appendEscaped(std::string& out, std::string_view value) {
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
}  // namespace reportpage
