// The lines of a byte range of a large file read through positioned reads,
// a piece at a time, so that no reader holds more of the file than a piece
// (and a line longer than one): for the commands that go through a section
// of a file too large to keep, on several threads at once when the range is
// cut into runs of whole lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace sectioned {

// Places that cut the bytes [begin, end) of `file` into at most `parts`
// runs of whole lines: `begin`, then each a line's start (the place after
// an LF) inside the range, then `end`, ascending and without repeats. False
// when a read fails.
bool cutAtLines(const platform::RandomAccessFile& file, uint64_t begin, uint64_t end, size_t parts,
                std::vector<uint64_t>& cuts);

// Reads the lines that start in [begin, end) of `file`, `begin` being a
// line's start, through one buffer of `pieceBytes` (a longer line is
// gathered whole). Each is handed to `visit(line, after)` without its LF
// (any CR kept), with the place after its LF (the file's size for a last
// line without one); visit answers false to stop. Keeps a checksum of the
// bytes read, so that reading the same range twice tells whether the bytes
// stayed the same.
class PieceLines {
 public:
  PieceLines(const platform::RandomAccessFile& file, size_t pieceBytes)
      : file_(file), pieceBytes_(pieceBytes) {
    if (pieceBytes_ < 1) pieceBytes_ = 1;
  }

  // False when a read fails or the file ends inside the range (it shrank).
  template <typename Visit>
  bool forEach(uint64_t begin, uint64_t end, Visit visit);

  uint64_t checksum() const { return sum_; }

 private:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) sum_ = (sum_ ^ c) * 0x100000001b3ULL;
  }
  void addWords(const char* p, size_t n) {
    // Eight bytes at a time where they are, the rest one by one.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      sum_ = (sum_ ^ w) * 0x100000001b3ULL;
    }
    add(std::string_view(p + i, n - i));
  }

  const platform::RandomAccessFile& file_;
  size_t pieceBytes_;
  uint64_t sum_ = 0xcbf29ce484222325ULL;
};

template <typename Visit>
bool PieceLines::forEach(uint64_t begin, uint64_t end, Visit visit) {
  std::string buffer(pieceBytes_, '\0');
  std::string carry;  // the start of a line that goes on in the next piece
  uint64_t at = begin;
  const uint64_t size = file_.size();
  if (end > size) return false;
  // A line that starts before `end` is read to its LF even past `end`.
  bool inLine = false;
  while (at < end || inLine) {
    if (at >= size) {
      // The last line has no LF: it ends with the file.
      if (!carry.empty() || inLine) visit(std::string_view(carry), at);
      return true;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(pieceBytes_, size - at));
    int err = 0;
    const size_t got = file_.readUpTo(at, buffer.data(), want, err);
    if (got == 0) return false;
    addWords(buffer.data(), got);
    const char* p = buffer.data();
    size_t pos = 0;
    const uint64_t pieceAt = at;
    at += got;
    while (pos < got) {
      // A line may start here only below `end`.
      if (!inLine && pieceAt + pos >= end) return true;
      const void* lf = std::memchr(p + pos, '\n', got - pos);
      if (lf == nullptr) {
        carry.append(p + pos, got - pos);
        inLine = true;
        break;
      }
      const size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - p);
      const uint64_t after = pieceAt + stop + 1;
      bool go;
      if (inLine) {
        carry.append(p + pos, stop - pos);
        go = visit(std::string_view(carry), after);
        carry.clear();
        inLine = false;
      } else {
        go = visit(std::string_view(p + pos, stop - pos), after);
      }
      if (!go) return true;
      pos = stop + 1;
    }
  }
  return true;
}

}  // namespace sectioned
