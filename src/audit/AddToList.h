// The audit view's "목록추가": a program file chosen by hand goes into the
// saved audit file's "#ADDLIST" with its version information, unless the
// list shows it already. Used by the desktop program's audit view and by
// "quorvanta-cli add"; the file dialog is the front end's.
#pragma once

#include <string>
#include <vector>

class DiskPaths;
class IptFile;
class MultiTable;

enum class AddResult {
  kAdded,              // the row is in the table and in the file on disk
  kNotOpen,            // the audit file is bound to no file on disk
  kNoVersionInfo,      // the chosen file has no version information
  kAlreadyRegistered,  // an item of the list has the same four fields
  kInsertFailed,       // the table refused the row (logged, no message)
  kUpdateFailed,       // "#ADDLIST" could not be rewritten; the row stays in the table
};

struct AddOutcome {
  AddResult result = AddResult::kNotOpen;
  std::string message;     // cp949; "" for kAdded and kInsertFailed
  int matchedNumber = -1;  // kAlreadyRegistered: the item number that matched
  int row = -1;            // kAdded, kUpdateFailed: the new row of "#ADDLIST"
  int number = -1;         // kAdded: the new item's number (the item count plus one)
};

// The table and row that the audit view's item `number` (1-based, over
// "#SWLIST", then "#KEYLIST", then "#ADDLIST") stands for; false when the
// number is outside the three tables.
bool auditItemRow(IptFile& audit, int number, MultiTable*& table, int& row);

// Adds the program file at the native `path` to `audit`'s "#ADDLIST": its
// company, product, major version and original file name ("-" where
// missing), its file name and full path (cp949). The duplicate test goes
// through the list's items in `listOrder` (item numbers in the list's current
// order; empty: the order of the tables) and compares the four fields of each
// item's row, ignoring case. Then the file's "#ADDLIST" is rewritten on disk.
// With `disk` (a disk of another PC), a file on it is written with the path
// that PC knows it by ("C:\\Tools\\x.exe"), as the audit writes its folders.
AddOutcome addProgramFile(IptFile& audit, const std::string& path, const std::vector<int>& listOrder = {},
                          const DiskPaths* disk = nullptr);
