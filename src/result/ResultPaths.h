// Where a result and its report pages go when the user names no place: into
// the program folder's CheckOut/RST, under names taken from the files they
// come from, so that one result never takes another's name or pages.
#pragma once

#include <string>

// The native path for a new result built from the totals file at
// `totalsPath`: CheckOut/RST/<totals name>.rst, or <totals name>_2.rst,
// _3.rst ... when that name is taken (the folder is made when missing). The
// totals name is the file name without its extension. The file is made,
// empty, to hold the name (SafeFile::claimFreeName): the save replaces it,
// and a caller that does not save removes it. "" when the folder or the
// file cannot be made.
std::string claimDefaultResultPath(const std::string& totalsPath);

// The native folder for the report pages of the result file at
// `resultPath`: CheckOut/RST/<result name> (not made here; the page writer
// makes it).
std::string reportFolderFor(const std::string& resultPath);
