/*
 * Collects a sheet's rows in memory and joins them into tab-separated text, leaving the quoting to
 * spreadsheet::appendCell.
 */
#include "core/Sheet.h"

#include "core/SpreadsheetText.h"

Sheet::Row& Sheet::addRow(std::initializer_list<std::string_view> texts) {
  Row& row = rows.emplace_back();
  row.reserve(texts.size());
  for (std::string_view t : texts) row.push_back(Cell{std::string(t), false});
  // The reference holds only until rows next grows, as that can move every row.
  return row;
}

void Sheet::addCell(std::string_view text, bool number) {
  if (rows.empty()) rows.emplace_back();
  rows.back().push_back(Cell{std::string(text), number});
}

std::string Sheet::tabText() const {
  std::string out;
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      spreadsheet::appendCell(out, row[c].text);
    }
    out += "\r\n";
  }
  return out;
}
