// The placement unit of result building: the totals' history is read in its
// own order, in runs of lines on several threads where it is large and kept
// as its lines, once to count each entry's installations and once to write
// each where its item's rows begin in the result's history. The rules (which
// rows an item names, what is counted, the program rows) stay with
// buildResult(). Private to the result folder.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppUtil.h"
#include "core/DataTable.h"
#include "result/ResultBuilder.h"

class RstFile;
class TlsFile;

namespace resultbuild {

// `cells` joined by tabs into `line`.
void join(std::string& line, std::initializer_list<std::string_view> cells);

// A cell in the form AppUtil::intToText() gives a number of up to nine
// digits: no sign, no leading zero.
bool plainNumber(std::string_view text, int& value);

// What the building needs of one history row: its STATUS and LIST_ID as
// numbers (when they are in the plain form that the program list's kinds and
// numbers name; a row in any other form belongs to no item), its USERINFO_ID
// cell and, for a row held as its cells joined by tabs, its bytes from
// USERINFO_ID on.
struct Installation {
  int kind = -1, listId = -1;
  std::string_view user;
  std::string_view fromUser;  // empty: the row is read cell by cell
};

// Reads a history row's STATUS and LIST_ID cells into `out` (its kind and
// list number): false when they are not in the plain form that the program
// list's kinds and numbers name (the row then belongs to no item).
bool numbered(std::string_view status, std::string_view listId, Installation& out);

// A totals row that checked items name, with what the first pass counts.
struct Entry {
  int kind, index;
  size_t installations = 0;
  int brandPcs = 0;
  bool countsBrandPcs = false;
  std::vector<size_t> items;  // the checked items naming it (usually one)
};

// The entries, and which entry each row of the four lists is.
struct Entries {
  std::vector<Entry> entries;
  std::vector<int> ofRow[4];  // list index -> entry, -1: none

  const Entry* of(const Installation& in) const {
    const std::vector<int>& of = ofRow[in.kind];
    if (static_cast<size_t>(in.listId) >= of.size() || of[static_cast<size_t>(in.listId)] < 0) return nullptr;
    return &entries[static_cast<size_t>(of[static_cast<size_t>(in.listId)])];
  }
};

// A checked item: its entry, its result row (-1: refused) and the place of
// its first installation among all those placed.
struct Checked {
  size_t entry;
  int row = -1;
  size_t next = 0;
};

// What a building needs before it reads the history: the totals' four
// lists, the entries and checked items the program list names, and which
// PCs are brand-name PCs (filled only when an entry counts them).
struct Plan {
  const MultiTable* lists[4] = {nullptr, nullptr, nullptr, nullptr};
  Entries entries;
  std::vector<Checked> chosen;
  std::vector<char> brandPc;
  int checked = 0;
  // The installations placed in all, once addRows() has run.
  size_t placed = 0;

  // Whether the PC that a history row's USERINFO_ID cell names is a
  // brand-name PC.
  bool isBrandPc(std::string_view user) const {
    int u = 0;
    if (!plainNumber(user, u)) u = AppUtil::toInt(user);
    return u >= 0 && static_cast<size_t>(u) < brandPc.size() && brandPc[static_cast<size_t>(u)] != 0;
  }
};

// The rules of a building that come before and after counting, shared by
// the building in memory (buildResult) and the one written straight into a
// file (StreamedResult): plan() finds the entries of the checked `items`
// (false, `message` "선택된 항목이 없습니다.", when none is checked);
// addRows(), once each entry's installations and brand-name PCs are
// counted, adds the PCs and the program rows to `rst` and sets each checked
// item's row and first place.
bool plan(TlsFile& tls, const std::vector<ProgramListItem>& items, Plan& plan, std::string& message);
void addRows(const TlsFile& tls, Plan& plan, RstFile& rst);

class HistoryPasses {
 public:
  explicit HistoryPasses(const MultiTable& history);
  ~HistoryPasses();
  HistoryPasses(const HistoryPasses&) = delete;
  HistoryPasses& operator=(const HistoryPasses&) = delete;

  // The counting pass: calls count(part, installation) for every history row
  // that belongs to an item, the rows of each part on a thread of their own
  // (part 0 on this one), in history order within a part.
  void count(const std::function<void(size_t part, const Installation&)>& count);
  size_t parts() const;

  // The writing pass: appends `placed` rows to `resultHistory` and writes
  // each installation of the checked items `chosen` there, as the row
  // "<result row>\t<USERINFO_ID as a number>\t<EXE_FILE>\t<PATH>\tN", in the
  // order of the items' places and, within an item, of the history.
  // `countsIn[p][e]` are entry e's installations in part p, as the counting
  // pass found them. `written(n)` is told on this thread how many are
  // written so far. A row the table would not take is left out.
  void place(const Entries& entries, const std::vector<Checked>& chosen,
             const std::vector<std::vector<size_t>>& countsIn, size_t placed, MultiTable& resultHistory,
             const std::function<void(size_t written)>& written);

 private:
  class Reader;
  // Calls fn(h, installation) for the rows of part `part` that belong to an
  // item; a template, so that the passes' own code is inlined (defined in
  // the .cpp, the only user).
  template <typename Fn>
  void visit(size_t part, Fn fn);
  void onEveryPart(const std::function<void(size_t)>& work);

  const MultiTable& history_;
  std::unique_ptr<Reader> reader_;
  std::vector<std::string_view> runs_;
};

}  // namespace resultbuild
