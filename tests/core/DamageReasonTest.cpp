/*
 * Checks the sentence that explains why a sectioned text counts as damaged. Sections are tested in
 * the given order and the first one at fault is named, with line numbers counted from 1. An empty
 * answer means that the markers are in order.
 */
#include <gtest/gtest.h>

#include "core/DamageReason.h"

namespace {

TEST(DamageReason, NamesTheFirstMarkerAtFaultWithItsLine) {
  const std::vector<std::string> sections = {"#HEADER", "#SWLIST"};
  struct Case {
    const char* label;
    std::string text;  // lines end in LF (positioned reading)
    std::string reason;
  } cases[] = {
      {"sound", "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n", ""},
      {"sound with CR before the marker",
       "\r#HEADER_START\r\n1\r\n#HEADER_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n", ""},
      {"both markers missing", "#HEADER_START\n1\n#HEADER_END\n", "#SWLIST_START and #SWLIST_END missing"},
      {"end missing", "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\nrow\n",
       "#SWLIST_END missing (#SWLIST_START at line 4)"},
      {"start missing", "#HEADER_START\n1\n#HEADER_END\nrow\n#SWLIST_END\n",
       "#SWLIST_START missing (#SWLIST_END at line 5)"},
      {"end before start", "#HEADER_START\n1\n#HEADER_END\n#SWLIST_END\n#SWLIST_START\n",
       "#SWLIST_END at line 4 comes before #SWLIST_START at line 5"},
      {"the last equal marker counts",
       "#HEADER_START\n#HEADER_END\n#HEADER_START\n#SWLIST_START\n#SWLIST_END\n",
       "#HEADER_END at line 2 comes before #HEADER_START at line 3"},
      {"a marker with a trailing blank is none",
       "#HEADER_START \n1\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n",
       "#HEADER_START missing (#HEADER_END at line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sectioned::damageReasonOfText(c.text, sections), c.reason);
  }
}

// A list is cut at CR LF only, so with LF alone no marker fills a line and both are reported
// missing although their texts are there.
TEST(DamageReason, AMasterListWithLfLineEndsIsOneLine) {
  EXPECT_EQ(sectioned::damageReasonOfList("#HEADER_START\n1\n#HEADER_END\n", {"#HEADER"}),
            "#HEADER_START and #HEADER_END missing; the lines end in LF alone, a master list needs CR LF");
  EXPECT_EQ(sectioned::damageReasonOfList("#HEADER_START\r\n1\r\n#HEADER_END\r\n", {"#HEADER"}), "");
}

}  // namespace
