// Reader of a registry hive file (the "regf" format of the files under
// Windows\System32\config), for an audit of a Windows disk mounted from
// another PC. Read-only and portable: the file's bytes come through
// positioned reads (pe::ByteSource), nothing of the system's registry is
// used, the file is never changed or locked. Every offset, size and count is
// checked against the file and each cell against its bin; a damaged part
// reads as missing, never as a crash, and the hive notes that it met damage
// (damageSeen()), so that a damaged hive is not taken for a sparse one.
// Cells are read one at a time, so a hive of 100 MB costs only the keys
// asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audit/PeVersionReader.h"

namespace hive {

// A key: the offset of its cell; kNoKey for none.
using Key = uint32_t;
constexpr Key kNoKey = 0xFFFFFFFFu;

// Value types.
constexpr uint32_t kString = 1;        // REG_SZ
constexpr uint32_t kExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t kDword = 4;         // REG_DWORD
constexpr uint32_t kMultiString = 7;   // REG_MULTI_SZ

// The largest value data read (bigger values read as missing).
constexpr uint32_t kMaxValueData = 1 << 20;
// The most subkeys or values of one key that are listed.
constexpr uint32_t kMaxListed = 1 << 16;

struct Value {
  std::string name;  // UTF-8; "" for the default value
  uint32_t type = 0;
  std::string data;  // the raw bytes
};

class Hive {
 public:
  // Over `source`, which must outlive this object. Reads the base block.
  explicit Hive(const pe::ByteSource& source);

  // True when the file starts as a hive does and its root cell is a key.
  bool valid() const { return root_ != kNoKey; }
  Key root() const { return root_; }
  // True once a read met damage: an offset, size or count that the file or
  // the cell's bin cannot hold, a cell of the wrong kind (signature), a free
  // cell where the tree points, a list or name that does not agree with
  // itself. A key or value that simply is not there is no damage, nor is a
  // value or list beyond the limits below.
  bool damageSeen() const { return damaged_.load(std::memory_order_relaxed); }

  // The key at `path` below `from` (names separated by backslashes,
  // compared ignoring letter case); kNoKey when any step is missing or
  // damaged.
  Key find(Key from, std::string_view path) const;
  // The subkey `name` of `key`, ignoring letter case; kNoKey.
  Key child(Key key, std::string_view name) const;
  // The subkeys of `key` in the hive's order (the system keeps them sorted
  // by their names in capitals), as names (UTF-8) and keys. False when the
  // list is damaged (`out` holds what could be read before).
  bool subkeys(Key key, std::vector<std::pair<std::string, Key>>& out) const;
  // The key's name (UTF-8); "" when damaged.
  std::string name(Key key) const;
  // The value `name` of `key` ("" : the default value), ignoring letter
  // case; false when there is none or it is damaged.
  bool value(Key key, std::string_view name, Value& out) const;
  // All values of `key` in the hive's order; false when damaged.
  bool values(Key key, std::vector<Value>& out) const;

 private:
  struct Cell {
    uint64_t offset = 0;  // of the cell's data in the file
    uint32_t size = 0;    // of the data
  };
  bool cell(uint32_t offset, Cell& out) const;
  bool withinBin(uint64_t at, uint64_t size) const;
  // Notes damage; false, for the reader's checks to return.
  bool damage() const {
    damaged_.store(true, std::memory_order_relaxed);
    return false;
  }
  bool read(uint64_t at, void* out, size_t n) const { return source_.readAt(at, out, n); }
  bool keyHeader(Key key, unsigned char (&header)[0x50]) const;
  bool listInto(uint32_t list, int depth, std::vector<std::pair<std::string, Key>>& out) const;
  bool readValue(uint32_t offset, bool withData, Value& out) const;
  bool valueData(uint32_t length, uint32_t offset, std::string& out) const;

  const pe::ByteSource& source_;
  uint16_t minor_ = 0;
  Key root_ = kNoKey;
  mutable std::atomic<bool> damaged_{false};
};

// A string value's text (REG_SZ, REG_EXPAND_SZ, the first string of
// REG_MULTI_SZ, or any other type's bytes read as UTF-16), up to its first
// zero character, as UTF-8 (a lone surrogate becomes U+FFFD).
std::string text(const Value& value);
// A REG_DWORD's number; false for another type or size.
bool dword(const Value& value, uint32_t& out);

// UTF-16LE bytes as UTF-8, up to the first zero character.
std::string utf16ToUtf8(std::string_view bytes);

}  // namespace hive
