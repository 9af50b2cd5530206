/*
 * Judges a cell by its first byte and, after a sign, by whether the rest is a plain number, then
 * appends it with or without the quote.
 */
#include "core/SpreadsheetText.h"

namespace spreadsheet {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits, and at most one "." between digits.
bool isPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  // A digit must come before the point, so "-.5" ends here and gets quoted.
  if (i == start) return false;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == fraction) return false;
  }
  // "-3+4" stops at i = 2 of 4, so it is no number.
  return i == text.size();
}

}  // namespace

bool needsQuote(std::string_view cell) {
  if (cell.empty()) return false;
  switch (cell[0]) {
    case '\t':
    case '\r':
      return true;
    case '=':
    case '+':
    case '@':
    case '-':
      return cell.size() > 1 && !isPlainNumber(cell);
    default:
      return false;
  }
}

void appendCell(std::string& out, std::string_view cell) {
  if (needsQuote(cell)) out += '\'';
  out += cell;
}

}  // namespace spreadsheet
