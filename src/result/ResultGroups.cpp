/*
 * Both functions scan the result's tables afresh on each call and keep nothing between calls. The
 * link from a group to its programs runs through the history, whose rows name a program row and a
 * PC row by number.
 */
#include "result/ResultGroups.h"

#include <unordered_set>

#include "core/AppUtil.h"
#include "result/RstFile.h"

std::vector<std::string> resultGroups(const RstFile& rst) {
  std::vector<std::string> groups;
  std::unordered_set<std::string_view> seen;
  const MultiTable& users = rst.userInfo();
  for (int u = 0; u < users.rowCount(); ++u) {
    const std::string_view group = users.cellView(u, 0);
    // Only a first sighting is added, so PCs of groups B, A, B give B, A.
    if (seen.insert(group).second) groups.emplace_back(group);
  }
  return groups;
}

std::vector<char> programsOfGroup(const RstFile& rst, std::string_view group) {
  const MultiTable& users = rst.userInfo();
  std::vector<char> inGroup(static_cast<size_t>(users.rowCount()), 0);
  for (int u = 0; u < users.rowCount(); ++u) inGroup[static_cast<size_t>(u)] = users.cellView(u, 0) == group;
  std::vector<char> out(static_cast<size_t>(rst.swList().rowCount()), 0);
  const MultiTable& history = rst.history();
  for (int h = 0; h < history.rowCount(); ++h) {
    if (history.cellView(h, 4) == "Y") continue;
    const int s = AppUtil::toInt(history.cellView(h, 0)), u = AppUtil::toInt(history.cellView(h, 1));
    // A history row naming no existing program or PC row is skipped, since both numbers index
    // vectors here.
    if (s >= 0 && static_cast<size_t>(s) < out.size() && u >= 0 && static_cast<size_t>(u) < inGroup.size() &&
        inGroup[static_cast<size_t>(u)])
      out[static_cast<size_t>(s)] = 1;
  }
  return out;
}
