// The .xlsx form of the exports: the cells read back from the workbook as the
// sheet holds them, Korean text in UTF-8, counts as numbers, nothing a
// formula; a failed write leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "XlsxReader.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Sheet.h"
#include "core/XlsxFile.h"
#include "platform/Files.h"

using namespace testing_support;

namespace {

// Gives each test its own folder, and skips the test where the build cannot write workbooks.
class XlsxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xlsx::available()) GTEST_SKIP() << "this build has no .xlsx writer";
  }
  // Runs even when an ASSERT leaves a test early, so an injected fault cannot reach the next test.
  void TearDown() override { platform::clearFileFaults(); }
  TempDir dir_;
};

TEST_F(XlsxFileTest, CellsReadBackAsTheSheetHoldsThem) {
  Sheet sheet;
  sheet.name = "RST";
  // The heading takes row 0, so case i is read back from row i + 1.
  sheet.addRow({ko("저작권사"), ko("프로그램명"), ko("설치수량")});
  struct Case {
    const char* label;
    std::string text;
    bool markedNumber;
    std::string readBack;  // UTF-8
    bool storedAsNumber;
  };
  // A cell is stored as a number only if it is marked as one and its text is a number the sheet
  // can hold exactly. "007" is not marked and keeps its zeros, "x7" is marked but is no number,
  // and sixteen digits are more than the fifteen a double is sure to keep.
  const std::vector<Case> cases = {
      {"a count", "12", true, "12", true},
      {"a zero count", "0", true, "0", true},
      {"a negative count", "-3", true, "-3", true},
      {"the empty marker in a count column", "-", true, "-", false},
      {"a count that is no number", "x7", true, "x7", false},
      {"digits in a text column", "007", false, "007", false},
      {"Hangul", ko("한글과컴퓨터"), false, "한글과컴퓨터", false},
      {"a formula stays text", "=HYPERLINK(\"x\")", false, "=HYPERLINK(\"x\")", false},
      {"markup characters", "<a & b>", false, "<a & b>", false},
      {"sixteen digits stay text", "1234567890123456", true, "1234567890123456", false},
  };
  for (const Case& c : cases) {
    // The new row must come first, because addCell adds to the last row.
    sheet.rows.emplace_back();
    sheet.addCell(c.label);
    sheet.addCell(c.text, c.markedNumber);
  }
  // The sheet held whole, and handed over a row at a time in constant
  // memory (texts kept in their cells): the same cells.
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "a row at a time" : "held");
    const std::string path = dir_.file(streamed ? "streamed.xlsx" : "out.xlsx");
    std::string error;
    if (streamed) {
      xlsx::SheetStream book;
      ASSERT_EQ(book.open(path, sheet.name, true, error), 0) << error;
      for (const Sheet::Row& row : sheet.rows) {
        // The views point into the sheet's own rows, which outlive the addRow call.
        std::vector<std::string_view> texts;
        // Three flags are enough for the heading, the widest row here; a wider row needs a larger
        // array.
        bool numbers[3] = {};
        for (size_t c = 0; c < row.size(); ++c) {
          texts.push_back(row[c].text);
          numbers[c] = row[c].number;
        }
        ASSERT_TRUE(book.addRow(texts.data(), numbers, row.size()));
      }
      // The workbook is complete only after close, so it must come before the file is read back.
      ASSERT_EQ(book.close(error), 0) << error;
    } else {
      ASSERT_EQ(xlsx::write(path, sheet, error), 0) << error;
    }
    const XlsxRows rows = readXlsx(path);
    ASSERT_EQ(rows.size(), cases.size() + 1);
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0][0].text, "저작권사");
    EXPECT_EQ(rows[0][2].text, "설치수량");
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].label);
      ASSERT_EQ(rows[i + 1].size(), 2u);
      EXPECT_EQ(rows[i + 1][1].text, cases[i].readBack);
      EXPECT_EQ(rows[i + 1][1].number, cases[i].storedAsNumber);
    }
  }
}

// A text longer than a cell holds (a long PATH) is cut to the limit and
// ends in "…"; one at the limit stays whole. The cut is logged once.
TEST_F(XlsxFileTest, ATextLongerThanACellHoldsIsCutWithAMark) {
  // The limit counts characters, not bytes. The Korean text takes several bytes for each
  // character, so a cut by bytes would come out too short or split a character.
  constexpr size_t kLimit = 32767;
  const std::string hangul = ko("가");
  std::string longKorean;
  for (size_t i = 0; i < kLimit + 10; ++i) longKorean += hangul;
  Sheet sheet;
  sheet.addRow({std::string(kLimit, 'a')});
  sheet.addRow({std::string(kLimit + 1, 'b')});
  sheet.addRow({longKorean});
  const std::string path = dir_.file("long.xlsx");
  std::string error;
  LogCapture log;
  ASSERT_EQ(xlsx::write(path, sheet, error), 0) << error;
  // Rows 2 and 3 are cut, and both are told in one line that counts rows and columns from 1.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"XLSX CELL CUT : 2 cells longer than 32767 characters, "
                                                  "the first at row 2, column 1"});
  const XlsxRows rows = readXlsx(path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].text, std::string(kLimit, 'a'));
  // The mark counts towards the limit: 32766 letters and "…" make 32767.
  EXPECT_EQ(rows[1][0].text, std::string(kLimit - 1, 'b') + "…");
  std::string cut;
  for (size_t i = 0; i < kLimit - 1; ++i) cut += "가";
  EXPECT_EQ(rows[2][0].text, cut + "…");
}

// More rows than a worksheet holds go on in a second worksheet.
TEST_F(XlsxFileTest, RowsPastAWorksheetsLimitGoOnInASecondOne) {
  constexpr size_t kRows = 1048576;
  Sheet sheet;
  sheet.name = "TLS";
  // Two rows too many, nearly all of them empty; the empty ones still count towards the
  // worksheet's limit.
  sheet.rows.resize(kRows + 2);
  // The step is 262144, so rows 0, 262144, 524288, 786432 and 1048576 get their own index as text.
  // The last of these is the first row past the limit.
  for (size_t r = 0; r < sheet.rows.size(); r += kRows / 4)
    sheet.rows[r].push_back({std::to_string(r), false});
  // Index 1048575 is the last row of the first worksheet. The loop does not fill it, so this text
  // becomes its first cell.
  sheet.rows[kRows - 1].push_back({"last of the first", false});
  sheet.rows[kRows + 1].push_back({"last", false});
  const std::string path = dir_.file("many.xlsx");
  std::string error;
  LogCapture log;
  ASSERT_EQ(xlsx::write(path, sheet, error), 0) << error;
  // The log counts from 1: row 1048577 is index 1048576.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"XLSX SHEET CONTINUED : TLS_2 from row 1048577"});
  const XlsxRows first = readXlsx(path, 1);
  ASSERT_EQ(first.size(), kRows);
  EXPECT_EQ(first[0][0].text, "0");
  EXPECT_EQ(first[kRows - 1][0].text, "last of the first");
  const XlsxRows second = readXlsx(path, 2);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0][0].text, std::to_string(kRows));
  EXPECT_EQ(second[1][0].text, "last");
}

TEST_F(XlsxFileTest, EmptyCellsAndRowsStayInPlace) {
  Sheet sheet;
  sheet.addRow({"a", "", "c"});
  sheet.rows.emplace_back();
  sheet.addRow({"", "b"});
  const std::string path = dir_.file("gaps.xlsx");
  std::string error;
  ASSERT_EQ(xlsx::write(path, sheet, error), 0) << error;
  const XlsxRows rows = readXlsx(path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].text, "a");
  // The text is still in the third column; a writer that dropped the empty cell would have moved
  // it to the second.
  EXPECT_EQ(rows[0][2].text, "c");
  EXPECT_TRUE(rows[1].empty());
  ASSERT_EQ(rows[2].size(), 2u);
  EXPECT_EQ(rows[2][1].text, "b");
}

TEST_F(XlsxFileTest, AFailedWriteLeavesTheOldFileAndNoScratchFile) {
  Sheet sheet;
  sheet.addRow({"new"});
  const std::string path = dir_.file("old.xlsx");
  writeFile(path, "old bytes");
  struct Case {
    const char* label;
    platform::FileStep step;
  };
  // The two faults lie at both ends of a write: before any byte is written, and when the finished
  // workbook is about to replace the old file.
  for (const Case& c : {Case{"the scratch file cannot be made", platform::FileStep::Create},
                        Case{"the workbook cannot be renamed into place", platform::FileStep::Rename}}) {
    SCOPED_TRACE(c.label);
    platform::injectFileFault(c.step, "old.xlsx");
    std::string error;
    EXPECT_NE(xlsx::write(path, sheet, error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(path), "old bytes");
    platform::clearFileFaults();
    // Only the old workbook may remain; a scratch file left behind would make the count 2.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
  std::string error;
  // No fault is injected here: the missing folder itself makes the write fail, and the caller must
  // still get an error text.
  EXPECT_NE(xlsx::write(dir_.file("no/such/folder/a.xlsx"), sheet, error), 0);
  EXPECT_FALSE(error.empty());
}

}  // namespace
