// The history of a result file read again in pieces: for a result loaded
// without its history (RstFile::loadWithoutHistory), its "#PCHISTORY" rows
// piece after piece, each piece's rows in a table of their own as load()
// would have added them (a DELETE "N" appended, refused rows left out), so
// that the readers of the rows see what they see in memory while the
// history is never held whole.
#pragma once

#include <functional>
#include <string>

#include "core/DataTable.h"
#include "core/SectionPieces.h"

class RstFile;

class RstHistory {
 public:
  // Opens the file `rst` was loaded from again; false with error() set (and
  // logged) when it cannot be, or no longer holds the history where the load
  // found it.
  bool open(const RstFile& rst);

  // How many threads a pass uses at most.
  unsigned slots() const { return pieces_.slots(); }
  // The bytes of the history's rows in the file.
  int64_t rowBytes() const { return pieces_.rowBytes(); }

  // One pass over the rows, in file order: `work(slot, rows)` with each
  // piece's rows, on up to slots() threads at once (a slot on one thread at
  // a time), then `done(slot)` on the calling thread in file order. With
  // `log`, refused rows are logged as load() logs them, in file order (work
  // on the other threads logs nothing). False with error() set (and logged)
  // when the file cannot be read or has changed since the first pass.
  bool pass(const std::function<void(unsigned slot, const MultiTable& rows)>& work,
            const std::function<void(unsigned slot)>& done, bool log);

  const std::string& error() const { return pieces_.error(); }

 private:
  // A file that cannot be read again, or changed, leaves a log line.
  void logFailure() const;

  sectioned::LinePieces pieces_;
  std::string name_, columns_;  // of the result's history table
};
