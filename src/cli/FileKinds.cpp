/*
 * Explains a failed load by repeating its log lines and, if one reports damage, reading the file
 * again to find the reason against the section names its kind expects.
 */
#include "cli/FileKinds.h"

#include "cli/Cli.h"
#include "core/Codepage.h"
#include "core/DamageReason.h"
#include "core/MasterFile.h"

namespace cli {

void showLoadFailure(const std::vector<std::string>& logLines, FileKind kind, const std::string& path,
                     std::string_view key) {
  bool damaged = false;
  for (const auto& l : logLines) {
    message(l);
    // The length test must come first: on a line shorter than eight characters the unsigned
    // subtraction would wrap and compare() would throw.
    damaged = damaged || (l.size() >= 8 && l.compare(l.size() - 8, 8, " DAMAGED") == 0);
  }
  auto file = makeFile(kind);
  if (!damaged || file == nullptr) return;
  std::vector<std::string> names;
  for (DataTable* t : file->sections()) names.push_back(t->name());
  std::string data;
  if (!readWholeFile(path, data)) return;
  // Master lists are stored scrambled, so they are unscrambled with `key` before the check; other
  // kinds are checked as read and ignore it.
  const std::string reason = filekinds::isMasterList(kind)
                                 ? sectioned::damageReasonOfList(MasterFile::unscramble(data, key), names)
                                 : sectioned::damageReasonOfText(data, names);
  if (!reason.empty()) message(codepage::nativeToCp949(path) + ": " + reason);
}

}  // namespace cli
