// One pass over a sectioned file through a fixed buffer, for the commands that
// look at a few sections of a large file: where the section markers are (the
// last equal line wins, as the reader decides) and, when asked, how many of
// each section's lines the reader would take as rows, without keeping any row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DataTable.h"

namespace sectioned {

struct ScanResult {
  // Per table: the positions after its start and end marker lines (-1: none).
  std::vector<int64_t> starts, ends;
  // Per table, with row shapes scanned: the lines between its markers, and
  // those the reader takes as rows (their cell count fits the table).
  std::vector<int64_t> lines, fitting;
  // Some line was too wide to be counted here.
  bool unsure = false;
};

// Scans the file at the native `path` for the markers of `tables` and, when
// `rowShapes`, the cell counts of every line; `rowSuffix` (may be null) is
// the text the reader appends to each row line of a table before cutting it.
// False with `err` set when the file cannot be read (datainput's rules).
bool scanFile(const std::string& path, const std::vector<DataTable*>& tables, bool rowShapes,
              const std::vector<std::string>* rowSuffix, ScanResult& result, int& err);

// True when the scanned places pass the damage rule.
bool placesSound(const ScanResult& result);

}  // namespace sectioned
