/*
 * Holds a sortable list of text rows copied from the current result and writes accepted counts
 * back to it. The first text of a row is its table row plus one, which is how an edit finds its
 * program after sorting. An accepted install count is stored, then the program's installations are
 * marked anew, then the owner is asked to show them. The result is fetched through source_ for
 * each operation that needs it, and the history index is rebuilt when it does not belong to that
 * result.
 */
#include "result/ResultGrid.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "data/Columns.h"
#include "result/RstFile.h"

namespace {

// Compares plain characters, so the answer does not depend on the locale and bytes above 127 are
// no problem, as they would be for isspace().
bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The answer points into the caller's text and lives no longer than it. A text of nothing but
// white space gives an empty view.
std::string_view trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isWhiteSpace(text[b])) ++b;
  while (e > b && isWhiteSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The copies and the illegal-copy rate (truncated; 0 without installs) of a
// program-list row, from its install and licensed counts.
void setCopiesAndRate(StringList& cells, long long install, long long licensed) {
  // 3 installs with 1 licensed give 2 copies and a rate of 200 / 3 = 66. The wide type keeps the
  // product with 100 from overflowing for counts of int size.
  const long long copies = install - licensed;
  cells[ResultGrid::kCopies] = AppUtil::intToText(copies);
  cells[ResultGrid::kRate] = AppUtil::intToText(install > 0 ? copies * 100 / install : 0);
}

std::string number3(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%03d", n);
  return buffer;
}

// std::function needs a callable that can be copied; the shared engine lets all copies go on with
// one sequence instead of repeating it.
ResultGrid::Random systemRandom() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<uint32_t>((*engine)()); };
}

}  // namespace

ResultGrid::ResultGrid(ResultSource source, Random random) : source_(std::move(source)) {
  setRandom(std::move(random));
}

// An empty function is replaced, so setAside can call the generator without testing it.
void ResultGrid::setRandom(Random random) { random_ = random ? std::move(random) : systemRandom(); }

void ResultGrid::indexInstallations() {
  const RstFile* rst = source_ ? source_() : nullptr;
  // Makes repeated calls cheap: the pass over the history is made only when the index is not the
  // current result's.
  if (index_.isFor(rst)) return;
  if (rst == nullptr)
    index_.clear();
  else
    index_.build(*rst);
}

bool ResultGrid::adoptIndex(ResultIndex&& index) {
  const RstFile* rst = source_ ? source_() : nullptr;
  // A refused index leaves the one in place untouched.
  if (!index.isFor(rst)) return false;
  index_ = std::move(index);
  return true;
}

// The list belongs to the index, so the reference should not be kept across a call that may
// rebuild it.
const std::vector<int>& ResultGrid::installationRows(int program) {
  indexInstallations();
  return index_.installations(program);
}

const std::vector<std::string>& ResultGrid::groups() {
  indexInstallations();
  return index_.groups();
}

std::vector<char> ResultGrid::programsOfGroup(std::string_view group) {
  indexInstallations();
  return index_.programsOfGroup(group);
}

void ResultGrid::markDeleted(const std::vector<int>& programs) {
  RstFile* rst = source_ ? source_() : nullptr;
  if (rst == nullptr) return;
  MultiTable& h = rst->history();
  const int del = h.findColumn(col::kDelete);
  for (int p : programs) {
    // Row numbers outside the table are passed over, and the others are still marked.
    if (p < 0 || p >= rst->swList().rowCount()) continue;
    rst->swList().setCell(p, col::kDelete, "Y");
    // Without a delete column in the history only the program row is marked.
    if (del < 0) continue;
    for (int i : installationRows(p)) h.setCell(i, del, "Y");
  }
}

void ResultGrid::fill(bool keepIndex) {
  rows_.clear();
  RstFile* rst = source_ ? source_() : nullptr;
  // Comes before the test for no result, so that an index of an earlier result is not left behind
  // when there is none now.
  if (!keepIndex || !index_.isFor(rst)) index_.clear();
  if (rst == nullptr) return;
  const MultiTable& sw = rst->swList();
  rows_.reserve(static_cast<size_t>(sw.rowCount()));
  for (int r = 0; r < sw.rowCount(); ++r) {
    // Only an exact "N" is listed. The numbers keep their gaps: with the second of three programs
    // deleted the list shows 001 and 003.
    if (sw.cell(r, col::kDelete) != "N") continue;
    const long long install = AppUtil::toInt(sw.cell(r, col::kInstallCnt));
    const long long licensed = AppUtil::toInt(sw.cell(r, col::kRightCnt));
    const long long copies = install - licensed;
    // A hand-edited file can hold an install count of 0; its rate shows 0.
    const long long rate = install > 0 ? copies * 100 / install : 0;
    const std::string status = sw.cell(r, col::kStatus);
    // The texts are pushed in the order of the Column enum, since they are read back by those
    // positions.
    StringList row;
    row.reserve(kColumns);
    row.push_back(number3(r + 1));
    row.push_back(sw.cell(r, col::kCompany));
    row.push_back(sw.cell(r, col::kProduct));
    row.push_back(sw.cell(r, col::kVersion));
    row.push_back(sw.cell(r, col::kOriginalFile));
    row.push_back(sw.cell(r, col::kInstallCnt));
    row.push_back(sw.cell(r, col::kRightCnt));
    row.push_back(AppUtil::intToText(copies));
    row.push_back(AppUtil::intToText(rate));
    row.push_back(status);
    // Only status "1" has a remark; any other gets an empty text, which keeps the row at its full
    // width.
    row.push_back(status == "1" ? AppUtil::kindLabel(sw.cell(r, col::kGubun), sw.cell(r, col::kDbId),
                                                     sw.cell(r, col::kOriginalFile))
                                : std::string());
    rows_.push_back(std::move(row));
  }
}

const std::string& ResultGrid::text(int row, int column) const {
  // Static, because the function returns a reference and needs a text that outlives the call.
  static const std::string none;
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return none;
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Searches by the number and not by position, so it also finds a row after the list was sorted.
int ResultGrid::rowOfNumber(int number) const {
  for (int r = 0; r < rowCount(); ++r)
    if (AppUtil::toInt(text(r, kNumber)) == number) return r;
  return -1;
}

void ResultGrid::setEditableColumn(int column, bool numericOnly) {
  if (column < 0 || column >= kColumns) return;
  // Presence in the map makes a column editable, and the value says whether it takes digits only.
  // A second call for the same column replaces the value.
  editableColumns_[column] = numericOnly;
}

bool ResultGrid::isEditableColumn(int column) const { return editableColumns_.count(column) != 0; }

bool ResultGrid::isNumericOnly(int column) const {
  auto it = editableColumns_.find(column);
  return it != editableColumns_.end() && it->second;
}

int ResultGrid::nextEditableColumn(int column) const {
  // With columns 5 and 6 editable, 5 leads to 6 and 6 back to 5. With only 5 editable, 5 gives -1,
  // as the column itself is not offered.
  for (int c = column + 1; c < kColumns; ++c)
    if (isEditableColumn(c)) return c;
  if (column > 0)
    for (int c = 0; c < column; ++c)
      if (isEditableColumn(c)) return c;
  return -1;
}

bool ResultGrid::onHeaderClick(int column) {
  // Lets the sort work directly on rows_. Whole rows are swapped, so each number travels with its
  // texts.
  class Rows : public SortableList {
   public:
    explicit Rows(std::vector<StringList>& rows) : rows_(rows) {}
    int columnCount() const override { return kColumns; }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    std::string text(int row, int column) const override {
      return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    void swapRows(int a, int b) override {
      std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
    }

   private:
    std::vector<StringList>& rows_;
  } rows(rows_);
  return sortState_.onHeaderClick(column, rows);
}

void ResultGrid::showInstallInfo(int row) {
  const int program = AppUtil::toInt(text(row, kNumber)) - 1;
  if (owner_ != nullptr) owner_->showInstallations(program);
}

// All checks come before the first write, so a refused text leaves both the table and the list as
// they were.
bool ResultGrid::validateAndStore(int row, int column, std::string_view typed, std::string& message) {
  message.clear();
  if (row < 0 || column < 0 || row >= rowCount() || column >= kColumns) return true;
  const std::string_view value = trimmed(typed);
  if (value.empty()) {
    message = msg::text(msg::kEnterCount);
    return false;
  }
  StringList& cells = rows_[static_cast<size_t>(row)];
  // Compares texts, not numbers: "05" typed over "5" goes on through the checks and is stored as
  // "5".
  if (value == cells[static_cast<size_t>(column)]) return true;

  const int program = AppUtil::toInt(cells[kNumber]) - 1;
  RstFile* rst = source_ ? source_() : nullptr;
  if (rst == nullptr) return false;
  MultiTable& sw = rst->swList();
  if (sw.row(program) == nullptr) return false;

  if (column == kInstall) {
    const long long newCount = AppUtil::toInt(value);
    const long long licensed = AppUtil::toInt(cells[kLicensed]);
    const int maxCount = AppUtil::toInt(sw.cell(program, col::kMaxCnt));
    // The order of the checks decides the message. A typed 0 is told to be below the licensed
    // count when that is 3, and below one when it is 0.
    if (licensed > newCount) {
      message = msg::text(msg::kInstallBelowLicensed);
      return false;
    }
    if (newCount > maxCount) {
      message = msg::format(msg::kInstallAboveMax, AppUtil::intToText(maxCount));
      return false;
    }
    if (newCount < 1) {
      message = msg::text(msg::kInstallBelowOne);
      return false;
    }
    // The table and the list row are changed together, since the list is not refilled after an
    // edit.
    sw.setCell(program, col::kInstallCnt, AppUtil::intToText(newCount));
    cells[kInstall] = AppUtil::intToText(newCount);
    setCopiesAndRate(cells, newCount, licensed);
    // Status "0" makes whole PCs the units to set aside; otherwise each installation is its own
    // unit.
    if (remark_)
      remark_(program, maxCount, static_cast<int>(newCount), cells[kStatus] == "0");
    else
      remarkInstallations(program, maxCount, static_cast<int>(newCount), cells[kStatus] == "0");
    // The owner has to forget first, or showing the same program again would not refill its list.
    // Both calls follow the marking so that the new marks are there to be shown.
    if (owner_ != nullptr) owner_->forgetShownProgram();
    showInstallInfo(row);
    return true;
  }
  if (column == kLicensed) {
    const long long install = AppUtil::toInt(cells[kInstall]);
    const long long newCount = AppUtil::toInt(value);
    // A text that is not all digits (which the digits-only editor never
    // lets through) is refused like a count above the install count.
    if (newCount > install || install < 1 || newCount < 0) {
      message = msg::text(msg::kLicensedAboveInstall);
      return false;
    }
    // A licensed count changes only the copies and the rate; the marks of the installations stay
    // as they are.
    sw.setCell(program, col::kRightCnt, AppUtil::intToText(newCount));
    cells[kLicensed] = AppUtil::intToText(newCount);
    setCopiesAndRate(cells, install, newCount);
    return true;
  }
  return true;
}

// Swaps each position once with a random one and flags the first `count` units of the result. If 5
// units end up as 3, 0, 4, 1, 2 and count is 2, the flags are 1, 0, 0, 1, 0. With no units the
// loop is not entered, so there is no division by zero.
std::vector<char> ResultGrid::setAside(size_t units, long long count, const Random& random) {
  std::vector<size_t> order(units);
  for (size_t i = 0; i < units; ++i) order[i] = i;
  for (size_t i = 0; i < units; ++i) {
    const size_t j = static_cast<size_t>(random()) % units;
    std::swap(order[i], order[j]);
  }
  std::vector<char> aside(units, 0);
  // Stops at whichever ends first, so a count above the number of units flags them all and a
  // negative one flags none.
  for (size_t i = 0; i < units && count > 0; ++i, --count) aside[order[i]] = 1;
  return aside;
}

void ResultGrid::remarkInstallations(int program, int maxCount, int newCount, bool perPc) {
  RstFile* rst = source_ ? source_() : nullptr;
  if (rst == nullptr) return;
  MultiTable& h = rst->history();
  const int swId = h.findColumn(col::kSwId), userId = h.findColumn(col::kUserInfoId),
            del = h.findColumn(col::kDelete);
  // All three columns are needed, so nothing is marked when one is missing.
  if (swId < 0 || userId < 0 || del < 0) return;

  // The units to choose from: the program's installation rows one by one, or
  // grouped by PC in the order in which the PCs are first met (unitOf[n]:
  // the unit of installation n).
  const std::vector<int>& installs = installationRows(program);
  std::vector<int> unitOf;
  size_t unitCount = installs.size();
  if (perPc) {
    unitOf.resize(installs.size());
    // The keys are views into the history cells. The map ends with this block, before any cell is
    // written below.
    std::unordered_map<std::string_view, int> unitOfPc;
    for (size_t n = 0; n < installs.size(); ++n) {
      // The size is read before the insertion and so is the next free unit number; a PC already
      // met keeps its own. PCs A, B, A give units 0, 1, 0.
      auto [it, added] =
          unitOfPc.try_emplace(h.cellView(installs[n], userId), static_cast<int>(unitOfPc.size()));
      unitOf[n] = it->second;
    }
    unitCount = unitOfPc.size();
  }
  // Widened before subtracting so that the difference cannot overflow. A maximum of 10 and a new
  // count of 7 set aside three units; equal counts set aside none.
  const std::vector<char> aside = setAside(unitCount, static_cast<long long>(maxCount) - newCount, random_);
  // The rows are marked in their own order (the history of a large result
  // is far bigger than the caches: rows visited in order are read ahead).
  const std::string yes = "Y", no = "N";
  // Every installation gets a mark, "N" as well as "Y", so the choice of an earlier edit does not
  // linger.
  for (size_t n = 0; n < installs.size(); ++n)
    h.setCell(installs[n], del, aside[perPc ? static_cast<size_t>(unitOf[n]) : n] != 0 ? yes : no);
  // The groups the program is installed in follow its marks.
  index_.refreshProgram(*rst, program);
}
