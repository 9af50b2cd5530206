// Loading the two files of a comparison of rounds, for both front ends: an
// audit, totals or result file read into a round's compact form
// (report/RoundCompare.h), nothing of the file kept.
#pragma once

#include <memory>
#include <string>

#include "appcore/FileKinds.h"
#include "core/DataFile.h"
#include "report/RoundCompare.h"

struct LoadedRound {
  filekinds::FileKind kind = filekinds::FileKind::kUnknown;
  std::shared_ptr<RoundTable> round;
};

// Whether a file of this kind can be compared (audit, totals, result).
bool comparableKind(filekinds::FileKind kind);
// Loads the file at the native path as the kind its name tells; false when
// that kind cannot be compared (`out.kind` says which it is) or the file does
// not load (its load has logged why). A large totals or result file is read
// a piece at a time; one that the loader would read with a word in the log
// is loaded whole, as the loader loads it. A file that changes while it is
// read does not load ("TLS FILE READ FAIL : " or "RST ...", its path and
// why).
bool loadRound(const std::string& path, LoadedRound& out);
// Loads the two files of a comparison: `after` on a thread of its own while
// `before` loads on the calling thread. A load of `after` that would write to
// the log is done again on the calling thread once `before` has loaded, so
// the log keeps its order. 0 when both loaded, 1 when `before` did not (then
// `after` is not loaded), 2 when `after` did not.
int loadRounds(const std::string& before, const std::string& after, LoadedRound& old, LoadedRound& now);
