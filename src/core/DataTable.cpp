/*
 * Cell access by row index and column for tables of text, and the table that holds a single row. A
 * column name is turned into a position by findColumn(); reads then end in findCell() and writes
 * in replaceCell(). Both are virtual, so a table that stores its rows differently can override
 * them, while the versions here go through row(). The one-row table fits its values to the header
 * on each add, so its columns must be set first.
 */
#include "core/DataTable.h"

#include <string>

#include "core/AppUtil.h"

int DataTable::findIn(const StringList& header, std::string_view columnName) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == columnName) return static_cast<int>(i);
  return -1;
}

namespace {

constexpr std::string_view kNoColumn = "ERROR : Out Of Bounds Index";
constexpr std::string_view kNoRow = "ERROR : NULL";

}  // namespace

bool DataTable::findCell(int rowIndex, int column, std::string_view& out) const {
  const StringList* r = row(rowIndex);
  // A one-row table that never got its row answers like a missing row.
  if (r == nullptr || column < 0 || static_cast<size_t>(column) >= r->size()) return false;
  out = (*r)[static_cast<size_t>(column)];
  return true;
}

std::string DataTable::cell(int rowIndex, std::string_view columnName) const {
  return std::string(cellView(rowIndex, findColumn(columnName)));
}

std::string_view DataTable::cellView(int rowIndex, int column) const {
  // Tested before the row, so an unknown column answers kNoColumn even when the row is missing
  // too; a row shorter than the header answers kNoRow.
  if (column < 0) return kNoColumn;
  std::string_view v;
  if (!findCell(rowIndex, column, v)) return kNoRow;
  return v;
}

void DataTable::appendRowText(int rowIndex, std::string& out) const {
  const StringList* r = row(rowIndex);
  if (r == nullptr) return;
  for (size_t i = 0; i < r->size(); ++i) {
    if (i > 0) out += '\t';
    out += (*r)[i];
  }
}

std::string DataTable::rowText(int rowIndex) const {
  std::string text;
  appendRowText(rowIndex, text);
  return text;
}

bool DataTable::replaceCell(int rowIndex, int column, std::string value) {
  StringList* r = row(rowIndex);
  if (column < 0 || r == nullptr || static_cast<size_t>(column) >= r->size()) return false;
  (*r)[static_cast<size_t>(column)] = std::move(value);
  return true;
}

bool DataTable::setCell(int rowIndex, std::string_view columnName, std::string value) {
  // An unknown name arrives as -1, which replaceCell() refuses.
  return replaceCell(rowIndex, findColumn(columnName), std::move(value));
}

bool DataTable::setCell(int rowIndex, int column, std::string value) {
  return replaceCell(rowIndex, column, std::move(value));
}

SingleRowTable::SingleRowTable(std::string name, std::string_view columns) {
  setName(std::move(name));
  setColumns(columns, "\t");
}

// Drops the header as well: without a new setColumns(), fit() would cut the next row to nothing.
void SingleRowTable::clear() {
  values_.clear();
  header_.clear();
}

void SingleRowTable::setColumns(std::string_view text, std::string_view separator) {
  AppUtil::split(text, separator, header_);
}

// With three columns, the cells a, b become a, b, "-", and a, b, c, d lose d.
void SingleRowTable::fit() {
  if (values_.size() > header_.size()) values_.resize(header_.size());
  while (values_.size() < header_.size()) values_.emplace_back("-");
}

// Replaces the row held before, hence the index 0; a wrong width is fitted, not refused.
int SingleRowTable::addRow(const StringList& cells) {
  values_ = cells;
  fit();
  return 0;
}

int SingleRowTable::addRowText(std::string_view line, std::string_view separator) {
  AppUtil::split(line, separator, values_);
  fit();
  return 0;
}

bool SingleRowTable::removeRow(int index) {
  if (index < 0 || index >= static_cast<int>(values_.size())) return false;
  values_.erase(values_.begin() + index);
  return true;
}

// The index is ignored and the result is never nullptr; before the first add the list is empty.
StringList* SingleRowTable::row(int) { return &values_; }
const StringList* SingleRowTable::row(int) const { return &values_; }
