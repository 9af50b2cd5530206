// History rows of the totals ("#PCHISTORY": STATUS, LIST_ID, USERINFO_ID,
// EXE_FILE, PATH) in the plain form the aggregation writes them, held as
// numbers and an interned (EXE_FILE, PATH) pair instead of text: twelve bytes
// a row, the bytes of each distinct pair once. The rows' text is made only
// when they are written out or turned into table rows.
//
// Used on one thread at a time; pairHash() may be called on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MultiTable;

class HistoryRecords {
 public:
  HistoryRecords();
  ~HistoryRecords();
  HistoryRecords(const HistoryRecords&) = delete;
  HistoryRecords& operator=(const HistoryRecords&) = delete;

  // The hash add() wants for a pair.
  static uint64_t pairHash(std::string_view exeFile, std::string_view path);

  // Whether a row of these cells is one a record holds as the table would
  // hold it: STATUS 0-3, LIST_ID and USERINFO_ID numbers in range, EXE_FILE
  // as it stands or empty (the table holds "-" in its place), PATH not empty
  // (a row without it is refused). Cells cut out of rows hold no tab.
  static bool holds(int status, int listId, int userIndex, std::string_view path);

  // Adds a row for which holds() is true; `hash` is pairHash() of the cells.
  void add(int status, int listId, int userIndex, std::string_view exeFile, std::string_view path,
           uint64_t hash);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // How many distinct (EXE_FILE, PATH) pairs the rows hold.
  size_t pairCount() const { return pairs_.size(); }

  // Appends row `i`'s cells joined by tabs (no line end) to `out`.
  void appendRow(size_t i, std::string& out) const;
  // Each row of STATUS `status` whose LIST_ID is below newPlace.size() gets
  // the LIST_ID newPlace[LIST_ID].
  void remapListIds(int status, const std::vector<int>& newPlace);
  // Adds the rows to `table` in their order, as the aggregation adds history
  // rows of text, and forgets them.
  void moveInto(MultiTable& table);
  void clear();

 private:
  struct Record {
    uint32_t statusAndList;  // STATUS in the top two bits
    uint32_t user;
    uint32_t pair;
  };
  static constexpr size_t kBlockShift = 16;
  static constexpr size_t kBlock = size_t{1} << kBlockShift;
  static constexpr uint32_t kNoPair = UINT32_MAX;
  struct Slot {
    const char* text;  // the pair's bytes (as pairs_ holds them)
    uint32_t pair;     // kNoPair: empty
    uint32_t check;    // the hash's upper half, which also gives the place
  };

  const Record& record(size_t i) const { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  // The pair's bytes: EXE_FILE (or "-"), a tab, PATH.
  std::string_view pairText(uint32_t pair) const { return textAt(pairs_[pair]); }
  static std::string_view textAt(const char* bytes);
  uint32_t intern(std::string_view exeFile, std::string_view path, uint64_t hash);
  void grow();
  char* room(size_t size);

  std::vector<std::unique_ptr<Record[]>> blocks_;
  size_t size_ = 0;
  // Each pair's bytes: a 4-byte length and the text of pairText().
  std::vector<const char*> pairs_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* chunkAt_ = nullptr;
  size_t chunkLeft_ = 0;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};
