// The cells of one spreadsheet export (audit, totals or result file), written
// as tab-separated text or as an .xlsx workbook from the same rows, so that
// both forms have the same columns. Cells are cp949 texts; a cell marked as a
// number is a count that a workbook stores as a number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Sheet {
  struct Cell {
    std::string text;
    bool number = false;
  };
  using Row = std::vector<Cell>;

  std::string name;  // the workbook's sheet name (ASCII)
  std::vector<Row> rows;

  // Appends a row of text cells.
  Row& addRow(std::initializer_list<std::string_view> texts);
  // Appends one cell to the last row (a row is started when there is none).
  void addCell(std::string_view text, bool number = false);

  // The tab-separated text (CR LF after every row). A cell that a spreadsheet
  // would take for a formula gets a leading single quote (SpreadsheetText.h).
  std::string tabText() const;
};
