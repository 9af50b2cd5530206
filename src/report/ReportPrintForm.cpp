#include "report/ReportPrintForm.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The tag's name, lower case, with a leading '/' for an end tag.
std::string tagName(std::string_view tag) {
  std::string name;
  for (size_t i = 1; i < tag.size(); ++i) {
    const char c = tag[i];
    if (c == ' ' || c == '>' || c == '\t') break;
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

// The value of attribute `key` (quoted with ' or "), or npos as position.
struct Attribute {
  size_t start = std::string::npos;  // of the whole attribute
  size_t valueStart = 0, valueEnd = 0;
  bool found() const { return start != std::string::npos; }
};

Attribute findAttribute(std::string_view tag, std::string_view key) {
  Attribute a;
  for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
    const bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t');
    const size_t eq = at + key.size();
    if (!boundary || eq + 1 >= tag.size() || tag[eq] != '=') continue;
    const char quote = tag[eq + 1];
    if (quote != '\'' && quote != '"') continue;
    const size_t close = tag.find(quote, eq + 2);
    if (close == std::string_view::npos) continue;
    a.start = at - 1;
    a.valueStart = eq + 2;
    a.valueEnd = close;
    return a;
  }
  return a;
}

std::string_view value(std::string_view tag, const Attribute& a) {
  return tag.substr(a.valueStart, a.valueEnd - a.valueStart);
}

// The tag with `text` added before its closing '>'.
std::string withAdded(std::string tag, std::string_view text) {
  tag.insert(tag.size() - 1, text);
  return tag;
}

// The tag with `css` put in front of its style (a style made when it has
// none).
std::string withStyle(std::string tag, const std::string& css) {
  const Attribute style = findAttribute(tag, "style");
  if (style.found()) {
    std::string inserted = css;
    if (style.valueEnd > style.valueStart) inserted += ' ';
    tag.insert(style.valueStart, inserted);
    return tag;
  }
  return withAdded(std::move(tag), " style='" + css + "'");
}

// A percentage in the form's numbers: at most two decimals, no trailing
// zeros.
std::string percent(double value) {
  const long long hundredths = static_cast<long long>(value * 100 + 0.5);
  std::string out = std::to_string(hundredths / 100);
  const long long rest = hundredths % 100;
  if (rest != 0) {
    out += '.';
    out += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) out += static_cast<char>('0' + rest % 10);
  }
  return out;
}

// The line height in pixels of the page's style for text of class `name`:
// the title's 25pt, the totals' 20pt, all other text's 15pt.
int lineHeight(std::string_view name) {
  if (name == "title") return 33;
  if (name == "total") return 27;
  return 20;
}

// What the cells of a table get from it.
struct TableScope {
  double widthFactor = 1;     // its column widths in percent are scaled by
  int height = 0;             // its own height, which its cells get
  std::string background;     // its bgcolor, which its cells get
  std::string rowBackground;  // the bgcolor of its row open here, before the table's
};

// `after`: the page after the tag (the cell's content).
std::string cellTag(std::string_view tag, std::string_view after, const TableScope& table) {
  std::string out(tag);
  const Attribute width = findAttribute(tag, "width");
  if (table.widthFactor != 1 && width.found() && !value(tag, width).empty() &&
      value(tag, width).back() == '%') {
    const std::string_view number = value(tag, width).substr(0, value(tag, width).size() - 1);
    out.replace(width.valueStart, width.valueEnd - width.valueStart,
                percent(std::atof(std::string(number).c_str()) * table.widthFactor) + "%");
    TableScope rest = table;
    rest.widthFactor = 1;
    return cellTag(out, after, rest);
  }
  // The line of the cell's text: its own class, or the first class inside
  // it (the title's table inside the title's frame).
  const Attribute cls = findAttribute(tag, "class");
  int line = lineHeight(cls.found() ? value(tag, cls) : "");
  if (!cls.found()) {
    const std::string_view content = after.substr(0, after.find("</td>"));
    const size_t inner = content.find("class='");
    if (inner != std::string_view::npos) {
      const size_t start = inner + 7, end = content.find('\'', start);
      if (end != std::string_view::npos) line = lineHeight(content.substr(start, end - start));
    }
  }
  std::string css;
  const Attribute height = findAttribute(tag, "height");
  const int h = height.found() ? std::atoi(std::string(value(tag, height)).c_str()) : table.height;
  const int pad = std::max(0, (h - line) / 2);
  if (pad > 0)
    css = "padding-top:" + std::to_string(pad) + "px; padding-bottom:" + std::to_string(pad) + "px;";
  else if (h > 0 && h < line)
    // A spacer lower than a line (the gaps between the tables): its text
    // as small as the gap, or the row would be a line high.
    css = "font-size:" + std::to_string(std::max(1, h - 2)) + "px; line-height:" + std::to_string(h) + "px;";
  if (!findAttribute(tag, "valign").found()) out = withAdded(std::move(out), " valign='middle'");
  const std::string& background = !table.rowBackground.empty() ? table.rowBackground : table.background;
  if (!background.empty() && !findAttribute(tag, "bgcolor").found())
    out = withAdded(std::move(out), " bgcolor='" + background + "'");
  if (!css.empty()) out = withStyle(std::move(out), css);
  return out;
}

// What a full-width table's column widths are scaled by so that they fill
// it: 100 over their sum when every cell of its first row (the text after
// the tag) has a width in percent and they add up to less than 100; else 1.
double widthFactor(std::string_view tableTag, std::string_view after) {
  const Attribute tableWidth = findAttribute(tableTag, "width");
  if (!tableWidth.found() || value(tableTag, tableWidth) != "100%") return 1;
  const size_t rowEnd = after.find("</tr>");
  const std::string_view row = after.substr(0, rowEnd);
  if (rowEnd == std::string_view::npos || row.find("<table") != std::string_view::npos) return 1;
  double sum = 0;
  int cells = 0;
  for (size_t at = row.find("<td"); at != std::string_view::npos; at = row.find("<td", at + 3)) {
    const size_t end = row.find('>', at);
    if (end == std::string_view::npos) return 1;
    const std::string_view cell = row.substr(at, end + 1 - at);
    const Attribute width = findAttribute(cell, "width");
    if (!width.found() || value(cell, width).empty() || value(cell, width).back() != '%') return 1;
    sum += std::atof(std::string(value(cell, width)).c_str());
    ++cells;
  }
  return cells > 0 && sum > 0 && sum < 100 ? 100 / sum : 1;
}

// The table's tag; its height goes to `scope`, for its cells.
std::string tableTag(std::string_view tag, TableScope& scope) {
  std::string out(tag);
  const Attribute height = findAttribute(out, "height");
  if (height.found()) {
    scope.height = std::atoi(std::string(value(out, height)).c_str());
    out.erase(height.start, height.valueEnd + 1 - height.start);
  }
  const Attribute style = findAttribute(out, "style");
  if (style.found() && value(out, style).find("border:1px solid") != std::string_view::npos) {
    // The frame of the title and the grand total.
    out.erase(style.start, style.valueEnd + 1 - style.start);
    return withAdded(std::move(out), " border='1' bordercolor='#000000' style='border-style:solid'");
  }
  const Attribute background = findAttribute(out, "bgcolor");
  if (background.found()) scope.background = std::string(value(out, background));
  const Attribute border = findAttribute(out, "border");
  if (border.found() && value(out, border) == "1" && findAttribute(out, "bordercolorlight").found())
    return withAdded(std::move(out), " bordercolor='#000000' style='border-collapse:collapse'");
  return out;
}

// The style without its font families (the page's font is the view's).
std::string withoutFamilies(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t found = text.find("font-family:", at);
    const size_t end = found == std::string_view::npos ? found : text.find(';', found);
    if (end == std::string_view::npos) break;
    out.append(text.substr(at, found - at));
    at = end + 1;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  out.append(text.substr(at));
  return out;
}

std::string styleText(std::string_view page) {
  // The cells' rule for the whole body: a rule for td would also set the
  // size of bold text in a cell of a class with a size of its own.
  std::string families = withoutFamilies(page);
  for (size_t at = families.find("td {"); at != std::string::npos; at = families.find("td {", at + 1))
    if (at == 0 || families[at - 1] == ' ' || families[at - 1] == '}' || families[at - 1] == '\t')
      families.replace(at, 2, "body");
  // "line-height: 15pt" as "line-height: 20px".
  const std::string_view text = families;
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t found = text.find("line-height:", at);
    if (found == std::string_view::npos) break;
    size_t number = found + 12;
    while (number < text.size() && text[number] == ' ') ++number;
    size_t end = number;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == number || text.substr(end, 2) != "pt") {
      out.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    const int points = std::atoi(std::string(text.substr(number, end - number)).c_str());
    out.append(text.substr(at, number - at));
    out += std::to_string((points * 4 + 1) / 3) + "px";  // nearest
    at = end + 2;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string reportPrintForm(std::string_view page) {
  std::string out;
  out.reserve(page.size() + page.size() / 4);
  bool inStyle = false;
  size_t styleStart = 0;
  std::vector<TableScope> tables;  // open here, innermost last
  size_t i = 0;
  while (i < page.size()) {
    const unsigned char c = static_cast<unsigned char>(page[i]);
    if (c == '<') {
      const size_t end = page.find('>', i);
      if (end == std::string_view::npos) {
        out.append(page.substr(i));
        break;
      }
      const std::string_view tag = page.substr(i, end + 1 - i);
      const std::string name = tagName(tag);
      if (inStyle) {
        if (name == "/style") {
          out += styleText(page.substr(styleStart, i - styleStart));
          out.append(tag);
          inStyle = false;
        }
      } else if (name == "td") {
        out += cellTag(tag, page.substr(end + 1), tables.empty() ? TableScope() : tables.back());
      } else if (name == "table") {
        TableScope scope;
        scope.widthFactor = widthFactor(tag, page.substr(end + 1));
        out += tableTag(tag, scope);
        tables.push_back(scope);
      } else if (name == "/table") {
        if (!tables.empty()) tables.pop_back();
        out.append(tag);
      } else if ((name == "tr" || name == "/tr") && !tables.empty()) {
        // A row's background, which it ignores, goes to the row's cells.
        const Attribute background = findAttribute(tag, "bgcolor");
        tables.back().rowBackground =
            name == "tr" && background.found() ? std::string(value(tag, background)) : "";
        out.append(tag);
      } else if (name == "center" || name == "/center") {
        // left out
      } else {
        out.append(tag);
        if (name == "style") {
          inStyle = true;
          styleStart = end + 1;
        }
      }
      i = end + 1;
    } else if (inStyle) {
      ++i;
    } else if (c >= 0x81 && i + 1 < page.size()) {
      // A double-byte character; U+3000 is A1 A1.
      if (c == 0xA1 && static_cast<unsigned char>(page[i + 1]) == 0xA1)
        out += "&nbsp;&nbsp;&nbsp;";
      else
        out.append(page.substr(i, 2));
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  if (inStyle) out.append(page.substr(styleStart));
  return out;
}
