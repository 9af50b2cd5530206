// The program list of the result view without its window: one row of eleven
// texts per program of the current result that is not marked deleted, and the
// rules by which a typed install or licensed count is checked and stored.
//
// Columns: 0 "순번" (the "#SWLIST" row index + 1, "%03d": the link back to the
// table row), 1 COMPANY, 2 PRODUCT, 3 VERSION, 4 ORIGINAL_FILE, 5 install
// count, 6 licensed count, 7 copies, 8 illegal-copy rate, 9 STATUS, 10 remark.
//
// The grid keeps no reference to the result's tables: every operation looks
// the current result up again through the source it was given, because a save
// or an Open replaces the document's result object. What it keeps of the
// history, the row numbers of each program's installations, belongs to the
// result object and row count it was taken from. Used on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ColumnSort.h"
#include "core/StringList.h"
#include "result/ResultIndex.h"

class RstFile;

class ResultGrid {
 public:
  enum Column {
    kNumber = 0,
    kCompany,
    kProduct,
    kVersion,
    kOriginalFile,
    kInstall,
    kLicensed,
    kCopies,
    kRate,
    kStatus,
    kRemark,
    kColumns
  };

  // What the grid needs of the view that shows it.
  class Owner {
   public:
    virtual ~Owner() = default;
    // Show the installations of "#SWLIST" row `programIndex` (-1: none).
    virtual void showInstallations(int programIndex) = 0;
    // Forget which program the installation list shows, so that the next
    // showInstallations() fills it even for the same program.
    virtual void forgetShownProgram() = 0;
  };

  // The current result (may be nullptr), asked for on every use.
  using ResultSource = std::function<RstFile*()>;
  // Pseudo-random numbers for the re-marking of installations.
  using Random = std::function<uint32_t()>;

  // Without `random` the grid draws from a generator seeded by the system.
  explicit ResultGrid(ResultSource source, Random random = {});

  void setOwner(Owner* owner) { owner_ = owner; }
  void setRandom(Random random);

  // What an accepted install count does to the program's installations:
  // remarkInstallations(program, maxCount, newCount, perPc) unless a
  // `remark` is set, which is then called with the same in its place (a
  // result whose history is written elsewhere re-marks it there, with
  // setAside() and the grid's random numbers).
  using Remark = std::function<void(int program, int maxCount, int newCount, bool perPc)>;
  void setRemark(Remark remark) { remark_ = std::move(remark); }

  // The choice of remarkInstallations among `units` units, of which
  // `count` (at most all; none when not above 0) are set aside: the units
  // in a random order (`units` numbers drawn from `random`), the first
  // `count` of it set aside. Returns a flag per unit, in the units' order.
  static std::vector<char> setAside(size_t units, long long count, const Random& random);

  // Rebuilds the rows from the current result (no result: no rows). The
  // index of the history is made again on its next use unless `keepIndex`
  // and it is the current result's (one made for the object that was at the
  // same place before is not told apart: keep it only for the same result).
  void fill(bool keepIndex = false);
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The text of a cell; "" outside the list.
  const std::string& text(int row, int column) const;
  // The list row whose number (column 0) reads as `number`, or -1.
  int rowOfNumber(int number) const;

  // A column that may be edited, and whether only digits may be typed in it.
  // A column outside the header is ignored.
  void setEditableColumn(int column, bool numericOnly);
  bool isEditableColumn(int column) const;
  bool isNumericOnly(int column) const;
  // The column Tab moves to: the nearest editable one to the right, else the
  // leftmost editable one to the left (only from a column above 0), else -1.
  int nextEditableColumn(int column) const;

  // Checks a typed text for a cell and stores it in the result and the list.
  // False when refused; `message` then holds the text to show (it stays empty
  // when the row's program no longer exists). A cell outside the list, a text
  // equal to the cell's, and a column other than 5 or 6 are accepted without
  // change. An accepted install count re-marks the program's installations.
  bool validateAndStore(int row, int column, std::string_view text, std::string& message);

  // A click on a column header: sorts the rows by the column's texts, the
  // first click descending, then alternating (the list's own direction). Each
  // row keeps its link to its table row through its number.
  bool onHeaderClick(int column);

  // Asks the owner to show the installations of the program in list row `row`.
  void showInstallInfo(int row);

  // The "#PCHISTORY" rows of "#SWLIST" row `program` (deleted or not), in
  // file order; empty for a program outside the list. Answered from an index
  // made in one pass over the history on first use after fill(), and made
  // again when the current result is another object or its history changed
  // size.
  const std::vector<int>& installationRows(int program);
  // Makes that index now (a window does after fill(), so that its first edit
  // does not wait for it).
  void indexInstallations();
  // Takes an index made elsewhere (on the thread that loaded the result)
  // when it is the current result's; false (nothing taken) otherwise.
  bool adoptIndex(ResultIndex&& index);
  // The groups of the current result's PCs and, for each "#SWLIST" row,
  // whether a PC of `group` has an installation of it not marked deleted
  // (resultGroups() and programsOfGroup(), answered from the index).
  const std::vector<std::string>& groups();
  std::vector<char> programsOfGroup(std::string_view group);
  // Marks the "#SWLIST" rows `programs` and their history rows deleted, as
  // RstFile::markDeleted() does, through the index.
  void markDeleted(const std::vector<int>& programs);

  // Sets aside max - newCount installations of "#SWLIST" row `program` at
  // random (DELETE "Y") and marks every other one of its installations "N".
  // With `perPc` the installations of one PC (same USERINFO_ID text) go
  // together as one unit.
  void remarkInstallations(int program, int maxCount, int newCount, bool perPc);

 private:
  // The history rows of each "#SWLIST" row and the groups, for the result
  // it was made for.
  ResultIndex index_;

  ResultSource source_;
  Random random_;
  Remark remark_;
  Owner* owner_ = nullptr;
  std::vector<StringList> rows_;
  std::map<int, bool> editableColumns_;
  ColumnSortState sortState_;
};
