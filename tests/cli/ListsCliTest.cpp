// quorvanta-cli lists encode and publish: a source is checked before anything
// is written, problems name their line, a replaced list in use is kept.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/MasterFile.h"

using namespace testing_support;

namespace {

// A checklist source (LF line ends) with the given rows; rows start at line 5.
std::string checklist(const std::vector<std::string>& rows) {
  // The header cell is the list's version: publish writes 2026010101 as the first field of
  // ver.dat.
  std::string text = "#HEADER_START\n2026010101\n#HEADER_END\n#CHECKLIST_START\n";
  for (const auto& r : rows) text += r + "\n";
  return text + "#CHECKLIST_END\n";
}

// Builds the nine cells a #CHECKLIST row needs, with exe in two of them. Rows with equal company
// and exe share their identity, whatever their id, because product and version are fixed.
std::string row(const std::string& id, const std::string& company, const std::string& exe) {
  return id + "\t" + company + "\tProduct\t1\t" + exe + "\t" + exe + "\t" + "Maker\tProduct\t1000";
}

class ListsCli : public ::testing::Test {
 protected:
  // Fixes the locale, so the messages compared here do not depend on the one the tests are started
  // in.
  void SetUp() override { testing_support::setEnv("LC_ALL", "C.UTF-8"); }
  // Both names are relative to home_. The target name matters beyond its place: checklist.dat
  // there makes the source a checklist and the file a list in use.
  RunResult encode(const std::string& source, const std::string& target,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"lists",  "encode",    home_.file(source), "-o", home_.file(target),
                                     "--home", home_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
  }
  // Returns standard output only; a failed decode therefore shows up as text that differs.
  std::string decoded(const std::string& name) {
    return runCli({"lists", "decode", home_.file(name), "--home", home_.path()}).out;
  }
  TempDir home_;
};

TEST_F(ListsCli, EncodeRefusesABadSourceNamingItsLineAndWritesNothing) {
  // Columns count bytes from 1: "1001" takes 1 to 4, the tab 5 and "A" 6, so the byte after it is
  // at column 7. The case of the lacking character is valid UTF-8 and fails only on the way to
  // cp949, so its message names no byte.
  struct Case {
    const char* label;
    std::string source;  // bytes of checklist.txt
    bool fromUtf8;
    std::string message;  // a part of standard error
  } cases[] = {
      {"UTF-8 without --from-utf8", checklist({row("1001", "한글과컴퓨터", "Hwp.exe")}), false,
       "checklist.txt:5: looks like UTF-8; use --from-utf8"},
      {"a byte that is no cp949", checklist({row("1001", "A\xFF", "a.exe")}), false,
       "checklist.txt:5: not valid cp949 (byte 0xFF at column 7)"},
      {"a lead byte without its trail byte", checklist({row("1001", "A\xB0", "a.exe")}), false,
       "checklist.txt:5: not valid cp949 (byte 0xB0 at column 7)"},
      {"invalid UTF-8", checklist({row("1001", "A\xC0\xAF", "a.exe")}), true,
       "checklist.txt:5: not valid UTF-8 (byte 0xC0 at column 7)"},
      {"a character cp949 lacks", checklist({row("1001", "A\xF0\x9F\x98\x80", "a.exe")}), true,
       "checklist.txt:5: a character that cp949 lacks"},
      {"an end marker missing", "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n", false,
       "checklist.txt: CHECKLIST DAMAGED: #CHECKLIST_END missing (#CHECKLIST_START at line 4)"},
      {"a refused row", checklist({row("1001", "A", "a.exe"), "1002\tonly\tthree"}), false,
       "checklist.txt:6: CHECKLIST INSERT FALE : 1002\tonly\tthree (3 cells; #CHECKLIST has 9 columns)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Written anew for each case, so every run finds a list in use that it could replace.
    writeFile(home_.file("checklist.dat"), "old list");
    writeFile(home_.file("checklist.txt"), c.source);
    RunResult r = encode("checklist.txt", "checklist.dat",
                         c.fromUtf8 ? std::vector<std::string>{"--from-utf8"} : std::vector<std::string>{});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("checklist.dat: not written"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(home_.file("checklist.dat")), "old list");
    // A refused source must not start the replacement either, so no copy of the old list may
    // appear.
    EXPECT_FALSE(exists(home_.file("checklist.bak")));
  }
}

TEST_F(ListsCli, EncodeTakesLfLineEndsAndKeepsTheReplacedListInUse) {
  // cp949 with LF line ends: encoded with CR LF, so the list loads.
  writeFile(home_.file("checklist.txt"), ko(checklist({row("1001", "한글과컴퓨터", "Hwp.exe")})));
  // These bytes are no valid list; the copy must hold them all the same, so keeping the old file
  // does not depend on its content.
  writeFile(home_.file("checklist.dat"), "old list");
  RunResult r = encode("checklist.txt", "checklist.dat");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(home_.file("checklist.bak")), "old list");
  EXPECT_NE(r.err.find("the replaced list is kept as " + home_.file("checklist.bak")), std::string::npos)
      << r.err;
  // Decoding shows what was stored: the LF of the source has become CR LF, and the Korean company
  // name is unchanged in cp949.
  EXPECT_EQ(decoded("checklist.dat"),
            ko("#HEADER_START\r\n2026010101\r\n#HEADER_END\r\n#CHECKLIST_START\r\n") +
                ko(row("1001", "한글과컴퓨터", "Hwp.exe")) + "\r\n#CHECKLIST_END\r\n");
  // Loads the result through check as well, which refuses a master list whose lines end in LF
  // alone.
  RunResult check = runCli({"check", home_.file("checklist.dat"), "--home", home_.path()});
  EXPECT_EQ(check.exitCode, 0) << check.err;

  // A list under another name is no list in use: nothing is kept.
  writeFile(home_.file("other.dat"), "old");
  ASSERT_EQ(encode("checklist.txt", "other.dat").exitCode, 0);
  EXPECT_FALSE(exists(home_.file("other.bak")));
}

TEST_F(ListsCli, EncodeTellsTheKindFromTheNameTheOptionOrTheSections) {
  const std::string filter = "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\nA\tB\t1\ta.exe\n#SWLIST_END\n";
  writeFile(home_.file("f.txt"), filter);
  EXPECT_EQ(encode("f.txt", "x.dat").exitCode, 0);  // #SWLIST: a filter
  EXPECT_EQ(encode("f.txt", "y.dat", {"--kind", "filter"}).exitCode, 0);
  // The target's name goes before the sections: the same source that passed as a filter is now
  // measured as a checklist and lacks its markers.
  RunResult asChecklist = encode("f.txt", "checklist.dat");
  EXPECT_EQ(asChecklist.exitCode, 1);
  EXPECT_NE(asChecklist.err.find("CHECKLIST DAMAGED: #CHECKLIST_START and #CHECKLIST_END missing"),
            std::string::npos)
      << asChecklist.err;

  // A header alone fits no kind and z.dat names none, so encode asks for the option and ends with
  // 1.
  writeFile(home_.file("h.txt"), "#HEADER_START\n1\n#HEADER_END\n");
  RunResult unknown = encode("h.txt", "z.dat");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("give --kind"), std::string::npos) << unknown.err;
  // A word that --kind does not know is a usage error, hence 2 and not 1.
  EXPECT_EQ(encode("h.txt", "z.dat", {"--kind", "list"}).exitCode, 2);
}

TEST_F(ListsCli, ARowShadowedByALaterRowIsNamedWithBothLines) {
  // Lines 5 and 7 share the identity (letter case aside): line 7 wins.
  // Line 6 only shares the program-file name, which tells nothing apart.
  writeFile(home_.file("checklist.txt"),
            checklist({row("1001", "Maker", "a.exe"), row("1002", "Other", "a.exe"),
                       row("1003", "MAKER", "A.EXE")}));
  // A shadowed row is only a warning: the list is still written and the status stays 0.
  RunResult r = encode("checklist.txt", "checklist.dat");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(
      r.err.find("checklist.txt:7: warning: same identity (COMPANY, PRODUCT, VERSION, ORIGINAL_FILE) as "
                 "line 5: DB_ID 1003 wins, DB_ID 1001 is never found"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("checklist.txt:6:"), std::string::npos) << r.err;
}

TEST_F(ListsCli, PublishRefusesTextThatIsNoCp949AndWarnsOfShadowedRows) {
  // Sources and published files have folders of their own, so a file found in out can only come
  // from publish.
  TempDir sources, out;
  const std::string package =
      "#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n#PACKAGE_END\n#SUB_START\n#SUB_END\n";
  const std::string filter = "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n";
  writeFile(sources.file("package.txt"), package);
  writeFile(sources.file("filter.txt"), filter);
  // Run twice on the same folders; only checklist.txt changes in between, so a different outcome
  // is due to that file.
  auto publish = [&] {
    return runCli({"lists", "publish", sources.path(), "-o", out.path(), "--home", home_.path()});
  };

  writeFile(sources.file("checklist.txt"), checklist({row("1001", "한글", "a.exe")}));  // UTF-8
  RunResult garbled = publish();
  EXPECT_EQ(garbled.exitCode, 1);
  EXPECT_NE(garbled.err.find("checklist.txt:5: looks like UTF-8; use --from-utf8"), std::string::npos)
      << garbled.err;
  // The package and filter sources are in order, yet one bad source must keep both the version
  // file and the checklist from being written.
  EXPECT_FALSE(exists(out.file("ver.dat")));
  EXPECT_FALSE(exists(out.file("checklist.dat")));

  writeFile(sources.file("checklist.txt"),
            ko(checklist({row("1001", "한글", "a.exe"), row("1002", "한글", "a.exe")})));
  RunResult shadowed = publish();
  ASSERT_EQ(shadowed.exitCode, 0) << shadowed.err;
  EXPECT_NE(shadowed.err.find("checklist.txt:6: warning: same identity"), std::string::npos) << shadowed.err;
  // One line ended with CR LF holds the header cells of the three lists, divided by bars:
  // 2026010101 from the checklist and 1 from each of the others.
  EXPECT_EQ(readFile(out.file("ver.dat")), "2026010101|1|1\r\n");
}

}  // namespace
