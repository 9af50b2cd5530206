// The row lines of one section of a data file, read again and again through
// positioned reads in pieces of whole lines (cut as sectioned::cutAtLines
// cuts them), each piece handled on one of several threads, without ever
// holding the section whole. For the commands
// that go through the largest section of a file several times (the report
// pages of a result go through its history).
//
// Every pass sees the same bytes or fails: the first pass records a
// fingerprint of each piece and of the bytes around the section, and each
// later pass compares them, so that a file changed or cut short by another
// program while it is read ends in a clear error instead of pages that mix
// two versions of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace sectioned {

class LinePieces {
 public:
  LinePieces();
  ~LinePieces();
  LinePieces(const LinePieces&) = delete;
  LinePieces& operator=(const LinePieces&) = delete;

  // Opens the data file at the native `path` (datainput's rules) whose rows
  // lie in [from, to): `to` follows a LF, or equals `from` when there are no
  // rows. `end` is where the section's end marker line ends; the bytes
  // before `from` and those in [to, end) are checked on every pass. False
  // with error() set when the file cannot be opened or read, or no longer
  // reaches `end`.
  bool open(const std::string& path, int64_t from, int64_t to, int64_t end);

  // How many threads a pass uses at most; work() gets a slot below it.
  unsigned slots() const { return slots_; }

  // The bytes the rows take.
  int64_t rowBytes() const { return to_ - from_; }

  // The lines of one piece: whole lines, each ended by LF, inside `buffer`,
  // which holds one more byte after them, a LF (an empty line of its own).
  struct Piece {
    std::shared_ptr<std::string> buffer;
    std::string_view lines;
  };
  using Work = std::function<void(unsigned slot, const Piece& piece)>;
  using Done = std::function<void(unsigned slot)>;

  // One pass over the rows: `work(slot, piece)` for every piece, on up to
  // slots() threads at once (a slot on one thread at a time), and after each
  // `done(slot)` on the calling thread in file order, before the slot works
  // again. False with error() set when a read fails or the bytes are not
  // those of the first pass (done() is then not called for the rest).
  bool pass(const Work& work, const Done& done);

  // Why open() or the last pass failed ("" when it did not).
  const std::string& error() const { return error_; }

  // Test seams: the bytes of a piece and the threads of a pass (0 sets
  // each back). Not thread-safe: set them before anything reads.
  static void setPieceBytesForTesting(size_t bytes);
  static void setThreadsForTesting(unsigned threads);

 private:
  bool readPiece(size_t index, Piece& piece, uint64_t& print, std::string& failure) const;
  bool aroundPrint(uint64_t& print);

  platform::RandomAccessFile file_;
  int64_t from_ = 0, to_ = 0, end_ = 0;
  size_t pieceBytes_ = 0;
  unsigned slots_ = 1;
  bool firstPassDone_ = false;
  std::vector<uint64_t> cuts_;    // where the pieces begin, then where the last ends
  std::vector<uint64_t> prints_;  // per piece, from the first pass
  uint64_t around_ = 0;
  std::string error_;
};

}  // namespace sectioned
