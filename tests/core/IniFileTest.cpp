/*
 * Exercises settings lookup and saving on files written to a temporary folder. Reads go straight
 * through an IniFile built on a path, a missing file giving the caller's default; changes made
 * with setValue are checked in the file's bytes after save.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/IniFile.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  TempDir dir;
  writeFile(dir.file("a.ini"),
            "; comment\r\n[Other]\r\nDetailSearch=5\r\n[setting]\r\n detailsearch = 2 \r\nEndClose=x\r\n");
  IniFile ini(dir.file("a.ini"));
  EXPECT_EQ(ini.intValue("Setting", "DetailSearch", 0), 2);
  EXPECT_EQ(ini.intValue("Setting", "EndClose", 0), 0);  // not a number
  EXPECT_EQ(ini.intValue("Setting", "Missing", 7), 7);
  EXPECT_EQ(ini.value("Other", "DetailSearch", ""), "5");
  EXPECT_EQ(IniFile(dir.file("none.ini")).intValue("Setting", "DetailSearch", 0), 0);
}

TEST(IniFile, WritesKeysInPlaceAndKeepsTheRest) {
  TempDir dir;
  writeFile(dir.file("a.ini"),
            "[Setting]\r\nDetailSearch=0\r\nUpdateURL=http://x/file/keyfile/\r\n\r\n[Other]\r\nK=V\r\n");
  IniFile ini(dir.file("a.ini"));
  ini.setValue("Setting", "DetailSearch", "1");
  // A new key goes after the section's last key, before the blank line that ends it; a new section
  // goes at the file's end.
  ini.setValue("Setting", "EndClose", "1");
  ini.setValue("New", "A", "b");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readFile(dir.file("a.ini")),
            "[Setting]\r\nDetailSearch=1\r\nUpdateURL=http://x/file/keyfile/"
            "\r\nEndClose=1\r\n\r\n[Other]\r\nK=V\r\n"
            "[New]\r\nA=b\r\n");
}

}  // namespace
