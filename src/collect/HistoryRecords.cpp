/*
 * Packs each history row into a fixed-size record and stores its two texts once, in a hash table
 * of distinct pairs with linear probing. add() finds or makes the pair through intern(), which
 * takes space for new bytes from room() and enlarges the table through grow(). Blocks and chunks
 * stay where they are until clear(), so the pointers kept in pairs_ and slots_ remain valid while
 * the vectors around them grow. appendRow() and moveInto() turn records back into text.
 */
#include "collect/HistoryRecords.h"

#include <charconv>
#include <cstring>

#include "core/DataTable.h"
#include "core/LineScan.h"

namespace {

// STATUS 0-3 fills the two bits above these thirty, so LIST_ID can be at most 1073741823; STATUS 2
// with LIST_ID 5 is stored as 0x80000005.
constexpr uint32_t kListBits = 30;
constexpr uint32_t kListMask = (1u << kListBits) - 1;
// The pairs' bytes go into chunks of this size (a longer pair gets its own).
constexpr size_t kChunk = size_t{1} << 20;

using linescan::mixBytes;

}  // namespace

HistoryRecords::HistoryRecords() = default;
HistoryRecords::~HistoryRecords() = default;

uint64_t HistoryRecords::pairHash(std::string_view exeFile, std::string_view path) {
  uint64_t h = mixBytes(0x2545F4914F6CDD1Dull, exeFile.data(), exeFile.size());
  h = mixBytes(h, path.data(), path.size()) * 0x9E3779B97F4A7C15ull;
  // The fold changes the lower half only; intern() uses the upper half, as the multiplication left
  // it.
  return h ^ (h >> 32);
}

bool HistoryRecords::holds(int status, int listId, int userIndex, std::string_view path) {
  return status >= 0 && status <= 3 && listId >= 0 && static_cast<uint32_t>(listId) <= kListMask &&
         userIndex >= 0 && !path.empty();
}

void HistoryRecords::add(int status, int listId, int userIndex, std::string_view exeFile,
                         std::string_view path, uint64_t hash) {
  // size_ goes up only at the end, so the second test reuses a block left by an add that did not
  // finish. Row 65536 is place 0 of block 1.
  if ((size_ & (kBlock - 1)) == 0 && (size_ >> kBlockShift) == blocks_.size())
    blocks_.emplace_back(new Record[kBlock]);
  Record& r = blocks_[size_ >> kBlockShift][size_ & (kBlock - 1)];
  r.statusAndList = (static_cast<uint32_t>(status) << kListBits) | static_cast<uint32_t>(listId);
  r.user = static_cast<uint32_t>(userIndex);
  // The table holds an empty EXE_FILE as "-": so do the pairs.
  if (exeFile.empty()) {
    exeFile = "-";
    // The caller hashed the empty name; without a new hash this pair would miss an equal one that
    // was added with a literal "-".
    hash = pairHash(exeFile, path);
  }
  r.pair = intern(exeFile, path, hash);
  ++size_;
}

std::string_view HistoryRecords::textAt(const char* p) {
  uint32_t size;
  // Lengths follow texts of any size in a chunk and may be unaligned, hence the copy instead of a
  // cast.
  std::memcpy(&size, p, sizeof size);
  return std::string_view(p + sizeof size, size);
}

char* HistoryRecords::room(size_t size) {
  if (size > chunkLeft_) {
    const size_t want = size > kChunk / 4 ? size : kChunk;
    chunks_.emplace_back(new char[want]);
    chunkAt_ = chunks_.back().get();
    chunkLeft_ = want;
    // A large pair's own chunk leaves the rest of the current one unused.
  }
  char* at = chunkAt_;
  chunkAt_ += size;
  chunkLeft_ -= size;
  return at;
}

uint32_t HistoryRecords::intern(std::string_view exeFile, std::string_view path, uint64_t hash) {
  // Growing comes before the place is computed, since it changes mask_. It also makes the first
  // table and keeps at least a quarter of the slots empty, so the probe below always ends: 1024
  // slots take 768 pairs.
  if ((pairs_.size() + 1) * 4 > slots_.size() * 3) grow();
  const uint32_t check = static_cast<uint32_t>(hash >> 32);
  const size_t size = exeFile.size() + 1 + path.size();
  // The slot's place comes from the same half of the hash as its check, so
  // that growing needs no pair's bytes.
  size_t i = check & mask_;
  for (;; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.pair == kNoPair) break;
    if (slot.check != check) continue;
    const std::string_view text = textAt(slot.text);
    // Equal sizes make the index valid, and the tab's position tells "a", "bc" from "ab", "c".
    if (text.size() == size && text[exeFile.size()] == '\t' &&
        linescan::sameBytes(text.data(), exeFile.data(), exeFile.size()) &&
        linescan::sameBytes(text.data() + exeFile.size() + 1, path.data(), path.size()))
      return slot.pair;
  }
  const uint32_t length = static_cast<uint32_t>(size);
  char* at = room(sizeof length + size);
  std::memcpy(at, &length, sizeof length);
  std::memcpy(at + sizeof length, exeFile.data(), exeFile.size());
  at[sizeof length + exeFile.size()] = '\t';
  std::memcpy(at + sizeof length + exeFile.size() + 1, path.data(), path.size());
  const uint32_t pair = static_cast<uint32_t>(pairs_.size());
  pairs_.push_back(at);
  // `i` is still the empty slot where the probe stopped.
  slots_[i] = Slot{at, pair, check};
  return pair;
}

void HistoryRecords::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  // Sizes stay powers of two, which masking with size - 1 requires.
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{nullptr, kNoPair, 0});
  mask_ = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.pair == kNoPair) continue;
    // Pairs in the old table are distinct, so the first empty slot will do without comparing
    // texts.
    size_t i = s.check & mask_;
    while (slots_[i].pair != kNoPair) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

void HistoryRecords::appendRow(size_t i, std::string& out) const {
  const Record& r = record(i);
  // The three numbers' cells in one piece, then the pair's.
  char head[32];
  char* p = head;
  *p++ = static_cast<char>('0' + (r.statusAndList >> kListBits));
  *p++ = '\t';
  // Both numbers have at most ten digits, so the head needs no more than 24 of its 32 bytes.
  p = std::to_chars(p, head + sizeof head, r.statusAndList & kListMask).ptr;
  *p++ = '\t';
  p = std::to_chars(p, head + sizeof head, r.user).ptr;
  *p++ = '\t';
  out.append(head, static_cast<size_t>(p - head));
  out.append(pairText(r.pair));
}

void HistoryRecords::remapListIds(int status, const std::vector<int>& newPlace) {
  const uint32_t wanted = static_cast<uint32_t>(status);
  for (size_t i = 0; i < size_; ++i) {
    Record& r = blocks_[i >> kBlockShift][i & (kBlock - 1)];
    if ((r.statusAndList >> kListBits) != wanted) continue;
    const uint32_t id = r.statusAndList & kListMask;
    // Each record is changed at most once, so exchanges work in place: {1, 0} swaps rows 0 and 1.
    // A new place must fit in thirty bits, or it would spill into STATUS.
    if (id < newPlace.size()) r.statusAndList = (wanted << kListBits) | static_cast<uint32_t>(newPlace[id]);
  }
}

void HistoryRecords::moveInto(MultiTable& table) {
  table.reserveRows(static_cast<size_t>(table.rowCount()) + size_);
  char status[1], list[16], user[16];
  for (size_t i = 0; i < size_; ++i) {
    const Record& r = record(i);
    status[0] = static_cast<char>('0' + (r.statusAndList >> kListBits));
    const char* listEnd = std::to_chars(list, list + sizeof list, r.statusAndList & kListMask).ptr;
    const char* userEnd = std::to_chars(user, user + sizeof user, r.user).ptr;
    const std::string_view text = pairText(r.pair);
    // EXE_FILE holds no tab, so the first one separates the pair.
    const size_t tab = text.find('\t');
    table.addCells({std::string_view(status, 1), std::string_view(list, static_cast<size_t>(listEnd - list)),
                    std::string_view(user, static_cast<size_t>(userEnd - user)), text.substr(0, tab),
                    text.substr(tab + 1)});
  }
  // Only now may the chunks go, as `text` points into them during the loop.
  clear();
}

void HistoryRecords::clear() {
  // Swapping with an empty vector gives the memory back, which the vector's own clear() need not
  // do. The object can be filled again afterwards.
  std::vector<std::unique_ptr<Record[]>>().swap(blocks_);
  size_ = 0;
  std::vector<const char*>().swap(pairs_);
  std::vector<std::unique_ptr<char[]>>().swap(chunks_);
  chunkAt_ = nullptr;
  chunkLeft_ = 0;
  std::vector<Slot>().swap(slots_);
  mask_ = 0;
}
