// Checks that the readers which skip work (counting rows without keeping
// them, reading only some sections) end exactly as the full load() does:
// the same answer, the same tables cell by cell, the same log lines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DataFile.h"
#include "core/Logger.h"

namespace section_readers {

// Header, rows (as text and cell by cell, one column past the header too)
// and byte places of two tables.
inline void expectSameTable(const DataTable& want, const DataTable& got) {
  SCOPED_TRACE("table " + want.name());
  EXPECT_EQ(got.header(), want.header());
  EXPECT_EQ(got.sectionStart(), want.sectionStart());
  EXPECT_EQ(got.sectionEnd(), want.sectionEnd());
  ASSERT_EQ(got.rowCount(), want.rowCount());
  const int columns = static_cast<int>(want.header().size());
  for (int r = 0; r < want.rowCount(); ++r) {
    EXPECT_EQ(got.rowText(r), want.rowText(r)) << "row " << r;
    for (int c = 0; c <= columns; ++c)
      EXPECT_EQ(got.cellView(r, c), want.cellView(r, c)) << "row " << r << " column " << c;
  }
}

// The log lines of a load without those of refused rows in the sections not
// wanted: each refused row logs the table's line and then the reader's
// `word` + " <SECTION> INSERT FALE : " line.
inline std::vector<std::string> wantedLines(const std::vector<std::string>& lines, const std::string& word,
                                            const std::vector<DataTable*>& tables,
                                            const std::vector<bool>& wanted) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool unwanted = false;
    for (size_t t = 0; t < tables.size(); ++t) {
      std::string name = tables[t]->name();
      if (!name.empty() && name[0] == '#') name.erase(0, 1);
      const std::string prefix = word + " " + name + " INSERT FALE : ";
      if (!wanted[t] && lines[i].compare(0, prefix.size(), prefix) == 0) unwanted = true;
    }
    if (unwanted) {
      if (!out.empty() && out.back().rfind("MULTI TABLE ADD FALSE : ", 0) == 0) out.pop_back();
      continue;
    }
    out.push_back(lines[i]);
  }
  return out;
}

// For one file: load() into a fresh Kind is the reference; `count` (rows per
// section) and `partial` (reads the sections with `wanted` set) must give its
// answer, its row counts, its wanted tables and its log lines, the partial
// read without the lines of unwanted sections, whose tables stay empty.
// `make` gives each reading its fresh object (default: Kind()).
template <typename Kind>
void expectReadersMatchLoad(const std::string& path, const std::string& word, const std::vector<bool>& wanted,
                            const std::function<bool(Kind&, std::vector<int>&)>& count,
                            const std::function<bool(Kind&)>& partial,
                            std::function<std::unique_ptr<Kind>()> make = nullptr) {
  if (!make) make = [] { return std::make_unique<Kind>(); };
  const std::unique_ptr<Kind> fullFile = make();
  Kind& full = *fullFile;
  std::vector<std::string> fullLog;
  bool loaded;
  {
    LogCapture log;
    loaded = full.load(path);
    fullLog = log.lines();
  }
  const std::vector<DataTable*> fullTables = full.sections();

  const std::unique_ptr<Kind> countedFile = make();
  Kind& counted = *countedFile;
  std::vector<int> counts;
  {
    LogCapture log;
    EXPECT_EQ(count(counted, counts), loaded) << "count";
    EXPECT_EQ(log.lines(), fullLog) << "count";
  }
  if (loaded) {
    std::vector<int> want;
    for (DataTable* t : fullTables) want.push_back(t->rowCount());
    EXPECT_EQ(counts, want) << "count";
  }

  const std::unique_ptr<Kind> partFile = make();
  Kind& part = *partFile;
  {
    LogCapture log;
    EXPECT_EQ(partial(part), loaded) << "partial";
    EXPECT_EQ(log.lines(), wantedLines(fullLog, word, fullTables, wanted)) << "partial";
  }
  EXPECT_EQ(part.isLoaded(), full.isLoaded()) << "partial";
  const std::vector<DataTable*> partTables = part.sections();
  for (size_t t = 0; t < partTables.size(); ++t) {
    if (wanted[t]) {
      expectSameTable(*fullTables[t], *partTables[t]);
    } else {
      EXPECT_EQ(partTables[t]->header(), fullTables[t]->header()) << partTables[t]->name();
      EXPECT_EQ(partTables[t]->rowCount(), 0) << partTables[t]->name();
    }
  }
}

}  // namespace section_readers
