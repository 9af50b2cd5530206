// A result built from a totals file straight into its file, for totals too
// large to hold: the totals are read without their history's rows, which
// are read a piece at a time (on several threads) through positioned reads:
// once to count each item's installations and their bytes, once more (only
// for programs whose install count was lowered) to tell their PCs and row
// lengths, and then once for each window of neighbouring items, whose rows
// are put at their places in a buffer of a bounded size and written as it
// stands: the result file is written from its start to its end, and
// neither history is held whole. The rules are buildResult()'s, the
// grid's (ResultGrid, with setRemark() pointing here) and RstFile::save()'s:
// the file is byte for byte the one that buildResult(), the same edits with
// the same random numbers and saveResultFile() make in memory.
//
// Used on one thread (it starts its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "result/ResultBuilder.h"
#include "result/ResultGrid.h"

class RstFile;
class TlsFile;

class StreamedResult {
 public:
  // How the history is read: pieces of `pieceBytes`; `parts` runs on as
  // many threads (0: by the machine and the history's size); the result's
  // history made in windows of at most `bufferBytes` (0: by the history's
  // size; an item larger than that makes a window of its own). Tests make
  // them small.
  struct Tuning {
    size_t pieceBytes = 4 << 20;
    size_t parts = 0;
    size_t bufferBytes = 0;
  };

  explicit StreamedResult(TlsFile& tls);
  StreamedResult(TlsFile& tls, Tuning tuning);
  ~StreamedResult();
  StreamedResult(const StreamedResult&) = delete;
  StreamedResult& operator=(const StreamedResult&) = delete;

  // Reads the totals at the native `path` into the fresh `tls` but for the
  // history's rows, whose place it keeps. Logged and refused as
  // TlsFile::load() logs and refuses a file.
  bool loadTotals(const std::string& path);

  // buildResult() for the loaded totals: the PCs and the program rows go
  // into `rst`, a freshly constructed result; its history stays empty
  // (save() writes it). False with `message` set when no item is checked,
  // or when the history cannot be read or changed meanwhile.
  bool build(const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message);

  // For ResultGrid::setRemark() of the grid over `rst`: the re-marking of
  // a program's installations, done by save().
  ResultGrid::Remark remark();

  // RstFile::save() of `rst` with the installations built (less those set
  // aside, chosen with `random` in the order of the grid's edits: the
  // numbers the grid would have drawn; none given: seeded by the system),
  // through a temporary file and a rename. Logs "RST CREATE FAIL : " and the
  // reason (a write that failed, a totals file that cannot be read or
  // changed while it was read); nothing is left of the file then.
  bool save(RstFile& rst, const std::string& path, ResultGrid::Random random);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
