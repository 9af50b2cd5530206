#include "core/DataTable.h"

#include <string>

#include "core/AppUtil.h"
#include "core/Logger.h"

int DataTable::findIn(const StringList& header, std::string_view columnName) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == columnName) return static_cast<int>(i);
  return -1;
}

std::string DataTable::cell(int rowIndex, std::string_view columnName) const {
  int c = findColumn(columnName);
  if (c < 0) return "ERROR : Out Of Bounds Index";
  const StringList* r = row(rowIndex);
  // A one-row table that never got its row answers like a missing row.
  if (r == nullptr || static_cast<size_t>(c) >= r->size()) return "ERROR : NULL";
  return (*r)[static_cast<size_t>(c)];
}

std::string DataTable::rowText(int rowIndex) const {
  const StringList* r = row(rowIndex);
  if (r == nullptr) return "";
  std::string text;
  size_t size = 0;
  for (const auto& c : *r) size += c.size() + 1;
  text.reserve(size);
  for (size_t i = 0; i < r->size(); ++i) {
    if (i > 0) text += '\t';
    text += (*r)[i];
  }
  return text;
}

bool DataTable::setCell(int rowIndex, std::string_view columnName, std::string value) {
  int c = findColumn(columnName);
  StringList* r = row(rowIndex);
  if (c < 0 || r == nullptr || static_cast<size_t>(c) >= r->size()) return false;
  (*r)[static_cast<size_t>(c)] = std::move(value);
  return true;
}

MultiTable::MultiTable(std::string name, std::string_view columns) {
  setName(std::move(name));
  setColumns(columns, "\t");
}

void MultiTable::clear() {
  rows_.clear();
  header_.clear();
}

void MultiTable::setColumns(std::string_view text, std::string_view separator) {
  AppUtil::split(text, separator, header_);
}

int MultiTable::addRow(const StringList& cells) {
  if (cells.size() != header_.size()) {
    Logger::instance().write("MULTI TABLE ADD FALSE : SrcArr Size Error");
    return -1;
  }
  rows_.push_back(cells);
  return static_cast<int>(rows_.size()) - 1;
}

int MultiTable::addRowText(std::string_view line, std::string_view separator) {
  StringList& cells = rows_.emplace_back();
  cells.reserve(header_.size());
  AppUtil::split(line, separator, cells);
  if (cells.size() != header_.size()) {
    rows_.pop_back();
    Logger::instance().write("MULTI TABLE ADD FALSE : " + std::string(line));
    return -1;
  }
  return static_cast<int>(rows_.size()) - 1;
}

bool MultiTable::removeRow(int index) {
  if (index < 0 || index >= rowCount()) return false;
  rows_.erase(rows_.begin() + index);
  return true;
}

StringList* MultiTable::row(int index) {
  if (index < 0 || index >= rowCount()) return nullptr;
  return &rows_[static_cast<size_t>(index)];
}

const StringList* MultiTable::row(int index) const {
  if (index < 0 || index >= rowCount()) return nullptr;
  return &rows_[static_cast<size_t>(index)];
}

bool MultiTable::swapRows(int a, int b) {
  if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount() || a == b) return false;
  rows_[static_cast<size_t>(a)].swap(rows_[static_cast<size_t>(b)]);
  return true;
}

SingleRowTable::SingleRowTable(std::string name, std::string_view columns) {
  setName(std::move(name));
  setColumns(columns, "\t");
}

void SingleRowTable::clear() {
  values_.clear();
  header_.clear();
}

void SingleRowTable::setColumns(std::string_view text, std::string_view separator) {
  AppUtil::split(text, separator, header_);
}

void SingleRowTable::fit() {
  if (values_.size() > header_.size()) values_.resize(header_.size());
  while (values_.size() < header_.size()) values_.emplace_back("-");
}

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

StringList* SingleRowTable::row(int) { return &values_; }
const StringList* SingleRowTable::row(int) const { return &values_; }
