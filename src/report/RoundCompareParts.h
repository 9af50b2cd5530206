// The pieces that the readers of a round share: the lists and PCs of a
// totals or result file, the program and PC of a history row, and the
// building of a round's compact form.
#pragma once

#include <string_view>
#include <vector>

#include "report/RoundCompare.h"

namespace roundparts {

// The lists and the PCs of a totals file into `round` (no installation);
// of[s] is the round's program of each row of the list of STATUS s.
void totalsLists(TlsFile& totals, Round& round, std::vector<int> (&of)[4]);
// A totals history row's program and PC from its cells STATUS, LIST_ID,
// USER_IDX (the others unread); false when it names none of them.
bool totalsInstall(const std::vector<int> (&of)[4], size_t pcs, const std::string_view* cells, int& program,
                   int& pc);

// The same for a result file: of[r] is the round's program of "#SWLIST" row
// r, -1 for a deleted row; the history's cells SW_IDX, USER_IDX, EXE, PATH,
// DELETE.
void resultLists(const RstFile& result, Round& round, std::vector<int>& of);
bool resultInstall(const std::vector<int>& of, size_t pcs, const std::string_view* cells, int& program,
                   int& pc);

// The installations of a run of history rows, read on a thread of its own:
// folders interned in a table of the run's own until the run is appended.
struct InstallRun {
  explicit InstallRun(size_t programs) : lastFolder(programs, TextTable::kNone) {}
  void install(int program, int pc, std::string_view folder) {
    uint32_t& last = lastFolder[static_cast<size_t>(program)];
    // A program mostly lies in the folder it lay in last.
    if (last == TextTable::kNone || texts[last] != folder) last = texts.intern(folder);
    items.push_back({static_cast<uint32_t>(program), last});
    owners.push_back(static_cast<uint32_t>(pc));
  }
  TextTable texts;
  std::vector<uint32_t> lastFolder;
  std::vector<RoundTable::Install> items;
  std::vector<uint32_t> owners;
};

// Builds a RoundTable: the programs and PCs of a round, then its
// installations in history order.
class TableBuilder {
 public:
  explicit TableBuilder(RoundTable& table) : table_(table) {}
  // The programs and PCs of `round` (its installations are not read).
  void lists(const Round& round);
  void install(int program, int pc, std::string_view folder) {
    uint32_t& last = lastFolder_[static_cast<size_t>(program)];
    // A program mostly lies in the folder it lay in last.
    if (last == TextTable::kNone || table_.texts[last] != folder) last = table_.texts.intern(folder);
    items_.push_back({static_cast<uint32_t>(program), last});
    owners_.push_back(static_cast<uint32_t>(pc));
  }
  void reserve(size_t installs) {
    items_.reserve(installs);
    owners_.reserve(installs);
  }
  // The installations of `run` after those added so far (the run emptied).
  void append(InstallRun& run);
  // Places the installations PC after PC.
  void finish();

 private:
  RoundTable& table_;
  std::vector<uint32_t> lastFolder_;
  std::vector<RoundTable::Install> items_;
  std::vector<uint32_t> owners_;
};

}  // namespace roundparts
