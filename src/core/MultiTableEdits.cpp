// A MultiTable's rows changed in place: removals, exchanges, counters that go
// up where they stand, every row written again.
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/DataTable.h"

// In the compact form only the Ref goes; the row's bytes remain in their chunk.
bool MultiTable::removeRow(int index) {
  materialize();
  if (index < 0 || index >= rowCount()) return false;
  if (expanded_)
    rows_.erase(rows_.begin() + index);
  else
    refs_.erase(refs_.begin() + index);
  return true;
}

// Adds one to the number in the last text cell without changing its length. False means that
// nothing was changed, for instance for a row with a trail, a leading zero, more than 9 digits, or
// bytes that are not writable, and the caller has to count another way.
bool MultiTable::incrementLastCell(int rowIndex) {
  materialize();
  if (expanded_ || rowIndex < 0 || static_cast<size_t>(rowIndex) >= refs_.size()) return false;
  const Ref& ref = refs_[static_cast<size_t>(rowIndex)];
  if (ref.trail != 0 || ref.size == 0) return false;
  const char* end = ref.text + ref.size;
  const char* start = end;
  while (start != ref.text && start[-1] != '\t') --start;
  const size_t digits = static_cast<size_t>(end - start);
  if (digits == 0 || digits > 9 || (digits > 1 && *start == '0')) return false;
  const char* p = end;
  for (const char* q = start; q != end; ++q)
    if (*q < '0' || *q > '9') return false;
  while (p != start && p[-1] == '9') --p;
  if (p == start || !writable(start, digits)) return false;  // 9, 99, ... grow by a digit
  char* cell = const_cast<char*>(start);
  // For "1299", `p` has stepped back over both nines, so the 2 becomes 3 and the loop below turns
  // the nines into zeros: "1300".
  ++cell[p - start - 1];
  for (char* q = cell + (p - start); q != cell + digits; ++q) *q = '0';
  return true;
}

bool MultiTable::rewriteRows(const std::function<void(std::string_view text, std::string& out)>& edit) {
  materialize();
  if (expanded_) return false;
  // The chunk of each row, and the last row in each chunk.
  std::vector<std::pair<const char*, size_t>> chunks(writable_.begin(), writable_.end());
  std::vector<uint32_t> chunkOf(refs_.size());
  std::vector<size_t> lastRow(chunks.size(), 0);
  size_t last = 0;
  // This pass changes nothing, so false leaves the table as it was. It requires each row to be
  // plain text inside a writable chunk. `last` saves the search when neighbouring rows share a
  // chunk.
  for (size_t r = 0; r < refs_.size(); ++r) {
    const Ref& ref = refs_[r];
    if (ref.lead >= 0 || ref.trail != 0 || ref.size == 0) return false;
    auto inside = [&](size_t c) {
      return ref.text >= chunks[c].first && ref.text + ref.size <= chunks[c].first + chunks[c].second;
    };
    if (last >= chunks.size() || !inside(last)) {
      auto it = std::upper_bound(chunks.begin(), chunks.end(), ref.text,
                                 [](const char* p, const auto& c) { return p < c.first; });
      if (it == chunks.begin()) return false;
      last = static_cast<size_t>(it - chunks.begin()) - 1;
      if (!inside(last)) return false;
    }
    chunkOf[r] = static_cast<uint32_t>(last);
    lastRow[last] = r;
  }
  // The old chunks, by their place in `chunks`.
  std::vector<std::shared_ptr<std::string>> old(chunks.size());
  for (auto& b : buffers_) {
    auto it = std::lower_bound(chunks.begin(), chunks.end(), static_cast<const char*>(b->data()),
                               [](const auto& c, const char* p) { return c.first < p; });
    if (it != chunks.end() && it->first == b->data()) old[static_cast<size_t>(it - chunks.begin())] = b;
  }
  buffers_.clear();
  writable_.clear();
  chunk_ = nullptr;
  // buffers_ no longer holds a source's buffers, so the next share() must add them again.
  shared_ = nullptr;
  sharedBuffers_ = 0;
  std::string out;
  for (size_t r = 0; r < refs_.size(); ++r) {
    Ref& ref = refs_[r];
    out.clear();
    edit(std::string_view(ref.text, ref.size), out);
    makeRef(std::string_view(store(out), out.size()), 0, -1, ref);
    // An old chunk is freed once the last row inside it has been rewritten, so old and new text
    // need not both be held in full.
    if (lastRow[chunkOf[r]] == r) old[chunkOf[r]].reset();
  }
  return true;
}

// Equal indexes give false, like those out of range. Compact rows exchange only their Refs; the
// text stays put.
bool MultiTable::swapRows(int a, int b) {
  materialize();
  if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount() || a == b) return false;
  if (expanded_)
    rows_[static_cast<size_t>(a)].swap(rows_[static_cast<size_t>(b)]);
  else
    std::swap(refs_[static_cast<size_t>(a)], refs_[static_cast<size_t>(b)]);
  return true;
}
