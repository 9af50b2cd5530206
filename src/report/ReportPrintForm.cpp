#include "report/ReportPrintForm.h"

#include <algorithm>
#include <cstdlib>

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

std::string cellTag(std::string_view tag) {
  std::string out(tag);
  // The line height of the cell's text in the page's style (15pt, 20pt for
  // the totals), in pixels.
  const Attribute cls = findAttribute(tag, "class");
  const int line = cls.found() && value(tag, cls) == "total" ? 27 : 20;
  std::string css;
  const Attribute height = findAttribute(tag, "height");
  if (height.found()) {
    const int h = std::atoi(std::string(value(tag, height)).c_str());
    const int pad = std::max(0, (h - line) / 2);
    if (pad > 0)
      css = "padding-top:" + std::to_string(pad) + "px; padding-bottom:" + std::to_string(pad) + "px;";
  }
  if (!findAttribute(tag, "valign").found()) out = withAdded(std::move(out), " valign='middle'");
  if (!css.empty()) out = withStyle(std::move(out), css);
  return out;
}

std::string tableTag(std::string_view tag) {
  std::string out(tag);
  const Attribute style = findAttribute(tag, "style");
  if (style.found() && value(tag, style).find("border:1px solid") != std::string_view::npos) {
    // The frame of the title and the grand total.
    out.erase(style.start, style.valueEnd + 1 - style.start);
    return withAdded(std::move(out), " border='1' bordercolor='#000000' style='border-style:solid'");
  }
  const Attribute border = findAttribute(tag, "border");
  if (border.found() && value(tag, border) == "1" && findAttribute(tag, "bordercolorlight").found())
    return withAdded(std::move(out), " bordercolor='#000000' style='border-collapse:collapse'");
  return out;
}

std::string styleText(std::string_view text) {
  // "line-height: 15pt" as "line-height: 20px".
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
    out += std::to_string((points * 4 + 2) / 3) + "px";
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
        out += cellTag(tag);
      } else if (name == "table") {
        out += tableTag(tag);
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
        out += "&nbsp;&nbsp;";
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
