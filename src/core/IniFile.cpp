/*
 * Parses an initialisation file once into a list of lines and answers each lookup from that list.
 * Every line keeps its text beside the section, key and value found in it, so save() can write
 * comments, blank lines and unknown text back as they were read. setValue() rewrites one line or
 * adds one in memory; nothing reaches the disk before save().
 */
#include "core/IniFile.h"

#include <cstdio>
#include <cstdlib>

#include "core/DataInput.h"
#include "core/SafeFile.h"

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string text;
  int err = 0;
  // A FIFO or a device in its place is refused, never waited on.
  if (!datainput::readWhole(path_, text, err)) return;
  std::string section;
  size_t count = 0;
  // A last line without LF still counts, while a final LF adds no empty line: "a\nb\n" gives two
  // lines.
  for (size_t pos = 0; pos < text.size() && count++ < 100000;) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    Line line;
    line.text = text.substr(pos, lf - pos);
    pos = lf + 1;
    // save() ends each line with CR LF, so a CR kept here would be doubled in the file.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    std::string t = trim(line.text);
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
      section = trim(t.substr(1, t.find(']') - 1));
      line.isSection = true;
      line.section = section;
    } else {
      line.section = section;
      // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c". A line such as "=x"
      // gets an empty key, which lookups pass over.
      size_t eq = t.find('=');
      if (eq != std::string::npos && t[0] != ';' && t[0] != '#') {
        line.key = trim(t.substr(0, eq));
        line.value = trim(t.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::string IniFile::value(const std::string& section, const std::string& key,
                           const std::string& fallback) const {
  // The first match wins when a key is repeated. setValue() changes that same first match, so a
  // later read sees the new value.
  for (const Line& l : lines_)
    if (!l.isSection && !l.key.empty() && sameName(l.section, section) && sameName(l.key, key))
      return l.value;
  return fallback;
}

int IniFile::intValue(const std::string& section, const std::string& key, int fallback) const {
  std::string v = value(section, key, "");
  if (v.empty()) return fallback;
  size_t i = 0;
  bool negative = false;
  if (v[0] == '-' || v[0] == '+') {
    negative = v[0] == '-';
    i = 1;
  }
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return fallback;
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Stopping at the first excess keeps n * 10 within long long however many digits follow:
    // "99999999999" leaves the loop at 9999999999 and is then cut to 2147483647.
    if (n > 2147483647LL) break;
  }
  if (n > 2147483647LL) n = 2147483647LL;
  return static_cast<int>(negative ? -n : n);
}

void IniFile::setValue(const std::string& section, const std::string& key, const std::string& value) {
  int lastOfSection = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (!sameName(l.section, section)) continue;
    lastOfSection = static_cast<int>(i);
    if (!l.isSection && !l.key.empty() && sameName(l.key, key)) {
      l.value = value;
      // The key keeps the spelling it has in the file, but blanks around "=" are dropped.
      l.text = l.key + "=" + value;
      return;
    }
  }
  Line line;
  line.section = section;
  line.key = key;
  line.value = value;
  line.text = key + "=" + value;
  if (lastOfSection < 0) {
    Line head;
    head.isSection = true;
    head.section = section;
    head.text = "[" + section + "]";
    lines_.push_back(head);
    lines_.push_back(line);
  } else {
    // Insert after the last non-blank line of the section.
    size_t at = static_cast<size_t>(lastOfSection);
    while (at > 0 && !lines_[at].isSection && trim(lines_[at].text).empty()) --at;
    // With the header at index 4, a key at 5 and a blank at 6, the walk back stops at 5 and the
    // new line becomes index 6, above the blank. A section without keys stops at its header.
    lines_.insert(lines_.begin() + static_cast<long>(at) + 1, line);
  }
}

bool IniFile::save() const {
  std::string text;
  for (const Line& l : lines_) {
    text += l.text;
    text += "\r\n";
  }
  return SafeFile::writeAll(path_, text) == 0;
}
