#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/DataTable.h"
#include "core/Logger.h"
#include "core/RowPlacement.h"
#include "core/WholeLines.h"

namespace {

TEST(MultiTable, RowsOfTheRightWidthOnly) {
  LogCapture log;
  MultiTable t("#T", "A\tB\tC");
  EXPECT_EQ(t.addRowText("a\t\tc", "\t"), 0);
  EXPECT_EQ(*t.row(0), (StringList{"a", "-", "c"}));
  EXPECT_EQ(t.addRowText("a\tb\t", "\t"), -1);  // the trailing empty piece is dropped
  EXPECT_EQ(t.addRow({"x", "y"}), -1);
  EXPECT_EQ(t.addRow({"x", "y", "z"}), 1);
  EXPECT_EQ(t.rowCount(), 2);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : a\tb\t",
                                                   "MULTI TABLE ADD FALSE : SrcArr Size Error"}));
}

TEST(MultiTable, CellAnswersErrorTexts) {
  MultiTable t("#T", "A\tB\tC");
  for (int i = 0; i < 3; ++i) t.addRow({"1", "2", "3"});
  EXPECT_EQ(t.cell(0, "B"), "2");
  EXPECT_EQ(t.cell(0, "Z"), "ERROR : Out Of Bounds Index");
  EXPECT_EQ(t.cell(99, "Z"), "ERROR : Out Of Bounds Index");  // the column is looked up first
  EXPECT_EQ(t.cell(5, "A"), "ERROR : NULL");
  EXPECT_EQ(t.cell(-1, "A"), "ERROR : NULL");
  EXPECT_EQ(t.findColumn("a"), -1);  // letter case counts
}

TEST(MultiTable, SwapRemoveAndRowText) {
  MultiTable t("#T", "A\tB");
  t.addRow({"x", "y"});
  t.addRow({"p", "q"});
  t.addRow({"m", "n"});
  EXPECT_FALSE(t.swapRows(0, 0));
  EXPECT_FALSE(t.swapRows(0, 7));
  EXPECT_TRUE(t.swapRows(0, 2));
  EXPECT_EQ(t.rowText(0), "m\tn");
  EXPECT_EQ(t.rowText(2), "x\ty");
  EXPECT_EQ(t.rowText(3), "");
  EXPECT_FALSE(t.removeRow(3));
  EXPECT_TRUE(t.removeRow(0));
  EXPECT_EQ(t.rowText(0), "p\tq");
  t.row(0)->at(1) = "changed";  // rows are changed in place
  EXPECT_EQ(t.cell(0, "B"), "changed");
}

// Rows held compactly (never asked for by pointer) answer exactly as rows
// held as cell lists: the same "-" cells, the same refusals and log lines,
// the same cells after changes of every kind.
TEST(MultiTable, CompactRowsFollowTheSameRules) {
  struct Case {
    const char* label;
    const char* line;
    int added;
  };
  const Case cases[] = {
      {"plain", "a\tb\tc", 0},
      {"empty middle piece", "a\t\tc", 0},
      {"empty first piece", "\tb\tc", 0},
      {"trailing tab dropped", "a\tb\tc\t", 0},
      {"one cell short after the trailing tab", "a\tb\t", -1},
      {"too many cells", "a\tb\tc\td", -1},
      {"empty line", "", -1},
      {"a CR inside a cell", "a\rx\tb\tc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MultiTable compact("#T", "A\tB\tC"), lists("#T", "A\tB\tC");
    lists.addRow({"0", "0", "0"});
    lists.row(0);  // from now on held as cell lists
    compact.addRow({"0", "0", "0"});
    LogCapture compactLog;
    EXPECT_EQ(compact.addRowText(c.line, "\t") < 0 ? -1 : 0, c.added);
    const std::vector<std::string> compactLines = compactLog.lines();
    compactLog.clear();
    lists.addRowText(c.line, "\t");
    EXPECT_EQ(compactLines, compactLog.lines());
    ASSERT_EQ(compact.rowCount(), lists.rowCount());
    for (int r = 0; r < compact.rowCount(); ++r) {
      EXPECT_EQ(compact.rowText(r), lists.rowText(r));
      for (const char* column : {"A", "B", "C", "Z"})
        EXPECT_EQ(compact.cell(r, column), lists.cell(r, column));
    }
  }

  // Changes: a cell of the same length, a longer one, an empty one (which
  // the file writers would never write) and rows exchanged and removed.
  MultiTable t("#T", "A\tB\tC");
  t.addRowText("a\t\tc", "\t");
  t.addRowText("x\ty\tz", "\t");
  EXPECT_EQ(t.cell(0, "B"), "-");
  EXPECT_TRUE(t.setCell(0, "B", "b"));
  EXPECT_TRUE(t.setCell(1, "C", "longer"));
  EXPECT_FALSE(t.setCell(2, "C", "none"));
  EXPECT_FALSE(t.setCell(0, "Z", "none"));
  EXPECT_EQ(t.rowText(0), "a\tb\tc");
  EXPECT_EQ(t.rowText(1), "x\ty\tlonger");
  EXPECT_TRUE(t.swapRows(0, 1));
  EXPECT_EQ(t.rowText(0), "x\ty\tlonger");
  EXPECT_TRUE(t.setCell(0, "A", ""));
  EXPECT_EQ(t.rowText(0), "\ty\tlonger");
  EXPECT_TRUE(t.removeRow(0));
  EXPECT_EQ(t.rowText(0), "a\tb\tc");
  EXPECT_EQ(t.rowCount(), 1);
}

// A copy shares the rows' bytes: a change in one table leaves the other's
// rows as they were, also a change of a cell of the same length, which is
// otherwise made where the cell stands.
TEST(MultiTable, CopiesAndSharedRowsKeepTheirCells) {
  MultiTable t("#T", "N\tA\tB");
  t.addRowText("7\tleft\tright", "\t");
  MultiTable copy(t);
  EXPECT_TRUE(t.setCell(0, "A", "LEFT"));
  EXPECT_EQ(copy.rowText(0), "7\tleft\tright");
  EXPECT_EQ(t.rowText(0), "7\tLEFT\tright");

  MultiTable source("#S", "X\tY\tA\tB");
  source.addRowText("1\t2\tleft\tright", "\t");
  std::vector<std::string_view> cells;
  source.rowCells(0, cells);
  const std::string_view lastTwo(cells[2].data(), cells[3].data() + cells[3].size() - cells[2].data());
  MultiTable shared("#R", "N\tA\tB\tD");
  RowPlacement placement(shared, 1, source, 2, 'N');
  ASSERT_TRUE(placement.set(0, 12, lastTwo));
  EXPECT_EQ(shared.rowText(0), "12\tleft\tright\tN");
  EXPECT_TRUE(source.setCell(0, "A", "LEFT"));
  EXPECT_TRUE(shared.setCell(0, "D", "Y"));
  EXPECT_TRUE(shared.setCell(0, "N", "013"));  // kept as the text it is
  EXPECT_EQ(shared.rowText(0), "013\tleft\tright\tY");
  EXPECT_EQ(source.rowText(0), "1\t2\tLEFT\tright");
}

// Rows placed out of order over the source's bytes read as the rows of
// their text; cells that are no view of the source's rows, a number out of
// range and a table of another width are refused and set from their text,
// which refuses (and logs) a wrong width as any row of it.
TEST(MultiTable, RowsPlacedOverTheSourceAreTheRowsOfTheirText) {
  MultiTable source("#S", "X\tY\tA\tB");
  source.addRowText("1\t2\tleft\tright", "\t");
  std::vector<std::string_view> cells;
  source.rowCells(0, cells);
  const std::string_view lastTwo(cells[2].data(), cells[3].data() + cells[3].size() - cells[2].data());
  MultiTable over("#R", "N\tA\tB\tD");
  over.addRowText("0\tfirst\trow\tN", "\t");
  RowPlacement placement(over, 4, source, 2, 'N');
  ASSERT_EQ(placement.first(), 1);
  EXPECT_EQ(over.rowCount(), 5);
  // Set in any order, as threads do.
  EXPECT_TRUE(placement.set(3, 4, lastTwo));
  EXPECT_TRUE(placement.set(1, 12, lastTwo));
  const std::string copy(lastTwo);
  EXPECT_FALSE(placement.set(2, 3, copy));
  EXPECT_FALSE(placement.set(2, 1 << 22, lastTwo));
  EXPECT_FALSE(placement.set(5, 3, lastTwo));  // no such row
  EXPECT_TRUE(placement.setText(2, "3\t" + copy + "\tN"));
  LogCapture log;
  EXPECT_FALSE(placement.setText(4, std::string(cells[3]) + "\tN"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : right\tN"}));
  EXPECT_TRUE(over.removeRow(4));
  EXPECT_EQ(over.rowCount(), 4);
  const std::vector<std::string> want = {"0\tfirst\trow\tN", "12\tleft\tright\tN", "3\tleft\tright\tN",
                                         "4\tleft\tright\tN"};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(over.rowText(r), want[static_cast<size_t>(r)]);
  int lead = -1;
  std::string_view text;
  char trail = 0;
  ASSERT_TRUE(over.rowParts(1, lead, text, trail));
  EXPECT_EQ(lead, 12);
  EXPECT_EQ(text.data(), lastTwo.data());  // the source's bytes
  EXPECT_EQ(trail, 'N');
  // The source changes none of the shared bytes in place afterwards.
  EXPECT_TRUE(source.setCell(0, "A", "LEFT"));
  EXPECT_EQ(over.cell(1, "A"), "left");
  // A table of another width takes no row over the source.
  MultiTable narrow("#R", "N\tA\tD");
  RowPlacement none(narrow, 1, source, 2, 'N');
  EXPECT_FALSE(none.set(0, 1, lastTwo));
}

TEST(MultiTable, RowBytesAreThoseOfRowsHeldAsOneText) {
  auto file = std::make_shared<std::string>("a\tb\tc");
  MultiTable t("#T", "X\tY\tZ");
  ASSERT_EQ(t.addBufferLine(file, *file), 0);
  ASSERT_EQ(t.addRowText("d\t\tf", "\t"), 1);
  EXPECT_EQ(t.rowBytes(0), "a\tb\tc");
  EXPECT_EQ(t.rowBytes(0).data(), file->data());
  EXPECT_EQ(t.rowBytes(1), "d\t-\tf");  // as the table holds it
  EXPECT_EQ(t.rowBytes(2), "");
  MultiTable withCells("#R", "N\tY\tZ\tD");
  RowPlacement placement(withCells, 1, t, 2, 'N');
  ASSERT_TRUE(placement.set(0, 3, t.rowBytes(0).substr(2)));
  EXPECT_EQ(withCells.rowText(0), "3\tb\tc\tN");
  EXPECT_EQ(withCells.rowBytes(0), "");  // a number and a trailing cell beside the text
  ASSERT_NE(t.row(0), nullptr);
  EXPECT_EQ(t.rowBytes(0), "");  // cell lists now
}

// A shorter cell is written where the row's own bytes stand, the rest of the
// row moving up; the neighbouring rows, a copy's rows and a file's bytes keep
// theirs.
TEST(MultiTable, ShorterCellsInPlaceLeaveOtherRowsAlone) {
  const struct {
    const char* column;
    const char* value;
    const char* row;
  } cases[] = {{"A", "1", "1\t222\t333"},
               {"B", "2", "111\t2\t333"},
               {"C", "3", "111\t222\t3"},
               {"B", "22", "111\t22\t333"},
               {"B", "4444", "111\t4444\t333"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.value);
    MultiTable t("#T", "A\tB\tC");
    t.addRowText("111\t222\t333", "\t");
    t.addRowText("next\trow\there", "\t");
    EXPECT_TRUE(t.setCell(0, c.column, c.value));
    EXPECT_EQ(t.rowText(0), c.row);
    EXPECT_EQ(t.cell(0, "C"), std::string_view(c.row).substr(std::string_view(c.row).rfind('\t') + 1));
    EXPECT_EQ(t.rowText(1), "next\trow\there");
    EXPECT_TRUE(t.setCell(0, "A", "x"));
    EXPECT_EQ(t.rowText(1), "next\trow\there");
  }
  MultiTable t("#T", "A\tB\tC");
  t.addRowText("111\t222\t333", "\t");
  MultiTable copy(t);
  EXPECT_TRUE(t.setCell(0, "B", "2"));
  EXPECT_EQ(t.rowText(0), "111\t2\t333");
  EXPECT_EQ(copy.rowText(0), "111\t222\t333");
  auto file = std::make_shared<std::string>("111\t222\t333");
  MultiTable read("#T", "A\tB\tC");
  ASSERT_EQ(read.addBufferLine(file, *file), 0);
  EXPECT_TRUE(read.setCell(0, "B", "2"));
  EXPECT_EQ(read.rowText(0), "111\t2\t333");
  EXPECT_EQ(*file, "111\t222\t333");
}

// Rows written again in order, some growing, over more than one chunk: every
// row reads back as made; rows not in the table's own bytes are left alone.
TEST(MultiTable, RewrittenRowsReadBackAsMade) {
  MultiTable t("#T", "A\tB");
  const int rows = 5000;  // some chunks' worth
  for (int r = 0; r < rows; ++r) t.addCells({std::to_string(r), "x"});
  auto edit = [](std::string_view text, std::string& out) {
    out.append(text);
    if (text[0] == '7') out.append("grown");  // the first cell gets longer
  };
  ASSERT_TRUE(t.rewriteRows(edit));
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r);
    ASSERT_EQ(t.rowText(r), n + "\tx" + (n[0] == '7' ? "grown" : "")) << r;
  }
  EXPECT_TRUE(t.incrementLastCell(t.addCells({"c", "8"})));  // its bytes are its own again
  MultiTable copy(t);                                        // shares the bytes from now on
  EXPECT_FALSE(t.rewriteRows(edit));
  EXPECT_FALSE(copy.rewriteRows(edit));
  EXPECT_EQ(copy.rowText(7), "7\txgrown");
  auto file = std::make_shared<std::string>("a\tb");
  MultiTable read("#T", "A\tB");
  ASSERT_EQ(read.addBufferLine(file, *file), 0);
  EXPECT_FALSE(read.rewriteRows(edit));
  EXPECT_EQ(read.rowText(0), "a\tb");
}

// Rows added as cells follow the rules of rows added as text.
TEST(MultiTable, RowsOfCellsFollowTheRulesOfRowText) {
  LogCapture log;
  MultiTable t("#T", "A\tB\tC");
  EXPECT_EQ(t.addCells({"a", "", "c"}), 0);
  EXPECT_EQ(t.rowText(0), "a\t-\tc");
  EXPECT_EQ(t.addCells({"a", "b"}), -1);
  EXPECT_EQ(t.addCells({"a", "b", ""}), -1);  // the trailing empty piece is dropped
  EXPECT_EQ(t.addCells({"x", "y", "z"}), 1);
  EXPECT_EQ(t.rowText(1), "x\ty\tz");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"MULTI TABLE ADD FALSE : a\tb", "MULTI TABLE ADD FALSE : a\tb\t"}));
  t.row(0);  // cell lists from now on
  EXPECT_EQ(t.addCells({"p", "q", "r"}), 2);
  EXPECT_EQ(t.cell(2, "B"), "q");
}

TEST(MultiTable, CountersGoUpInPlaceOnlyWhereTheRowsBytesAllowIt) {
  const struct {
    const char* count;
    const char* after;  // nullptr: left to the caller
  } cases[] = {{"0", "1"},     {"5", "6"},      {"19", "20"},    {"123456789", "123456790"},
               {"9", nullptr}, {"99", nullptr}, {"09", nullptr}, {"1234567890", nullptr},
               {"-", nullptr}, {"1a", nullptr}, {"-1", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    MultiTable t("#T", "A\tCOUNT");
    ASSERT_EQ(t.addRowText(std::string("x\t") + c.count, "\t"), 0);
    EXPECT_EQ(t.incrementLastCell(0), c.after != nullptr);
    EXPECT_EQ(t.cell(0, "COUNT"), c.after != nullptr ? c.after : c.count);
  }
  // Bytes that another table shares, or that are the file's, stay as they are.
  MultiTable t("#T", "A\tCOUNT");
  t.addRowText("x\t4", "\t");
  MultiTable copy(t);
  EXPECT_FALSE(t.incrementLastCell(0));
  EXPECT_EQ(copy.cell(0, "COUNT"), "4");
  auto file = std::make_shared<std::string>("y\t7");
  MultiTable read("#T", "A\tCOUNT");
  ASSERT_EQ(read.addBufferLine(file, *file), 0);
  EXPECT_FALSE(read.incrementLastCell(0));
  EXPECT_EQ(*file, "y\t7");
  EXPECT_FALSE(read.incrementLastCell(1));  // no such row
}

// The lines of a large section are kept whole only when every one of them is
// a row as it stands; the rows read back as if added one by one, also after
// they are cut into rows by a change, and lines of any other kind are
// refused as a whole so that the loader adds them one by one.
TEST(MultiTable, LinesKeptWholeReadAsTheRowsAddedOneByOne) {
  const std::string wide(70, 'w');  // lines across the 64-byte steps of the scan
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // each with its line end
    bool kept;
  };
  const std::vector<Case> cases = {
      {"LF and CR LF ends",
       {"a\tb\tc\n", "dd\tee\tff\r\n", wide + "\t" + wide + "\tx\r\n", "1\t2\t3\n"},
       true},
      {"a CR right at a 64-byte step", {std::string(59, 'p') + "\tq\tr\r\n", "s\tt\tu\n"}, true},
      {"an empty last cell across a 64-byte step", {std::string(61, 'p') + "\tq\t\n", "s\tt\tu\n"}, false},
      {"a tab after a 64-byte step's LF", {std::string(59, 'p') + "\tq\tr\n", "\tt\tu\n"}, false},
      {"an empty cell", {"a\tb\tc\n", "a\t\tc\n"}, false},
      {"an empty first cell", {"a\tb\tc\n", "\tb\tc\n"}, false},
      {"an empty last cell", {"a\tb\tc\n", "a\tb\t\r\n"}, false},
      {"too few cells", {"a\tb\tc\n", "a\tb\n"}, false},
      {"too many cells", {wide + "\tb\tc\td\n"}, false},
      {"an empty line", {"a\tb\tc\n", "\r\n", "a\tb\tc\n"}, false},
      {"a CR inside a line", {"a\tb\r\tc\n"}, false},
      {"two CRs at the end", {"a\tb\tc\r\r\n"}, false},
      {"a last line without LF", {"a\tb\tc\n", "a\tb\tc"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto buffer = std::make_shared<std::string>("#START\n");
    for (const std::string& l : c.lines) *buffer += l;
    const std::string_view lines = std::string_view(*buffer).substr(7);
    MultiTable whole("#T", "A\tB\tC");
    ASSERT_EQ(WholeLines::keep(whole, buffer, lines), c.kept);
    if (!c.kept) {
      EXPECT_EQ(whole.rowCount(), 0);
      continue;
    }
    MultiTable single("#T", "A\tB\tC");
    for (const std::string& l : c.lines) {
      std::string_view line = std::string_view(*buffer).substr(buffer->find(l), l.size() - 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ASSERT_GE(single.addBufferLine(buffer, line), 0);
    }
    ASSERT_EQ(whole.rowCount(), single.rowCount());
    std::vector<std::string> seen;
    WholeLines::forEachRowBytes(whole, [&](int row, std::string_view bytes, char trail) {
      EXPECT_EQ(bytes, single.rowBytes(row));
      EXPECT_EQ(trail, 0);
      seen.emplace_back(bytes);
    });
    EXPECT_EQ(seen.size(), c.lines.size());
    EXPECT_EQ(whole.rowCount(), single.rowCount());  // still not cut into rows
    for (int r = 0; r < single.rowCount(); ++r) {
      EXPECT_EQ(whole.rowText(r), single.rowText(r));
      EXPECT_EQ(whole.cell(r, "C"), single.cell(r, "C"));
    }
    // A change cuts them into rows: the rows stay, the new one follows.
    EXPECT_EQ(whole.addRowText("n\to\tp", "\t"), single.rowCount());
    EXPECT_TRUE(whole.setCell(0, "B", "changed"));
    EXPECT_EQ(whole.cell(0, "B"), "changed");
    EXPECT_EQ(whole.rowText(single.rowCount() - 1), single.rowText(single.rowCount() - 1));
    EXPECT_EQ(whole.rowText(single.rowCount()), "n\to\tp");
    // Only an empty table keeps lines whole.
    EXPECT_FALSE(WholeLines::keep(whole, buffer, lines));
  }
}

// A section large enough to be looked through on several threads: every
// line is counted once, and a line of another kind anywhere (also where one
// thread's part ends and the next one's begins) refuses the whole.
TEST(MultiTable, ALargeSectionIsLookedThroughWhole) {
  const std::string line = "abc\tdef\tghi\r\n";
  const size_t lines = (size_t{40} << 20) / line.size();
  for (size_t bad : {size_t{0}, lines / 2, lines / 8, lines - 1, SIZE_MAX}) {
    SCOPED_TRACE(bad);
    auto buffer = std::make_shared<std::string>();
    buffer->reserve(lines * line.size());
    for (size_t i = 0; i < lines; ++i) *buffer += i == bad ? std::string("abc\t\tghi\r\n") : line;
    MultiTable table("#T", "A\tB\tC");
    ASSERT_EQ(WholeLines::keep(table, buffer, *buffer), bad == SIZE_MAX);
    EXPECT_EQ(table.rowCount(), bad == SIZE_MAX ? static_cast<int>(lines) : 0);
  }
}

// Readers on several threads may ask for rows of lines kept whole at the
// same time: the lines are cut into rows once, and every reader sees them.
TEST(MultiTable, LinesKeptWholeAreReadOnSeveralThreadsAtOnce) {
  auto buffer = std::make_shared<std::string>();
  for (int i = 0; i < 20000; ++i) *buffer += "r" + std::to_string(i) + "\tb\tc\r\n";
  for (int round = 0; round < 5; ++round) {
    MultiTable table("#T", "A\tB\tC");
    ASSERT_TRUE(WholeLines::keep(table, buffer, *buffer));
    std::vector<std::thread> readers;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
      readers.emplace_back([&table, &wrong, t] {
        for (int i = 0; i < 20000; i += 97)
          if (table.rowCount() != 20000 || table.cellView(i, 0) != "r" + std::to_string(i)) ++wrong[t];
      });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
  }
}

// With a one-byte cell added to every line, the lines are kept whole when
// they hold one cell fewer than the header, and read as the rows added one by
// one with that cell.
TEST(MultiTable, LinesKeptWholeWithATrailingCell) {
  auto buffer = std::make_shared<std::string>("a\tb\r\nc\td\n");
  MultiTable whole("#T", "A\tB\tDELETE"), single("#T", "A\tB\tDELETE"), narrow("#T", "A\tB");
  EXPECT_FALSE(WholeLines::keep(narrow, buffer, *buffer, 'N'));
  ASSERT_TRUE(WholeLines::keep(whole, buffer, *buffer, 'N'));
  ASSERT_GE(single.addBufferLine(buffer, std::string_view(*buffer).substr(0, 3), 'N'), 0);
  ASSERT_GE(single.addBufferLine(buffer, std::string_view(*buffer).substr(5, 3), 'N'), 0);
  std::vector<std::pair<std::string, char>> seen;
  WholeLines::forEachRowBytes(
      whole, [&](int, std::string_view bytes, char trail) { seen.emplace_back(bytes, trail); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, char>>{{"a\tb", 'N'}, {"c\td", 'N'}}));
  ASSERT_EQ(whole.rowCount(), 2);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(whole.rowText(r), single.rowText(r));
  EXPECT_EQ(whole.cell(1, "DELETE"), "N");
}

TEST(SingleRowTable, FitsEveryRowToTheHeader) {
  SingleRowTable t("#H", "A\tB\tC");
  EXPECT_EQ(t.rowCount(), 0);
  EXPECT_EQ(t.cell(0, "A"), "ERROR : NULL");
  EXPECT_EQ(t.addRowText("1", "\t"), 0);
  EXPECT_EQ(*t.row(0), (StringList{"1", "-", "-"}));
  EXPECT_EQ(t.addRow({"1", "2", "3", "4"}), 0);
  EXPECT_EQ(*t.row(0), (StringList{"1", "2", "3"}));
  EXPECT_EQ(t.rowCount(), 1);
  EXPECT_EQ(t.cell(7, "C"), "3");  // the index is not looked at
}

}  // namespace
