// Loading the two files of a comparison of rounds, for both front ends: an
// audit, totals or result file read as a Round (report/RoundCompare.h).
#pragma once

#include <memory>
#include <string>

#include "app/FileKinds.h"
#include "core/DataFile.h"
#include "report/RoundCompare.h"

struct LoadedRound {
  filekinds::FileKind kind = filekinds::FileKind::kUnknown;
  std::unique_ptr<DataFile> file;  // the texts of `round` are views into it
  Round round;
};

// Whether a file of this kind can be compared (audit, totals, result).
bool comparableKind(filekinds::FileKind kind);
// Loads the file at the native path as the kind its name tells; false when
// that kind cannot be compared (`out.kind` says which it is) or the file does
// not load (its load has logged why).
bool loadRound(const std::string& path, LoadedRound& out);
