/*
 * Puts into words which section marker is missing or out of order. The entry functions differ in
 * how they cut their input into lines; one shared template then notes the line of each marker in a
 * first pass and, in a second, reports the first section that breaks the rule.
 */
#include "core/DamageReason.h"

#include "core/DataFile.h"
#include "core/MasterFile.h"

namespace sectioned {

namespace {

std::string clearedOfCr(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\r') out += c;
  return out;
}

template <typename Lines>
std::string reasonOf(const Lines& lines, const std::vector<std::string>& sectionNames) {
  const size_t n = sectionNames.size();
  // Line numbers start at 1, so -1 can stand for a marker not seen.
  std::vector<long> start(n, -1), end(n, -1);
  long number = 0;
  for (const auto& raw : lines) {
    ++number;
    const std::string line = clearedOfCr(raw);
    if (line.empty() || line[0] != '#') continue;
    bool matched = false;
    // A line is credited to the first name it matches, so the names must differ: a repeated one
    // would never get a place and be reported as missing.
    for (size_t i = 0; i < n && !matched; ++i) {
      if (line == DataFile::startMarker(sectionNames[i])) {
        start[i] = number;
        matched = true;
      }
    }
    for (size_t i = 0; i < n && !matched; ++i) {
      if (line == DataFile::endMarker(sectionNames[i])) {
        end[i] = number;
        matched = true;
      }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const std::string s = DataFile::startMarker(sectionNames[i]);
    const std::string e = DataFile::endMarker(sectionNames[i]);
    if (start[i] < 0 && end[i] < 0) return s + " and " + e + " missing";
    if (start[i] < 0) return s + " missing (" + e + " at line " + std::to_string(end[i]) + ")";
    if (end[i] < 0) return e + " missing (" + s + " at line " + std::to_string(start[i]) + ")";
    if (end[i] <= start[i])
      return e + " at line " + std::to_string(end[i]) + " comes before " + s + " at line " +
             std::to_string(start[i]);
  }
  return "";
}

}  // namespace

std::string damageReason(const StringList& lines, const std::vector<std::string>& sectionNames) {
  return reasonOf(lines, sectionNames);
}

std::string damageReasonOfText(std::string_view data, const std::vector<std::string>& sectionNames) {
  // The views point into `data`, which outlives them here.
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t lf = data.find('\n', pos);
    if (lf == std::string_view::npos) lf = data.size();
    lines.push_back(data.substr(pos, lf - pos));
    // A final LF adds no empty line: "a\n" leaves pos at 2, the size, and the loop ends.
    pos = lf + 1;
  }
  return reasonOf(lines, sectionNames);
}

std::string damageReasonOfList(std::string_view plain, const std::vector<std::string>& sectionNames) {
  StringList lines;
  MasterFile::linesOf(plain, lines);
  std::string reason = reasonOf(lines, sectionNames);
  if (reason.empty()) return reason;
  // Without any CR LF the text stays one long line that equals no marker, so markers plainly
  // present are reported missing; the hint names the real cause.
  if (plain.find('\n') != std::string_view::npos && plain.find("\r\n") == std::string_view::npos)
    reason += "; the lines end in LF alone, a master list needs CR LF";
  else if (plain.empty())
    reason += "; the list is empty";
  return reason;
}

}  // namespace sectioned
