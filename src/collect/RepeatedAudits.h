// Audit files that describe the same PC and start time: the same audit
// collected twice (copied under another name, or listed twice). The
// collection counts each file as the rules say; this only tells the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct RepeatedAudit {
  std::string path;         // native path of the later file
  std::string earlierPath;  // native path of the first file with the same PC and start time
  std::string pcName;       // PC_NAME of "#USERINFO" (cp949)
  std::string startTime;    // StartTime of "#HEADER" (cp949)
};

// The files of `paths` (native, in collection order) whose PC_NAME and
// StartTime equal those of an earlier file of the list, each with the first
// such file. Reads the first bytes of each file (its "#HEADER" and
// "#USERINFO" sections); a file that cannot be read or lacks either row is
// passed over. Writes nothing to the log.
std::vector<RepeatedAudit> repeatedAudits(const std::vector<std::string>& paths);

// What repeatedAudits() looks at in one file, taken from bytes read already.
struct AuditStamp {
  bool known = false;  // false: the file's first bytes are read again
  bool found = false;  // both rows are there
  std::string pcName, startTime;
};
// The stamp of the audit file whose bytes (the whole file, or at least its
// first 16 KiB) are `text`.
AuditStamp auditStamp(std::string_view text);
// The same as repeatedAudits(paths) where stamps[i], when known, stands for
// the file paths[i] (`stamps` may be shorter than `paths`).
std::vector<RepeatedAudit> repeatedAudits(const std::vector<std::string>& paths,
                                          const std::vector<AuditStamp>& stamps);
