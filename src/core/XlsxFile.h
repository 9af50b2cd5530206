// The .xlsx form of a spreadsheet export, written with libxlsxwriter: one
// worksheet (the rows past a worksheet's 1,048,576 go on in a second one,
// NAME_2, and so on, with a log line), text cells as strings in UTF-8
// (converted from cp949 here, at the edge; a text longer than a cell's
// 32,767 characters is cut and ends in "…", with a log line), cells marked
// as numbers that hold a plain decimal number as numbers. A text cell is
// never a formula, so no quoting is needed.
#pragma once

#include <string>

struct Sheet;

namespace xlsx {

// False when this build has no .xlsx writer (a cross build without
// libxlsxwriter); write() then fails with the reason in `error`.
bool available();

// Writes `sheet` as a workbook at the native `path`: the workbook is made in
// a scratch file beside the target and then written over the target through
// SafeFile, so a failure leaves the old file as it was. Returns 0, or an
// error number with `error` set to the reason (cp949).
int write(const std::string& path, const Sheet& sheet, std::string& error);

}  // namespace xlsx
