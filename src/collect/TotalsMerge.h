// Totals files merged into one: the totals file that one collection of all
// their audit files would have written (the first file's audits in their
// order, then the second's, ...), made from the totals files alone. Each
// office collects its own audit files; head office merges the offices'
// totals, and merged totals can be merged again.
//
// How: the lists of each part are matched row by row against the merged
// lists by the keys the collection counts with, in the order in which the
// collection made them. The collection makes "#PACKAGE", "#KEYLIST" and
// "#ADDLIST" rows in table order; its "#SWLIST" was ordered by vendor after
// the last audit, but a row is made together with its first history row, so
// the order of first appearance in the history is the order in which it was
// made. The merged "#SWLIST" is ordered by vendor once, as the collection
// does. "#USERINFO" follows part after part; the history too, its LIST_IDs
// and USERINFO_IDs renumbered. Only the lists and the PC rows are held; the
// history is read twice, in pieces on several threads (first for the order
// of the programs, then renumbered and written piece after piece).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A PC of a later part whose user row and installations are those of a PC
// of an earlier part: the same audit collected into both.
struct RepeatedPc {
  std::string path;         // native path of the later part
  int row = 0;              // its 0-based "#USERINFO" row in that part
  std::string earlierPath;  // native path of the earlier part
  int earlierRow = 0;
  std::string pcName;  // PC_NAME (cp949)
};

struct MergeOutcome {
  bool ok = false;
  // On failure: what went wrong, in cp949, naming the file ("" when the log
  // lines of a load say it, e.g. "TLS DAMAGED").
  std::string error;
  std::string failedPath;  // native path of the part at fault, if any
  std::vector<RepeatedPc> repeated;
  // Rows of a part's "#SWLIST" that no history row names: put after that
  // part's other rows (a collection never writes such a row).
  std::vector<std::string> warnings;  // cp949
  long long pcs = 0, installations = 0;
};

// Merges the totals files `parts` (native paths, in order) into `target`
// (native), written through a temporary file and a rename. A part that
// cannot be read or is damaged logs what load() logs; one whose history names
// rows it lacks is refused. Nothing is written on failure. The calling
// thread only; writes "TLS CREATE FAIL : " to the log when the target cannot
// be written.
MergeOutcome mergeTotals(const std::vector<std::string>& parts, const std::string& target);

// Tests: the history is read in pieces of about `bytes` (0: the usual size).
void setMergePieceBytesForTesting(size_t bytes);
