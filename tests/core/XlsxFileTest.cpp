// The .xlsx form of the exports: the cells read back from the workbook as the
// sheet holds them, Korean text in UTF-8, counts as numbers, nothing a
// formula; a failed write leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "XlsxReader.h"
#include "core/Codepage.h"
#include "core/Sheet.h"
#include "core/XlsxFile.h"
#include "platform/Files.h"

using namespace testing_support;

namespace {

class XlsxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xlsx::available()) GTEST_SKIP() << "this build has no .xlsx writer";
  }
  void TearDown() override { platform::clearFileFaults(); }
  TempDir dir_;
};

TEST_F(XlsxFileTest, CellsReadBackAsTheSheetHoldsThem) {
  Sheet sheet;
  sheet.name = "RST";
  sheet.addRow({ko("저작권사"), ko("프로그램명"), ko("설치수량")});
  struct Case {
    const char* label;
    std::string text;
    bool markedNumber;
    std::string readBack;  // UTF-8
    bool storedAsNumber;
  };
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
    sheet.rows.emplace_back();
    sheet.addCell(c.label);
    sheet.addCell(c.text, c.markedNumber);
  }
  const std::string path = dir_.file("out.xlsx");
  std::string error;
  ASSERT_EQ(xlsx::write(path, sheet, error), 0) << error;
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
  for (const Case& c : {Case{"the scratch file cannot be made", platform::FileStep::Create},
                        Case{"the workbook cannot be renamed into place", platform::FileStep::Rename}}) {
    SCOPED_TRACE(c.label);
    platform::injectFileFault(c.step, "old.xlsx");
    std::string error;
    EXPECT_NE(xlsx::write(path, sheet, error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(path), "old bytes");
    platform::clearFileFaults();
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
  std::string error;
  EXPECT_NE(xlsx::write(dir_.file("no/such/folder/a.xlsx"), sheet, error), 0);
  EXPECT_FALSE(error.empty());
}

}  // namespace
