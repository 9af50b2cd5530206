/*
 * Checks the key that identifies a program: company, product, version and original file name
 * joined by tabs. The key is built from loose fields or from a table row, and both ways must give
 * the same form. A field that is exactly "-" counts as missing.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/DataTable.h"
#include "data/ChecklistFile.h"
#include "data/IdentityKey.h"

using testing_support::ko;

namespace {

TEST(IdentityKey, JoinsTheFourFieldsAndCountsTheMissingOnes) {
  // An empty version is not missing, and neither are "-x" or "--", because only a lone dash
  // counts.
  struct Case {
    const char* label;
    std::string company, product, version, original;
    std::string key;
    int missing;
  } cases[] = {
      {"all four", "Microsoft Corporation", "Office", "14", "WinWord.exe",
       "Microsoft Corporation\tOffice\t14\tWinWord.exe", 0},
      {"only the original name", "-", "-", "-", "setup.exe", "-\t-\t-\tsetup.exe", 3},
      {"none", "-", "-", "-", "-", "-\t-\t-\t-", 4},
      {"an empty version stays empty", "ACME", "Tool", "", "tool.exe", "ACME\tTool\t\ttool.exe", 0},
      {"a dash inside a field is no missing field", "A-B", "-x", "1", "--", "A-B\t-x\t1\t--", 0},
      {"Korean", ko("한글과컴퓨터"), ko("한글"), "9", "Hwp.exe", ko("한글과컴퓨터\t한글\t9\tHwp.exe"), 0},
  };
  for (const auto& c : cases) {
    const std::string key = IdentityKey::make(c.company, c.product, c.version, c.original);
    EXPECT_EQ(key, c.key) << c.label;
    EXPECT_EQ(IdentityKey::missingFields(key), c.missing) << c.label;
    // The reused string holds old text, so assign must replace it and not append.
    std::string reused = "left over from the last key";
    EXPECT_EQ(IdentityKey::assign(reused, c.company, c.product, c.version, c.original), c.key) << c.label;
  }
  EXPECT_EQ(IdentityKey::make("-", "-", "-", "-"), IdentityKey::kNoIdentity);
}

TEST(IdentityKey, OfRowReadsTheIdentityColumnsWhereverTheyStand) {
  // The audit file's lists and the checklist hold the four columns at
  // different places; the key is the same.
  MultiTable audit("#KEYLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tPATH");
  ASSERT_EQ(audit.addRowText("ACME\tTool\t2\ttool.exe\tt.exe\tC:\\Tools", "\t"), 0);
  ChecklistFile checklist;
  ASSERT_EQ(checklist.listTable().addRowText("7\tacme\tTOOL\t2\tTool.exe\tt.exe\tACME\tTool 2\t100", "\t"),
            0);
  // The letters keep the case of their table, so these two keys differ in case alone.
  EXPECT_EQ(IdentityKey::ofRow(audit, 0), "ACME\tTool\t2\ttool.exe");
  EXPECT_EQ(IdentityKey::ofRow(checklist.listTable(), 0), "acme\tTOOL\t2\tTool.exe");
  // A table without the columns gives the cell's error texts, never a key
  // that could match.
  MultiTable other("#OTHER", "A\tB");
  ASSERT_EQ(other.addRowText("x\ty", "\t"), 0);
  // The error texts are not dashes, so no field counts as missing and the key differs from
  // kNoIdentity.
  EXPECT_EQ(IdentityKey::missingFields(IdentityKey::ofRow(other, 0)), 0);
}

}  // namespace
