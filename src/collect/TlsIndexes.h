// The lookups of the totals file: the first row of each key in the lists,
// the package list as the aggregation looks at it and the history rows of
// each list entry. Private to the totals file's sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/DataTable.h"
#include "core/LineScan.h"
#include "data/Columns.h"
#include "data/IdentityKey.h"
#include "data/PackageFile.h"

namespace tlsindex {

// Column positions of the fixed headers (the constructor sets them so).
namespace pkgcol {
constexpr size_t kDbId = 0, kCompany = 1, kProduct = 2, kPrice = 3, kCount = 4;
}
namespace swcol {
constexpr size_t kDbId = 0, kGubun = 1, kDispCompany = 6, kDispProduct = 7, kPrice = 8, kCount = 9;
}
namespace listcol {
constexpr size_t kCompany = 0, kProduct = 1, kVersion = 2, kOriginal = 3, kCount = 4;
}
namespace histcol {
constexpr size_t kStatus = 0, kListId = 1, kUserInfoId = 2, kExeFile = 3, kPath = 4;
}

// A lookup key made of several cells; every part carries its length, so no
// two different cell sequences give the same key.
inline void addPart(std::string& key, std::string_view part) {
  const uint32_t n = static_cast<uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(part);
}

template <typename... Parts>
inline const std::string& makeKey(std::string& key, const Parts&... parts) {
  key.clear();
  (addPart(key, parts), ...);
  return key;
}

inline std::string_view cellAt(const DataTable& table, int row, size_t column) {
  return table.cellView(row, static_cast<int>(column));
}

// A 64-bit hash of a key's bytes, eight at a time.
inline uint64_t hashKey(std::string_view key) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = linescan::mixBytes(0x2545F4914F6CDD1Dull, key.data(), key.size());
  h *= kMul;
  return h ^ (h >> 32);
}

// The first row of a table for each key, following the table as rows are
// appended to it: an open-addressed table of hashes and row numbers over one
// buffer of the keys' bytes.
class FirstRowIndex {
 public:
  using KeyOf = void (*)(const DataTable& table, int row, std::string& key);
  explicit FirstRowIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  // Row index of the first row with the key, or -1.
  int find(const MultiTable& table, std::string_view key) { return find(table, key, hashKey(key)); }
  // The same for a key whose hashKey() is `h`.
  int find(const MultiTable& table, std::string_view key, uint64_t h) {
    follow(table);
    if (slots_.empty()) return -1;
    for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.row < 0) return -1;
      if (slot.hash == h && slot.size == key.size() &&
          linescan::sameBytes(keys_.data() + slot.at, key.data(), key.size()))
        return slot.row;
    }
  }
  void drop() {
    std::vector<Slot>().swap(slots_);
    std::string().swap(keys_);
    used_ = 0;
    rows_ = 0;
  }

 private:
  struct Slot {
    uint64_t hash;
    size_t at;
    uint32_t size;
    int row;  // -1: empty
  };

  void follow(const MultiTable& table) {
    if (table.rowCount() < rows_) drop();
    std::string key;
    for (; rows_ < table.rowCount(); ++rows_) {
      keyOf_(table, rows_, key);
      insert(key, rows_);
    }
  }
  // Keeps the first row of each key.
  void insert(const std::string& key, int row) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hashKey(key);
    for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.row < 0) {
        slot = Slot{h, keys_.size(), static_cast<uint32_t>(key.size()), row};
        keys_.append(key);
        ++used_;
        return;
      }
      if (slot.hash == h && slot.size == key.size() &&
          linescan::sameBytes(keys_.data() + slot.at, key.data(), key.size()))
        return;
    }
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{0, 0, 0, -1});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.row < 0) continue;
      size_t i = static_cast<size_t>(s.hash) & mask_;
      while (slots_[i].row >= 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  KeyOf keyOf_;
  std::vector<Slot> slots_;
  std::string keys_;
  size_t mask_ = 0;
  size_t used_ = 0;
  int rows_ = 0;
};

inline void packageKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, pkgcol::kDbId), cellAt(t, r, pkgcol::kCompany), cellAt(t, r, pkgcol::kProduct),
          cellAt(t, r, pkgcol::kPrice));
}
inline void swShortKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, swcol::kDbId), cellAt(t, r, swcol::kGubun));
}
inline void swLongKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, swcol::kDbId), cellAt(t, r, swcol::kGubun), cellAt(t, r, swcol::kDispCompany),
          cellAt(t, r, swcol::kDispProduct), cellAt(t, r, swcol::kPrice));
}
// Registered and hand-added programs are counted by their identity.
inline void listKey(const DataTable& t, int r, std::string& key) {
  IdentityKey::assign(key, cellAt(t, r, listcol::kCompany), cellAt(t, r, listcol::kProduct),
                      cellAt(t, r, listcol::kVersion), cellAt(t, r, listcol::kOriginal));
}

// The package list as the aggregation looks at it: each suite's wanted
// components (distinct DB_IDs with how often the suite names them), the
// suites that want each DB_ID, and the first edition row for each pair of
// package and edition key.
struct PackageIndex {
  struct Suite {
    std::string dbId, company, product;
    std::vector<std::pair<int, int>> wanted;  // component number, times wanted
  };
  const PackageFile* source = nullptr;
  int suiteRows = -1, editionRows = -1;
  std::vector<Suite> suites;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return static_cast<size_t>(hashKey(text)); }
  };
  std::unordered_map<std::string, int, TextHash, std::equal_to<>>
      componentOf;                                    // DB_ID text -> component number
  std::vector<std::vector<int>> wantedBy;             // component number -> suite rows, ascending
  std::unordered_map<std::string, int> firstEdition;  // (PACKAGE_ID, SUIT) -> "#SUB" row
  std::vector<int> emptyKeySuites;                    // suites that have an edition with an empty SUIT

  // `p` and `s` are the package's "#PACKAGE" and "#SUB" tables.
  bool fits(const PackageFile& package, const DataTable& p, const DataTable& s) const {
    return source == &package && p.rowCount() == suiteRows && s.rowCount() == editionRows;
  }

  void build(PackageFile& package) {
    *this = PackageIndex();
    source = &package;
    DataTable* p = package.table(PackageFile::kPackage);
    DataTable* s = package.table(PackageFile::kSub);
    if (p == nullptr || s == nullptr) return;
    suiteRows = p->rowCount();
    editionRows = s->rowCount();
    std::string key;
    for (int i = 0; i < s->rowCount(); ++i)
      firstEdition.try_emplace(makeKey(key, s->cell(i, col::kPackageId), s->cell(i, col::kSuit)), i);
    suites.resize(static_cast<size_t>(suiteRows));
    StringList pieces;
    for (int r = 0; r < suiteRows; ++r) {
      Suite& suite = suites[static_cast<size_t>(r)];
      suite.dbId = p->cell(r, col::kDbId);
      suite.company = p->cell(r, col::kCompany);
      suite.product = p->cell(r, col::kProduct);
      AppUtil::split(p->cell(r, col::kSuit), ";", pieces);
      for (const std::string& piece : pieces) {
        auto [it, added] = componentOf.try_emplace(piece, static_cast<int>(wantedBy.size()));
        if (added) wantedBy.emplace_back();
        const int component = it->second;
        auto w = std::find_if(suite.wanted.begin(), suite.wanted.end(),
                              [component](const auto& e) { return e.first == component; });
        if (w != suite.wanted.end()) {
          ++w->second;
        } else {
          suite.wanted.emplace_back(component, 1);
          wantedBy[static_cast<size_t>(component)].push_back(r);
        }
      }
      if (firstEdition.count(makeKey(key, suite.dbId, std::string_view())) != 0) emptyKeySuites.push_back(r);
    }
  }
};

}  // namespace tlsindex

struct TlsFile::Indexes {
  tlsindex::FirstRowIndex packages{tlsindex::packageKey};
  tlsindex::FirstRowIndex swShort{tlsindex::swShortKey};
  tlsindex::FirstRowIndex swLong{tlsindex::swLongKey};
  tlsindex::FirstRowIndex keys{tlsindex::listKey};
  tlsindex::FirstRowIndex adds{tlsindex::listKey};
  tlsindex::PackageIndex packageList;
  // Room that packageSuites() keeps for the next audit: the audit's rows of
  // each component (those of `touchedComponents` not empty) and the suites
  // that may claim them.
  std::vector<std::vector<int>> rowsOfComponent;
  std::vector<int> touchedComponents, candidates;

  // History rows for each (STATUS, LIST_ID), in history order: by number
  // for a STATUS of one digit 0-3 and a LIST_ID in plain decimal (as the
  // aggregation writes them), by text for any other pair.
  static constexpr int kStatuses = 4;
  static constexpr int kMaxListId = 1 << 24;
  std::vector<std::vector<int>> byNumber[kStatuses];
  std::unordered_map<std::string, std::vector<int>> byText;
  int historyRows = 0;

  // STATUS and LIST_ID as numbers, when they are in the form that the
  // numbered lists hold.
  static bool numbered(std::string_view status, std::string_view listId, int& s, int& id) {
    if (status.size() != 1 || status[0] < '0' || status[0] >= '0' + kStatuses) return false;
    if (listId.empty() || listId.size() > 8 || (listId.size() > 1 && listId[0] == '0')) return false;
    int v = 0;
    for (char c : listId) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v >= kMaxListId) return false;
    s = status[0] - '0';
    id = v;
    return true;
  }

  void clearHistory() {
    for (auto& lists : byNumber) std::vector<std::vector<int>>().swap(lists);
    byText.clear();
    historyRows = 0;
  }

  void followHistory(const MultiTable& table) {
    if (table.rowCount() < historyRows) clearHistory();
    std::string key;
    int s = 0, id = 0;
    for (; historyRows < table.rowCount(); ++historyRows) {
      const std::string_view status = tlsindex::cellAt(table, historyRows, tlsindex::histcol::kStatus),
                             listId = tlsindex::cellAt(table, historyRows, tlsindex::histcol::kListId);
      if (numbered(status, listId, s, id)) {
        std::vector<std::vector<int>>& lists = byNumber[s];
        if (static_cast<size_t>(id) >= lists.size()) lists.resize(static_cast<size_t>(id) + 1);
        lists[static_cast<size_t>(id)].push_back(historyRows);
      } else {
        byText[tlsindex::makeKey(key, status, listId)].push_back(historyRows);
      }
    }
  }

  const std::vector<int>* rowsOf(std::string_view status, std::string_view listId) const {
    int s = 0, id = 0;
    if (numbered(status, listId, s, id))
      return static_cast<size_t>(id) < byNumber[s].size() ? &byNumber[s][static_cast<size_t>(id)] : nullptr;
    std::string key;
    auto it = byText.find(tlsindex::makeKey(key, status, listId));
    return it == byText.end() ? nullptr : &it->second;
  }
};
