/*
 * Checks which cells get a leading apostrophe so that a spreadsheet does not run them as formulas.
 */
#include <gtest/gtest.h>

#include "core/SpreadsheetText.h"

namespace {

// A plain signed number such as "-3" passes as it is, but "-1e5" and "-1." do not count as plain
// and are quoted.
TEST(SpreadsheetText, FormulaLikeCellsAreQuotedEmptyMarkersAndNumbersAreNot) {
  struct Case {
    const char* cell;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",A1)", "'=HYPERLINK(\"http://x\",A1)"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"-2+3+cmd", "'-2+3+cmd"},
      {"-1e5", "'-1e5"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"-", "-"},
      {"=", "="},
      {"", ""},
      {"12", "12"},
      {"-3", "-3"},
      {"+1.5", "+1.5"},
      {"-1.", "'-1."},
      {"Microsoft", "Microsoft"},
      {"a=b", "a=b"},
      {"C:\\Program Files", "C:\\Program Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // The text already there must survive the append.
    std::string out = "x\t";
    spreadsheet::appendCell(out, c.cell);
    EXPECT_EQ(out, std::string("x\t") + c.written);
  }
}

}  // namespace
