#include <gtest/gtest.h>

#include "core/Codepage.h"

namespace {

TEST(Codepage, RoundTripsKoreanText) {
  const std::string utf8 = "한글과컴퓨터 2010";
  std::string cp949 = codepage::utf8ToCp949(utf8);
  EXPECT_EQ(cp949, "\xC7\xD1\xB1\xDB\xB0\xFA\xC4\xC4\xC7\xBB\xC5\xCD 2010");
  EXPECT_EQ(codepage::cp949ToUtf8(cp949), utf8);
}

TEST(Codepage, ReplacesWhatCp949Lacks) {
  EXPECT_EQ(codepage::utf8ToCp949("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
  EXPECT_EQ(codepage::utf8ToCp949("a\xFFz"), "a?z");              // not UTF-8
  std::u16string utf16 = u"A\u00E9\u4E2D\U0001F600B";           // e-acute, a CJK ideograph, an emoji
  std::string cp = codepage::utf16ToCp949(utf16);
  EXPECT_EQ(cp.front(), 'A');
  EXPECT_EQ(cp.back(), 'B');
  EXPECT_NE(cp.find('?'), std::string::npos);
  EXPECT_EQ(codepage::utf16ToCp949(u"\xD800x"), "?x");  // an unpaired surrogate
  EXPECT_EQ(codepage::utf16ToCp949(u"\uD55C\uAE00"), codepage::utf8ToCp949("한글"));
}

TEST(Codepage, LowerCaseLeavesTrailBytesAlone) {
  // "\x81\x41" is one cp949 character whose trail byte looks like "A".
  EXPECT_EQ(codepage::toLower("WINWORD.EXE"), "winword.exe");
  EXPECT_EQ(codepage::toLower("\x81\x41" "B"), "\x81\x41" "b");
  EXPECT_TRUE(codepage::equalsNoCase("MicroSoft", "microsoft"));
  EXPECT_FALSE(codepage::equalsNoCase("\x81\x41", "\x81\x61"));
}

}  // namespace
