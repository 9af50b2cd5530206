/*
 * Finds audits listed more than once by comparing PC name and start time. For each path it uses
 * the caller's stamp when that is known, and otherwise reads the head of the file and makes the
 * stamp with auditStamp(). A map from the two texts to the first path that had them then decides
 * whether the file is a repeat.
 */
#include "collect/RepeatedAudits.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core/AppUtil.h"
#include "core/DataInput.h"
#include "data/IptFile.h"

namespace {

// Enough for the "#HEADER" and "#USERINFO" sections, which open every audit file.
constexpr size_t kHeadBytes = 16 * 1024;

bool readHead(const std::string& path, std::string& head) {
  int err = 0;
  platform::RandomAccessFile file;
  if (!datainput::openDataFile(path, file, err)) return false;
  // A file shorter than the limit is read whole.
  head.resize(static_cast<size_t>(std::min<uint64_t>(file.size(), kHeadBytes)));
  return file.readAt(0, head.data(), head.size());
}

// The row of one-row section `name` in `text` (its last line, as the reader
// keeps it), without CR; false when the section is not there whole.
bool oneRow(std::string_view text, const std::string& name, std::string& row) {
  bool inside = false, found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return false;  // cut off by kHeadBytes
    const std::string_view line = text.substr(pos, lf - pos);
    pos = lf + 1;
    std::string clean;
    for (char c : line)
      if (c != '\r') clean += c;
    if (clean == name + "_START") {
      inside = true;
    } else if (clean == name + "_END") {
      // An end mark without its start mark, or a section without a row, counts as missing.
      return inside && found;
    } else if (inside) {
      row = clean;
      found = true;
    }
  }
  return false;
}

// Gives the number of columns when the name is not among them, one past the last index.
size_t columnOf(const char* columns, const std::string& name) {
  const StringList names = AppUtil::split(columns, "\t");
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return names.size();
}

}  // namespace

AuditStamp auditStamp(std::string_view text) {
  static const size_t timeColumn = columnOf(IptFile::kHeaderColumns, "StartTime");
  static const size_t pcColumn = columnOf(IptFile::kUserInfoColumns, "PC_NAME");
  AuditStamp stamp;
  // Set before the checks, so a file lacking a row is still settled and is not read again.
  stamp.known = true;
  // Cutting whole-file bytes to the same head gives the same stamp as reading the file here would.
  const std::string_view head = text.substr(0, kHeadBytes);
  std::string header, user;
  if (!oneRow(head, "#HEADER", header) || !oneRow(head, "#USERINFO", user)) return stamp;
  StringList headerCells = AppUtil::split(header, "\t");
  StringList userCells = AppUtil::split(user, "\t");
  // A row too short to reach its column leaves `found` false.
  if (headerCells.size() <= timeColumn || userCells.size() <= pcColumn) return stamp;
  stamp.found = true;
  stamp.startTime = std::move(headerCells[timeColumn]);
  stamp.pcName = std::move(userCells[pcColumn]);
  return stamp;
}

std::vector<RepeatedAudit> repeatedAudits(const std::vector<std::string>& paths) {
  return repeatedAudits(paths, {});
}

std::vector<RepeatedAudit> repeatedAudits(const std::vector<std::string>& paths,
                                          const std::vector<AuditStamp>& stamps) {
  std::vector<RepeatedAudit> repeated;
  std::map<std::pair<std::string, std::string>, std::string> first;
  std::string head;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    AuditStamp read;
    // A missing or unknown stamp means reading the file; a known one without `found` is skipped
    // below without any reading.
    const AuditStamp* stamp = i < stamps.size() && stamps[i].known ? &stamps[i] : nullptr;
    if (stamp == nullptr) {
      if (!readHead(path, head)) continue;
      read = auditStamp(head);
      stamp = &read;
    }
    if (!stamp->found) continue;
    // emplace() keeps an existing entry, so with three equal files A, B, C both B and C are
    // reported against A.
    auto [it, fresh] = first.emplace(std::make_pair(stamp->pcName, stamp->startTime), path);
    if (!fresh) repeated.push_back({path, it->second, stamp->pcName, stamp->startTime});
  }
  return repeated;
}
