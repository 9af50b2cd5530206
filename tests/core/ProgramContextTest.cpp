/*
 * Checks how the settings in InsSetting.ini become a ProgramContext and how two of them are saved
 * back. A context is a copy taken at load: later edits of the file do not change it, while a
 * successful save updates both the file and the context. Each test works in its own temporary
 * folder.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/MasterFile.h"
#include "core/ProgramContext.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

TEST(ProgramContext, DefaultsWithoutASettingsFile) {
  TempDir dir;
  const ProgramContext context = ProgramContext::load(dir.path());
  // The folder is given without a final slash and held with one; the next test passes the slash
  // and gets no second one.
  EXPECT_EQ(context.folder, testing_support::nativePath(dir.path() + "/"));
  EXPECT_FALSE(context.detailSearch);
  EXPECT_FALSE(context.endClose);
  EXPECT_EQ(context.masterKey, MasterFile::kDefaultKey);
  EXPECT_EQ(context.updateUrl, "");
  EXPECT_EQ(context.manualUrl, "");
}

TEST(ProgramContext, ReadsEverySettingOnceAndAnyNonZeroValueIsOn) {
  TempDir dir;
  writeFile(dir.file("InsSetting.ini"),
            "[Setting]\r\nDetailSearch=2\r\nEndClose=0\r\nMasterKey=0123456789abcdef\r\n"
            "UpdateURL=http://127.0.0.1:8080/file/keyfile/\r\nManualURL=http://example.invalid/manual\r\n");
  const ProgramContext context = ProgramContext::load(dir.path() + "/");
  EXPECT_EQ(context.folder, dir.path() + "/");
  EXPECT_TRUE(context.detailSearch);
  EXPECT_FALSE(context.endClose);
  EXPECT_EQ(context.masterKey, "0123456789abcdef");
  EXPECT_EQ(context.updateUrl, "http://127.0.0.1:8080/file/keyfile/");
  EXPECT_EQ(context.manualUrl, "http://example.invalid/manual");
  // Read once: a later change of the file does not reach this context.
  writeFile(dir.file("InsSetting.ini"), "[Setting]\r\nDetailSearch=0\r\n");
  EXPECT_TRUE(context.detailSearch);
}

TEST(ProgramContext, SaveWritesBothKeysAndHoldsTheNewValues) {
  TempDir dir;
  ProgramContext context = ProgramContext::load(dir.path());
  ASSERT_TRUE(context.saveSettings(true, true));
  // Only the two switches are written, so defaults such as the master key stay out of the file.
  EXPECT_EQ(readFile(dir.file("InsSetting.ini")), "[Setting]\r\nDetailSearch=1\r\nEndClose=1\r\n");
  EXPECT_TRUE(context.detailSearch);
  EXPECT_TRUE(context.endClose);
  EXPECT_TRUE(ProgramContext::load(dir.path()).endClose);
}

TEST(ProgramContext, AFailedSaveKeepsTheOldValues) {
  TempDir dir;
  // Loading from a missing folder still gives the defaults; the save then has nowhere to write,
  // and the values in memory must not run ahead of the file.
  ProgramContext context = ProgramContext::load(dir.path() + "/no/such/folder");
  EXPECT_FALSE(context.saveSettings(true, true));
  EXPECT_FALSE(context.detailSearch);
  EXPECT_FALSE(context.endClose);
}

}  // namespace
