// Named tables of text cells: one per section of a data file. Cells are read
// by row index and column name; a missing column or row never fails but
// answers an error text.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringList.h"

class DataTable {
 public:
  virtual ~DataTable() = default;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int sectionStart() const { return sectionStart_; }
  void setSectionStart(int n) { sectionStart_ = n; }
  int sectionEnd() const { return sectionEnd_; }
  void setSectionEnd(int n) { sectionEnd_ = n; }

  virtual void clear() = 0;
  // The header becomes the pieces of `text` cut at `separator`.
  virtual void setColumns(std::string_view text, std::string_view separator) = 0;
  virtual int rowCount() const = 0;
  // Index of the first header entry equal to `columnName`, or -1.
  virtual int findColumn(std::string_view columnName) const = 0;
  // Index of the new row, or -1 when the width is wrong (logged).
  virtual int addRow(const StringList& cells) = 0;
  virtual int addRowText(std::string_view line, std::string_view separator) = 0;
  virtual bool removeRow(int index) = 0;
  // The row itself (callers may change its cells), or nullptr.
  virtual StringList* row(int index) = 0;
  virtual const StringList* row(int index) const = 0;

  virtual const StringList& header() const = 0;

  // The cell's text; "ERROR : Out Of Bounds Index" for a column the header
  // lacks, "ERROR : NULL" for a row that does not exist.
  std::string cell(int rowIndex, std::string_view columnName) const;
  // The row's cells joined by tabs; "" when there is no such row.
  std::string rowText(int rowIndex) const;
  // Sets one cell in place; false when the row or column does not exist.
  bool setCell(int rowIndex, std::string_view columnName, std::string value);

 protected:
  static int findIn(const StringList& header, std::string_view columnName);

 private:
  std::string name_;
  int sectionStart_ = -1;
  int sectionEnd_ = -1;
};

class MultiTable : public DataTable {
 public:
  MultiTable() = default;
  MultiTable(std::string name, std::string_view columns);

  void clear() override;
  void setColumns(std::string_view text, std::string_view separator) override;
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  int findColumn(std::string_view columnName) const override { return findIn(header_, columnName); }
  int addRow(const StringList& cells) override;
  int addRowText(std::string_view line, std::string_view separator) override;
  bool removeRow(int index) override;
  StringList* row(int index) override;
  const StringList* row(int index) const override;
  const StringList& header() const override { return header_; }

  bool swapRows(int a, int b);

 private:
  StringList header_;
  // A deque keeps every row in place while rows are appended, so a row's
  // address stays valid until the row is removed; exchanges and removals move
  // the rows' cell lists, not their texts.
  std::deque<StringList> rows_;
};

class SingleRowTable : public DataTable {
 public:
  SingleRowTable() = default;
  SingleRowTable(std::string name, std::string_view columns);

  void clear() override;
  void setColumns(std::string_view text, std::string_view separator) override;
  int rowCount() const override { return values_.empty() ? 0 : 1; }
  int findColumn(std::string_view columnName) const override { return findIn(header_, columnName); }
  int addRow(const StringList& cells) override;
  int addRowText(std::string_view line, std::string_view separator) override;
  bool removeRow(int index) override;
  StringList* row(int index) override;
  const StringList* row(int index) const override;
  const StringList& header() const override { return header_; }

 private:
  void fit();
  StringList header_;
  StringList values_;
};
