/*
 * Checks the conversions between cp949, UTF-8 and UTF-16, and the helpers that lower-case cp949
 * text or make control bytes visible for a terminal. The tables fix how many "?" a damaged or
 * unsupported input yields, because that number decides where the following text resumes. Expected
 * cp949 values are written as bytes, so they don't depend on the converter under test. The
 * conversion tests need a working converter, whose presence has a test of its own.
 */
#include <gtest/gtest.h>

#include "core/Codepage.h"

namespace {

// What the edges turn text into, character by character: a character that
// does not convert becomes one "?", as far as the double-byte rules (or the
// UTF-8 sequence rules) say it reaches.
struct Utf8Case {
  const char* label;
  std::string utf8;
  std::string cp949;
};

// The number of "?" depends on whether the bytes form a complete sequence. ED A0 80 has the full
// three-byte shape and gives one, though it encodes a surrogate. E1 84 lacks its third byte, so
// each byte is replaced by itself and gives two.
TEST(Codepage, Utf8ToCp949Cases) {
  const Utf8Case cases[] = {
      {"hangul", "한글", "\xC7\xD1\xB1\xDB"},
      {"UHC-only syllable (trail byte looks like 'c')", "똠", "\x8C\x63"},
      {"UHC-only syllable 2", "햏", "\xC1\x64"},
      {"hanja", "漢字", "\xF9\xD3\xED\xAE"},
      {"jamo", "ㄱ", "\xA4\xA1"},
      {"euro sign", "€", "\xA2\xE6"},
      {"latin letter cp949 lacks", "caf\xC3\xA9", "caf?"},
      {"emoji: one character", "a😀z", "a?z"},
      {"byte that starts nothing", "a\xFFz", "a?z"},
      {"cut-off sequence: each byte", "\xE1\x84", "??"},
      {"overlong form: each byte", "\xC0\x80", "??"},
      {"encoded surrogate: one sequence", "\xED\xA0\x80", "?"},
      {"beyond U+10FFFF",
       "a\xF4\x90\x80\x80"
       "b",
       "a?b"},
      {"good then cut off", "가\xE0\xA4", "\xB0\xA1??"},
      {"ascii untouched", "WINWORD.EXE\t1", "WINWORD.EXE\t1"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(codepage::utf8ToCp949(c.utf8), c.cp949) << c.label;
}

struct Cp949Case {
  const char* label;
  std::string cp949;
  std::string utf8;
};

// A lead byte takes the next byte along only if that can be a trail byte. In B0 20 78 the blank
// can't, so B0 alone becomes "?" and " x" survives. C9 A1 has a valid shape without a character,
// so the pair gives a single "?".
TEST(Codepage, Cp949ToUtf8AndUtf16Cases) {
  const Cp949Case cases[] = {
      {"hangul", "\xC7\xD1", "한"},
      {"UHC-only syllable", "\x8C\x63", "똠"},
      {"trail byte 'A'", "\x81\x41", "갂"},
      {"hanja", "\xEC\xE9", "一"},
      {"ideographic space", "\xA1\xA1", "\u3000"},
      {"lone lead byte at the end", "a\xB0", "a?"},
      {"lead byte before a space", "\xB0 x", "? x"},
      {"character then lone lead byte", "\xC7\xD1\xB0", "한?"},
      {"byte 0x80", "\x80", "?"},
      {"byte 0xFF", "\xFF", "?"},
      {"unassigned pair: one character", "\xC9\xA1", "?"},
      {"unassigned pair 0xFEFE", "\xFE\xFE", "?"},
  };
  for (const Cp949Case& c : cases) {
    EXPECT_EQ(codepage::cp949ToUtf8(c.cp949), c.utf8) << c.label;
    // UTF-16 follows the same rules; its "?" is one unit.
    std::u16string expected;
    // The expected UTF-16 is made from the UTF-8 column by way of cp949, which saves a third
    // column. That works because the characters expected there exist in cp949 and "?" is ASCII. As
    // it leans on the function under test, the two checks after the loop compare with literal
    // values.
    for (char16_t u : codepage::cp949ToUtf16(codepage::utf8ToCp949(c.utf8))) expected.push_back(u);
    EXPECT_EQ(codepage::cp949ToUtf16(c.cp949), expected) << c.label;
  }
  EXPECT_EQ(codepage::cp949ToUtf16("\xC7\xD1\xB1\xDB"), u"한글");
  EXPECT_EQ(codepage::cp949ToUtf16("a\xB0"), u"a?");
}

// A surrogate pair is two units but one character, so the emoji gives one "?". An unpaired half
// gives its own "?" and leaves its neighbour alone.
TEST(Codepage, Utf16ToCp949Cases) {
  const struct {
    const char* label;
    std::u16string utf16;
    std::string cp949;
  } cases[] = {
      {"hangul", u"\uD55C\uAE00", "\xC7\xD1\xB1\xDB"},
      {"UHC-only syllable", u"\uB620", "\x8C\x63"},
      {"emoji pair: one character", u"A\U0001F600B", "A?B"},
      {"lone high surrogate", u"\xD800x", "?x"},
      {"lone low surrogate", u"x\xDC00", "x?"},
      {"latin letter cp949 lacks", u"\u00E9", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(codepage::utf16ToCp949(c.utf16), c.cp949) << c.label;
}

TEST(Codepage, ConverterIsPresent) { EXPECT_TRUE(codepage::available()); }

TEST(Codepage, RoundTripsKoreanText) {
  const std::string utf8 = "한글과컴퓨터 2010";
  std::string cp949 = codepage::utf8ToCp949(utf8);
  EXPECT_EQ(cp949, "\xC7\xD1\xB1\xDB\xB0\xFA\xC4\xC4\xC7\xBB\xC5\xCD 2010");
  EXPECT_EQ(codepage::cp949ToUtf8(cp949), utf8);
}

TEST(Codepage, ReplacesWhatCp949Lacks) {
  EXPECT_EQ(codepage::utf8ToCp949("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
  EXPECT_EQ(codepage::utf8ToCp949("a\xFFz"), "a?z");              // not UTF-8
  std::u16string utf16 = u"A\u00E9\u4E2D\U0001F600B";             // e-acute, a CJK ideograph, an emoji
  std::string cp = codepage::utf16ToCp949(utf16);
  // Only the two ends and the presence of a "?" are checked, so the test doesn't fix what becomes
  // of the ideograph in the middle.
  EXPECT_EQ(cp.front(), 'A');
  EXPECT_EQ(cp.back(), 'B');
  EXPECT_NE(cp.find('?'), std::string::npos);
  EXPECT_EQ(codepage::utf16ToCp949(u"\xD800x"), "?x");  // an unpaired surrogate
  EXPECT_EQ(codepage::utf16ToCp949(u"\uD55C\uAE00"), codepage::utf8ToCp949("한글"));
}

TEST(Codepage, LowerCaseLeavesTrailBytesAlone) {
  // "\x81\x41" is one cp949 character whose trail byte looks like "A".
  EXPECT_EQ(codepage::toLower("WINWORD.EXE"), "winword.exe");
  // Lower-casing byte by byte would turn 81 41 into 81 61, which is another character. Only the
  // "B" after the pair may change.
  EXPECT_EQ(codepage::toLower("\x81\x41"
                              "B"),
            "\x81\x41"
            "b");
  EXPECT_TRUE(codepage::equalsNoCase("MicroSoft", "microsoft"));
  // The trail bytes differ as "A" and "a" do, yet the pairs are two different characters and must
  // not compare equal.
  EXPECT_FALSE(codepage::equalsNoCase("\x81\x41", "\x81\x61"));
}

// Control bytes appear as \x and two hex digits, except tab, LF and a CR directly before LF. The
// samples holding a zero byte or split escapes pass their length: "a\0b" would otherwise end after
// "a".
TEST(Codepage, TextFromOutsideIsShownHarmlesslyOnTheTerminal) {
  struct Case {
    const char* label;
    std::string cp949;
    std::string shown;
  } cases[] = {
      {"escape sequence", "\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
      {"bell, backspace, DEL",
       std::string("a\x07"
                   "b\x08"
                   "c\x7f",
                   6),
       "a\\x07b\\x08c\\x7F"},
      {"zero byte", std::string("a\0b", 3), "a\\x00b"},
      {"lone CR that would overwrite the line", "ok\rfake", "ok\\x0Dfake"},
      {"tab, line feed and CR LF stay", "a\tb\nc\r\n", "a\tb\nc\r\n"},
      {"plain text", "HQ_PC01.ipt", "HQ_PC01.ipt"},
  };
  for (const Case& c : cases) EXPECT_EQ(codepage::shownOnTerminal(c.cp949), c.shown) << c.label;
  // A double-byte character whose trail byte is no control stays one character.
  EXPECT_EQ(codepage::shownOnTerminal("\xB0\xA1\x1b"), codepage::cp949ToTerminal("\xB0\xA1") + "\\x1B");
}

TEST(Codepage, ControlsOfTerminalTextAreShownWithoutAConversion) {
  // UTF-8 from the arguments stays as it is; only the control bytes change.
  EXPECT_EQ(codepage::controlsShown("\xEA\xB0\x80\x1b[2J\tok\r\n"), "\xEA\xB0\x80\\x1B[2J\tok\r\n");
  EXPECT_EQ(codepage::controlsShown("a\rb"), "a\\x0Db");
}

}  // namespace
