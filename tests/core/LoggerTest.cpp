/*
 * Checks log files by their bytes, and the naming and shortening of text by plain static calls.
 * The tests that reach the disk open a Logger under a temporary home, write, and read back the
 * file at the path it reports. Without a successful open, writes are dropped.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "TestSupport.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "platform/Path.h"

using testing_support::nativePath;
using testing_support::readFile;
using testing_support::TempHome;

namespace {

TEST(Logger, MakesItsFoldersAndAppendsLines) {
  TempHome home;
  Logger log;
  ASSERT_TRUE(log.open(home.path() + "/"));
  EXPECT_EQ(nativePath(platform::path::folderOf(log.path())), home.file("CheckOut/LOGS"));
  log.write("IPT DAMAGED");
  log.write("100% done %s %d");  // the message is never a format
  // The message keeps its own CR LF and write adds another, so a blank line follows it in the
  // file.
  log.write("closing rule\r\n");
  log.close();
  Logger again;  // a second run on the same day appends
  ASSERT_TRUE(again.open(home.path() + "/"));
  again.write("second run");
  // The second Logger is still open here, so its line has to be in the file without waiting for
  // close.
  std::string text = readFile(again.path());
  std::regex expected(
      "\\d\\d:\\d\\d:\\d\\d - IPT DAMAGED\r\n\\d\\d:\\d\\d:\\d\\d - 100% done %s %d\r\n"
      "\\d\\d:\\d\\d:\\d\\d - closing rule\r\n\r\n\\d\\d:\\d\\d:\\d\\d - second run\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Logger, FileNameReplacesCharactersThatCannotStandInANameAndDropsNothing) {
  EXPECT_EQ(Logger::fileNameFor("PC01", "kim", "20070313"), "PC01_kim_20070313.log");
  EXPECT_EQ(Logger::fileNameFor("a/b", "c:\\d", "20070313"), "a_b_c__d_20070313.log");
  // An empty part becomes "unknown" and ".." a single underscore, which stands between the two
  // separators.
  EXPECT_EQ(Logger::fileNameFor("", "..", "20070313"), "unknown___20070313.log");
}

TEST(Logger, LinesOfManyThreadsNeverInterleave) {
  TempHome home;
  Logger log;
  ASSERT_TRUE(log.open(home.path() + "/"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.write("THREAD " + std::to_string(t) + " LINE " + std::string(100, 'x'));
    });
  for (auto& th : threads) th.join();
  std::string text = readFile(log.path());
  std::regex line("\\d\\d:\\d\\d:\\d\\d - THREAD \\d LINE x{100}\r\n");
  size_t count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) ++count;
  EXPECT_EQ(count, 1600u);
  // The search skips text that doesn't match, so the count alone would miss stray bytes. The exact
  // size rules them out: 1600 lines of 27 fixed bytes and 100 x's make 203200.
  EXPECT_EQ(text.size(), 1600u * std::string("00:00:00 - THREAD 0 LINE \r\n").size() + 1600u * 100u);
}

// A line of outside input in a message is cut to a few hundred bytes with
// its length; a double-byte character at the cut stays whole.
TEST(Logger, AnExcerptCutsALongLineAndNamesItsLength) {
  const std::string dots = codepage::ko("…");
  const std::string hangul = codepage::ko("가");  // two bytes
  const struct {
    const char* label;
    std::string line;
    std::string shown;
  } cases[] = {
      {"short", "a\tb", "a\tb"},
      {"at the limit", std::string(Logger::kExcerptBytes, 'x'), std::string(Logger::kExcerptBytes, 'x')},
      {"one over", std::string(Logger::kExcerptBytes + 1, 'x'),
       std::string(Logger::kExcerptBytes - 44, 'x') + dots + " (301 bytes)"},
      {"NUL bytes", std::string(104857600, '\0'),
       std::string(Logger::kExcerptBytes - 44, '\0') + dots + " (104857600 bytes)"},
      {"a double-byte character across the cut",
       "x" +
           [&] {
             std::string s;
             while (s.size() < Logger::kExcerptBytes) s += hangul;
             return s;
           }(),
       [&] {
         // The limit is 300 bytes, of which 256 are kept on a cut. The leading "x" puts each
         // two-byte character at an odd offset, so 127 of them fit, 255 bytes in all, and the next
         // would straddle the cut. The length named is still that of the whole line, 301.
         std::string s = "x";
         while (s.size() + 2 <= Logger::kExcerptBytes - 44) s += hangul;
         return s + dots + " (" + std::to_string(1 + Logger::kExcerptBytes) + " bytes)";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Logger::excerpt(c.line), c.shown);
  }
}

TEST(Logger, WritesNothingWhenNotOpen) {
  Logger log;
  // A dropped line still counts as success, so callers can't tell from the result that nothing was
  // logged.
  EXPECT_TRUE(log.write("dropped"));
  EXPECT_FALSE(log.isOpen());
}

}  // namespace
