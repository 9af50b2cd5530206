#include "collect/RepeatedAudits.h"

#include <cstdio>
#include <map>
#include <utility>

#include "core/AppUtil.h"
#include "data/IptFile.h"
#include "platform/Files.h"

namespace {

// Enough for the "#HEADER" and "#USERINFO" sections, which open every audit file.
constexpr size_t kHeadBytes = 16 * 1024;

bool readHead(const std::string& path, std::string& head) {
  int err = 0;
  std::FILE* f = platform::openFile(path, "rb", err);
  if (f == nullptr) return false;
  head.resize(kHeadBytes);
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return true;
}

// The row of one-row section `name` in `text` (its last line, as the reader
// keeps it), without CR; false when the section is not there whole.
bool oneRow(const std::string& text, const std::string& name, std::string& row) {
  bool inside = false, found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) return false;  // cut off by kHeadBytes
    std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;
    std::string clean;
    for (char c : line)
      if (c != '\r') clean += c;
    if (clean == name + "_START") {
      inside = true;
    } else if (clean == name + "_END") {
      return inside && found;
    } else if (inside) {
      row = clean;
      found = true;
    }
  }
  return false;
}

size_t columnOf(const char* columns, const std::string& name) {
  const StringList names = AppUtil::split(columns, "\t");
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return names.size();
}

}  // namespace

std::vector<RepeatedAudit> repeatedAudits(const std::vector<std::string>& paths) {
  const size_t timeColumn = columnOf(IptFile::kHeaderColumns, "StartTime");
  const size_t pcColumn = columnOf(IptFile::kUserInfoColumns, "PC_NAME");
  std::vector<RepeatedAudit> repeated;
  std::map<std::pair<std::string, std::string>, std::string> first;
  for (const std::string& path : paths) {
    std::string head, header, user;
    if (!readHead(path, head) || !oneRow(head, "#HEADER", header) || !oneRow(head, "#USERINFO", user))
      continue;
    const StringList headerCells = AppUtil::split(header, "\t");
    const StringList userCells = AppUtil::split(user, "\t");
    if (headerCells.size() <= timeColumn || userCells.size() <= pcColumn) continue;
    const std::string& startTime = headerCells[timeColumn];
    const std::string& pcName = userCells[pcColumn];
    auto [it, fresh] = first.emplace(std::make_pair(pcName, startTime), path);
    if (!fresh) repeated.push_back({path, it->second, pcName, startTime});
  }
  return repeated;
}
