// An audit's rows made ready for adding to the totals file, by
// TlsFile::prepare() or TlsFile::prepareBytes(): used by the totals file and
// the collection's read-ahead only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A suite edition that an audit's "#SWLIST" rows make up.
struct FoundSuite {
  std::string dbId, company, product, price;  // the totals' "#PACKAGE" row but its COUNT
  std::string key;                            // the lookup key of those four
  std::vector<int> rows;                      // the "#SWLIST" rows it claims, ascending
};

// The lookup keys of an audit's rows with their hashes and the rows cut
// into cells, made on any thread from the audit alone, so
// that TlsFile::addAudit() only probes the totals' indexes. Valid while the audit
// lives and nobody but TlsFile::addAudit() changes it.
struct PreparedAudit {
  struct Row {
    uint64_t hash;
    uint32_t keyAt, keySize;
    uint32_t cellsAt;   // the row's cells from cells[cellsAt], one per column
    uint64_t pairHash;  // HistoryRecords::pairHash() of EXE_FILE and PATH
  };
  struct List {
    std::vector<Row> rows;
    size_t width = 0;
  };
  bool ready = false;  // false: TlsFile::addAudit() prepares the audit itself
  std::string keys;
  // The cells of every row, one per column: views of the audit file's bytes,
  // or of `own` for rows held otherwise.
  std::vector<std::string_view> cells;
  std::string own;
  List sw, keyList, addList;

  // The suite editions that the audit's "#SWLIST" rows make up, found by
  // TlsFile::matchSuites() from the audit and the package list alone.
  bool suitesMatched = false;  // false: addAudit() matches them itself
  std::vector<FoundSuite> suites;
  std::vector<char> claimed;  // per "#SWLIST" row: claimed by a suite
  // Scratch lists of the matching, kept from audit to audit.
  std::vector<std::vector<int>> rowsOfComponent;
  std::vector<int> touchedComponents, candidates;
};
