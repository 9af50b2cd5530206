/*
 * Checks the reversible scrambling of the checklist file, the cutting of its decoded text into
 * lines, and the choice of the key. The decoding cases scramble a known text, write it to a
 * temporary folder and decode it through AppUtil, so both directions have to agree. The last test
 * changes the settings file and the environment and looks at which key wins.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AppUtil.h"
#include "core/Logger.h"
#include "core/MasterFile.h"

using testing_support::TempDir;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

const std::string kKey(MasterFile::kDefaultKey);

TEST(MasterFile, ScrambleMatchesTheStoredForm) {
  // The stored byte j is plain byte n-1-j combined with key byte (n-1-j) mod 16.
  std::string plain = "#HEADER_START\r\n1\r\n#HEADER_END\r\n";
  std::string stored = MasterFile::scramble(plain, kKey);
  const size_t n = plain.size();
  ASSERT_EQ(stored.size(), n);
  // The text is 31 bytes long, no multiple of 16, so j = 0 pairs plain byte 30 with key byte 14; a
  // key index counted from the stored end would fail here.
  for (size_t j = 0; j < n; ++j)
    ASSERT_EQ(stored[j], static_cast<char>(plain[n - 1 - j] ^ kKey[(n - 1 - j) % 16])) << j;
  EXPECT_EQ(MasterFile::unscramble(stored, kKey), plain);
}

TEST(MasterFile, DecodeCutsLines) {
  TempHome home;
  TempDir dir;
  // The zero byte case passes its length of 8, since a plain literal would end at the zero.
  struct Case {
    const char* label;
    std::string plain;
    StringList lines;
  } cases[] = {
      {"blank lines become dashes", "a\r\n\r\nb\r\n", {"a", "-", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"one byte", "x", {"x"}},
      {"empty file", "", {}},
      {"a zero byte ends the text", std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
  };
  for (const auto& c : cases) {
    writeFile(dir.file("checklist.dat"), MasterFile::scramble(c.plain, kKey));
    // Starting with an old line shows that decoding replaces the list, even for an empty file.
    StringList lines = {"old"};
    EXPECT_TRUE(AppUtil::decodeMasterFile(dir.file("checklist.dat"), kKey, lines)) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
  }
  // One byte is combined with the key's first byte.
  writeFile(dir.file("one.dat"), std::string(1, static_cast<char>('x' ^ kKey[0])));
  StringList lines;
  ASSERT_TRUE(AppUtil::decodeMasterFile(dir.file("one.dat"), kKey, lines));
  EXPECT_EQ(lines, StringList{"x"});
}

TEST(MasterFile, MissingFileLeavesLinesAndLogs) {
  TempHome home;
  LogCapture log;
  StringList lines = {"kept"};
  EXPECT_FALSE(AppUtil::decodeMasterFile(home.file("nothing.dat"), kKey, lines));
  EXPECT_EQ(lines, StringList{"kept"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"CHECKLIST FILE OPEN FAIL : No such file or directory"});
}

TEST(MasterFile, KeyIsASettingAndTheEnvironmentWins) {
  TempHome home;
  EXPECT_EQ(home.context().masterKey, kKey);
  EXPECT_EQ(MasterFile::keyInForce(""), kKey);
  writeFile(home.file("InsSetting.ini"), "[Setting]\r\nMasterKey=0123456789abcdef\r\n");
  EXPECT_EQ(home.context().masterKey, "0123456789abcdef");
  testing_support::setEnv("QUORVANTA_MASTER_KEY", "fedcba9876543210");
  EXPECT_EQ(home.context().masterKey, "fedcba9876543210");
  // The variable belongs to the whole process and would reach later tests if it stayed set.
  testing_support::unsetEnv("QUORVANTA_MASTER_KEY");
}

}  // namespace
