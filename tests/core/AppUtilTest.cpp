/*
 * Checks the text, number, file-name and folder helpers of AppUtil against fixed inputs and
 * expected answers. A typical test walks a local table and streams the row's label or input into
 * the failure message, so a new rule is covered by adding a row. The tests hand no state to one
 * another and can run in any order. Korean samples pass through ko() first, because the helpers
 * work on cp949 bytes and not on the UTF-8 of the source.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AppUtil.h"
#include "platform/Platform.h"

using testing_support::ko;

namespace {

struct SplitCase {
  const char* label;
  std::string text;
  std::string separator;
  StringList expected;
};

// Each separator closes one piece, and an empty closed piece is given as "-" so that a column
// keeps its place. What follows the last separator counts only if it isn't empty: "\t" closes one
// empty piece and leaves nothing behind it, so the answer is one dash and not two.
TEST(AppUtilSplit, CutsAsTheDataFilesNeed) {
  const SplitCase cases[] = {
      {"empty piece becomes dash", "a\t\tb", "\t", {"a", "-", "b"}},
      {"trailing separator adds nothing", "a\tb\t", "\t", {"a", "b"}},
      {"leading separator gives dash", "\ta", "\t", {"-", "a"}},
      {"empty text gives nothing", "", "\t", {}},
      {"only separator", "\t", "\t", {"-"}},
      {"lines at CR LF", "x\r\n\r\ny\r\n", "\r\n", {"x", "-", "y"}},
      {"lone CR stays in the line", "a\rb\r\nc", "\r\n", {"a\rb", "c"}},
      {"semicolon list", "101;102;105;", ";", {"101", "102", "105"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppUtil::split(c.text, c.separator), c.expected) << c.label;
  }
}

TEST(AppUtilSplit, NeverMatchesInsideADoubleByteCharacter) {
  // 0xB0 0x7C is no cp949 character, but a lead byte followed by a letter-like
  // trail byte is: "|" (0x7C) is not a trail byte, "a" (0x61) is.
  std::string text = std::string(
                         "\xB0"
                         "a") +
                     "a" + "x";  // one Korean-range character, then "ax"
  // The bytes are B0 61 61 78. The first 61 is the trail byte of B0, so only the second one
  // separates, which leaves B0 61 and "x". The literals are broken after \xB0 because "a" is a hex
  // digit and would otherwise be read as part of the escape.
  EXPECT_EQ(AppUtil::split(text, "a"), (StringList{"\xB0"
                                                   "a",
                                                   "x"}));
  std::string korean = ko("가나") + "\t" + ko("다");
  EXPECT_EQ(AppUtil::split(korean, "\t"), (StringList{ko("가나"), ko("다")}));
}

// Only a dot in the last path part counts, and both slashes end a folder: "C:\a.b\file" has no
// extension. A name that is nothing but a leading dot and letters differs by its path: ".profile"
// alone has none, while ".cfg" behind a folder is taken whole. The case of the letters is kept.
TEST(AppUtil, FileExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\a.b\\file", ""}, {".profile", ""},        {"C:\\x\\.cfg", ".cfg"}, {"name.tar.gz", ".gz"},
      {"/opt/a.b/file", ""}, {"/opt/x/.cfg", ".cfg"}, {"FONT.TTF", ".TTF"},    {"-", ""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(AppUtil::fileExtension(path), ext) << path;
}

// The answer -1 stands for a text that is no number, so "-5" gives -1 because of its sign and not
// as a value. An empty text gives 0. 2147483647 is the largest 32-bit int and still passes; a
// larger number gives -1 instead of wrapping round.
TEST(AppUtil, NumbersFromTexts) {
  const std::pair<const char*, int> ints[] = {{"", 0},
                                              {"007", 7},
                                              {"12a", -1},
                                              {"-5", -1},
                                              {"-", -1},
                                              {"2147483647", 2147483647},
                                              {"99999999999", -1}};
  for (const auto& [text, value] : ints) EXPECT_EQ(AppUtil::toInt(text), value) << text;
  // The decimal point is refused like a letter, although the result is a double. The wider type
  // serves for size: 99999999999 fails in toInt but comes back exactly here.
  EXPECT_EQ(AppUtil::toDouble("2.5"), -1);
  EXPECT_EQ(AppUtil::toDouble("1481700"), 1481700.0);
  EXPECT_EQ(AppUtil::toDouble("99999999999"), 99999999999.0);
}

// Halves go to the even neighbour, so 2.5 becomes "2" and 3.5 becomes "4"; rounding halves up
// would give "3" for the first. Commas are set from the right in groups of three, which is why 999
// has none.
TEST(AppUtil, TextsFromNumbers) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},   {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
      {2.5, "2"}, {3.5, "4"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(AppUtil::withThousands(value), text) << value;
}

TEST(AppUtil, MajorVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"5, 0, 2195, 1", "5"},     {"10.0", "10"}, {".5", ".5"}, {"abc", "abc"},
      {"  16.0.4266 \r\n", "16"}, {"", ""}};
  for (const auto& [text, major] : cases) EXPECT_EQ(AppUtil::majorVersion(text), major) << text;
}

// A name goes into a cell with no tab, LF or CR left: a reader would cut
// the row there, and the path shown would not exist.
TEST(AppUtil, ANameCellHoldsNoLineBreakOrTab) {
  // CR LF becomes one blank, not two. The dash is for an empty name alone: "\r" turns into a blank
  // and stays one.
  const struct {
    const char* name;
    const char* cell;
  } cases[] = {
      {"C:\\a\rb", "C:\\a b"}, {"a\r\nb", "a b"}, {"a\nb\tc", "a b c"}, {"\r", " "}, {"", "-"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppUtil::nameCell(c.name), c.cell) << c.name;
}

// Unlike nameCell, this helper leaves a CR that has no LF behind it. The sample has one of each:
// CR LF, tab and LF turn into one blank apiece, while the CR before "e" remains.
TEST(AppUtil, FlattenLineBreaksKeepsALoneCr) {
  EXPECT_EQ(AppUtil::flattenLineBreaks("a\r\nb\tc\nd\re"), "a b c d\re");
}

// The list is rewritten as it is sorted: "x" comes back as "-1". That mark ranks above the real
// numbers, so it stands last in ascending order and first in descending order; sorting by its
// value would put it before 9.
TEST(AppUtil, SortNumericTextsPutsNonNumbersLast) {
  StringList texts = {"10", "9", "x"};
  AppUtil::sortNumericTexts(texts, true);
  EXPECT_EQ(texts, (StringList{"9", "10", "-1"}));
  // This call starts from the list the first one left, so it also shows that a "-1" already in the
  // list is still ranked as no number.
  AppUtil::sortNumericTexts(texts, false);
  EXPECT_EQ(texts, (StringList{"-1", "10", "9"}));
}

// Prices are compared as texts, and a system without a price gives "0", as an empty name does. The
// x64 edition of XP Professional must get the same price as the plain name, so the longer name may
// not fall through to "0".
TEST(AppUtil, OsPrice) {
  const std::pair<const char*, const char*> cases[] = {
      {"Windows XP Professional", "480700"},
      {"Windows XP Professional x64 Edition", "480700"},
      {"Windows XP Home Edition", "323400"},
      {"Windows 2000 Server", "1481700"},
      {"Windows 2000 Professional", "415800"},
      {"Windows 2003 Server", "1657700"},
      {"Windows Vista Home Edition", "359000"},
      {"Windows Me", "303600"},
      {"Windows 98", "284000"},
      {"Windows 95", "0"},
      {"Windows 11 Professional", "0"},
      {"", "0"},
  };
  for (const auto& [os, price] : cases) EXPECT_EQ(AppUtil::osPrice(os), price) << os;
}

// The system mark needs both a dbId of "0" and a file of "-". Category "1" then gives "OS" and
// otherwise nothing; category "2" gives "MAC" in either case and adds "(OS)" under that condition.
// With dbId "7" and file "-" the answer is therefore plain "MAC".
TEST(AppUtil, KindLabel) {
  struct Case {
    const char *category, *dbId, *file, *label;
  } cases[] = {
      {"1", "0", "ARIAL.TTF", ""}, {"1", "0", "-", "OS"},      {"1", "12", "x.exe", ""},
      {"2", "0", "a.otf", "MAC"},  {"2", "0", "-", "MAC(OS)"}, {"2", "7", "-", "MAC"},
      {"3", "0", "-", ""},         {"0", "0", "-", ""},        {"1", "0", "font.Ps", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppUtil::kindLabel(c.category, c.dbId, c.file), c.label)
        << c.category << " " << c.dbId << " " << c.file;
}

// `n` Hangul syllables in cp949: two bytes each, three in UTF-8.
std::string syllables(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ko("가");
  return s;
}

// A device name is looked for in the part before the first dot, without regard to case or trailing
// blanks: "AUX .ipt" is refused as AUX, while "x_CON.ipt" and "CONSOLE.ipt" pass. The length limit
// of 255 bytes applies to the UTF-8 form: 85 syllables take 170 bytes in cp949 but 255 in UTF-8
// and pass, and 86 take 258 and fail.
TEST(AppUtil, PlainFileNames) {
  struct Case {
    const char* label;
    std::string name;
    bool ok;
  } cases[] = {
      {"audit name", "group_pc_20261223.ipt", true},
      {"Korean", ko("회사_김철수.ipt"), true},
      {"two dots inside", "Co..Ltd_pc.ipt", true},
      {"two dots in a version", "v1..2", true},
      {"leading dot", ".ipt", true},
      {"reserved word inside a longer name", "CONSOLE.ipt", true},
      {"COM0 is no device", "COM0.ipt", true},
      {"COM10 is no device", "COM10", true},
      {"device name after a prefix", "x_CON.ipt", true},
      {"empty", "", false},
      {"two dots", "..", false},
      {"three dots", "...", false},
      {"slash", "a/b.ipt", false},
      {"backslash", "a\\b", false},
      {"parent folder", "../x.ipt", false},
      {"colon", "a:b", false},
      {"star", "a*b", false},
      {"question mark", "a?b", false},
      {"quote", "a\"b", false},
      {"less", "a<b", false},
      {"greater", "a>b", false},
      {"bar", "a|b", false},
      {"line feed", "a\nb", false},
      {"tab", "a\tb", false},
      {"DEL",
       "a\x7f"
       "b",
       false},
      {"trailing dot", "name.", false},
      {"trailing blank", "name.ipt ", false},
      {"CON", "CON", false},
      {"con with an extension", "con.ipt", false},
      {"Prn with two extensions", "Prn.tar.gz", false},
      {"AUX before a blank and an extension", "AUX .ipt", false},
      {"NUL", "nul", false},
      {"COM1", "COM1.ipt", false},
      {"com9", "com9", false},
      {"LPT1", "LPT1.txt", false},
      {"lpt9", "lpt9", false},
      {"255 bytes", std::string(251, 'n') + ".ipt", true},
      {"256 bytes", std::string(252, 'n') + ".ipt", false},
      {"170 bytes, 255 once native", syllables(85), true},
      {"172 bytes, 258 once native", syllables(86), false},
  };
  for (const auto& c : cases) EXPECT_EQ(AppUtil::isPlainFileName(c.name), c.ok) << c.label;
}

TEST(AppUtil, CreateFolder) {
  testing_support::TempDir dir;
  std::string nested = dir.file("a/b/c");
  // Neither "a" nor "a/b" exists yet, so the call has to make the parents as well.
  EXPECT_TRUE(AppUtil::createFolder(nested));
  EXPECT_TRUE(platform::isDirectory(nested));
  // A plain file of that name counts as there and is left alone.
  testing_support::writeFile(dir.file("plain"), "x");
  EXPECT_TRUE(AppUtil::createFolder(dir.file("plain")));
  EXPECT_EQ(testing_support::readFile(dir.file("plain")), "x");
  // A plain file can't hold a folder, so success for an existing name doesn't extend to paths
  // below it.
  EXPECT_FALSE(AppUtil::createFolder(dir.file("plain/under")));
}

// Only the shape is checked, since the value changes with the clock: 8 characters for the date,
// and with the time one underscore and 6 more, 15 in all.
TEST(AppUtil, DateStampForms) {
  EXPECT_EQ(AppUtil::dateStamp(false).size(), 8u);
  std::string withTime = AppUtil::dateStamp(true);
  ASSERT_EQ(withTime.size(), 15u);
  EXPECT_EQ(withTime[8], '_');
}

TEST(AppUtil, StringResources) {
  EXPECT_EQ(AppUtil::instance().loadText(57344), "Quorvanta4");
  EXPECT_EQ(AppUtil::instance().loadText(61447), "1");
  EXPECT_EQ(AppUtil::instance().loadText(61449), ko("해당 파일이 존재하지 않거나 손상되었습니다."));
  // The two settings among the strings (UpdateURL, ManualURL) are the program
  // context's.
  EXPECT_EQ(AppUtil::instance().loadText(61448), "");
  // An id without a text gives an empty string, so a caller can't tell it from an empty text.
  EXPECT_EQ(AppUtil::instance().loadText(1), "");
}

}  // namespace
