/*
 * Checks that both options are off without InsSetting.ini, are saved there as 1, and are read back
 * from it.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Settings.h"

using testing_support::readFile;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

TEST(Settings, DefaultsWithoutAFile) {
  TempHome home;
  EXPECT_FALSE(Settings::detailSearch());
  EXPECT_FALSE(Settings::endClose());
}

TEST(Settings, SaveWritesBothKeysAndAnyNonZeroValueIsOn) {
  TempHome home;
  ASSERT_TRUE(Settings::save(true, true));
  EXPECT_EQ(readFile(home.file("InsSetting.ini")), "[Setting]\r\nDetailSearch=1\r\nEndClose=1\r\n");
  EXPECT_TRUE(Settings::detailSearch());
  // EndClose was saved as 1, so false below shows that the file is read again after the save.
  writeFile(home.file("InsSetting.ini"), "[Setting]\r\nDetailSearch=2\r\nEndClose=0\r\n");
  EXPECT_TRUE(Settings::detailSearch());
  EXPECT_FALSE(Settings::endClose());
}

}  // namespace
