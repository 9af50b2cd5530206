#include "core/PieceLines.h"

#include <algorithm>

namespace sectioned {

bool cutAtLines(const platform::RandomAccessFile& file, uint64_t begin, uint64_t end, size_t parts,
                std::vector<uint64_t>& cuts) {
  cuts.assign(1, begin);
  if (end <= begin) {
    cuts.push_back(begin);
    return true;
  }
  parts = std::max<size_t>(1, parts);
  const uint64_t step = (end - begin) / parts;
  std::string buffer(64 << 10, '\0');
  for (size_t k = 1; k < parts && step > 0; ++k) {
    // The first line start at or after the even share's place.
    uint64_t at = std::max(begin + step * k, cuts.back());
    uint64_t cut = end;
    while (at < end) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
      if (!file.readAt(at - 1, buffer.data(), want)) return false;
      // (Reading from one byte before: a place right after an LF is a cut.)
      const void* lf = std::memchr(buffer.data(), '\n', want);
      if (lf != nullptr) {
        cut = at - 1 + static_cast<uint64_t>(static_cast<const char*>(lf) - buffer.data()) + 1;
        break;
      }
      at += want;
    }
    if (cut >= end) break;
    if (cut > cuts.back()) cuts.push_back(cut);
  }
  cuts.push_back(end);
  return true;
}

}  // namespace sectioned
