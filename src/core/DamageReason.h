// Why a sectioned file fails the damage rule, in words a person can act on:
// which marker is missing or out of place, and on which line. The readers
// log only "<WORD> DAMAGED"; the front ends add this reason for the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/StringList.h"

namespace sectioned {

// The reason for the first section (in `sectionNames`' order) that breaks the
// damage rule, found the way the reader finds markers (every CR cleared, the
// last equal marker line counts), with 1-based line numbers:
// "#SWLIST_END missing (#SWLIST_START at line 5)". "" when not damaged.
// `lines` are the lines as the reader cut them (a decoded master list).
std::string damageReason(const StringList& lines, const std::vector<std::string>& sectionNames);

// The same for a file's bytes, cut into lines at LF as the positioned reader
// does (audit, totals and result files).
std::string damageReasonOfText(std::string_view data, const std::vector<std::string>& sectionNames);

// The reason for a decoded master list's plain text, cut at CR LF as the
// lists are; adds a hint when the text has LF line ends without CR.
std::string damageReasonOfList(std::string_view plain, const std::vector<std::string>& sectionNames);

}  // namespace sectioned
