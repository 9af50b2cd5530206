/*
 * Drives quorvanta-cli through runCli and checks exit codes, both output streams, written files
 * and the log. The fixture's temporary home is handed over with --home, so a run finds its program
 * folder there and leaves its log in CheckOut/LOGS below it. MasterFile::scramble with kDefaultKey
 * makes encoded lists for check to read, and gives the bytes that lists encode must produce. Two
 * table tests cover bad command lines: one pairs arguments with an exit code, the other demands
 * that the reason stand before the usage text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/MasterFile.h"

using testing_support::ko;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// GoogleTest builds a new fixture for each test, so home starts empty and a log found there comes
// from that test's own runs.
class CliTest : public ::testing::Test {
 protected:
  TempDir home;
  // Takes a copy, so the caller's list stays as it was. The option goes last to keep the command
  // first: {"check", f} becomes check f --home PATH.
  std::vector<std::string> withHome(std::vector<std::string> args) {
    args.push_back("--home");
    args.push_back(home.path());
    return args;
  }
  // Joins the files of the log folder, so a test need not know a log's name. directory_iterator
  // throws if the folder is missing, so call this only after a run that has logged. The order of
  // files is unspecified: search for single lines, not for a sequence.
  std::string log() {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(home.file("CheckOut/LOGS")))
      all += readFile(e.path().string());
    return all;
  }
};

TEST_F(CliTest, EncodeThenDecodeGivesTheLinesBack) {
  const std::string list = "#CHECKLIST_START\r\n#CHECKLIST_END\r\n";
  // The blank header line matters for the way back: decode prints it as "-", while the encoded
  // file must still hold the source's bytes unchanged.
  writeFile(home.file("plain.txt"), "#HEADER_START\r\n" + ko("한글") + "\r\n\r\n#HEADER_END\r\n" + list);
  auto enc = runCli(withHome({"lists", "encode", home.file("plain.txt"), "-o", home.file("checklist.dat")}));
  ASSERT_EQ(enc.exitCode, 0) << enc.err;
  EXPECT_EQ(readFile(home.file("checklist.dat")),
            MasterFile::scramble(readFile(home.file("plain.txt")), MasterFile::kDefaultKey));
  // Without -o, decode prints the list to standard output, so dec.out is compared byte for byte,
  // still in cp949.
  auto dec = runCli(withHome({"lists", "decode", home.file("checklist.dat")}));
  ASSERT_EQ(dec.exitCode, 0) << dec.err;
  EXPECT_EQ(dec.out, "#HEADER_START\r\n" + ko("한글") + "\r\n-\r\n#HEADER_END\r\n" + list);
}

TEST_F(CliTest, EncodeFromUtf8Source) {
  // Two conversions show at once: the text goes in as UTF-8 with LF and must come out as cp949
  // with CR LF. The name x.dat tells no kind, so #SWLIST has to.
  writeFile(home.file("src.txt"), "#HEADER_START\n한글\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n");
  ASSERT_EQ(
      runCli(withHome({"lists", "encode", "--from-utf8", home.file("src.txt"), "-o", home.file("x.dat")}))
          .exitCode,
      0);
  auto dec = runCli(withHome({"lists", "decode", home.file("x.dat")}));
  EXPECT_EQ(dec.out,
            "#HEADER_START\r\n" + ko("한글") + "\r\n#HEADER_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n");
}

TEST_F(CliTest, CheckPrintsSectionsOrTheDamage) {
  // One header row and one checklist row of nine cells, which gives the count 1 for both sections
  // below.
  writeFile(home.file("checklist.dat"),
            MasterFile::scramble("#HEADER_START\r\n1\r\n#HEADER_END\r\n#CHECKLIST_START\r\n"
                                 "1\ta\tb\t1\tc\td\te\tf\t0\r\n#CHECKLIST_END\r\n",
                                 MasterFile::kDefaultKey));
  auto ok = runCli(withHome({"check", home.file("checklist.dat")}));
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "#HEADER\t1\n#CHECKLIST\t1\n");

  // Only the opening header marker is there, so the list counts as damaged. The name filter.bak is
  // enough for the message to speak of a filter.
  writeFile(home.file("filter.bak"), MasterFile::scramble("#HEADER_START\r\n", MasterFile::kDefaultKey));
  auto bad = runCli(withHome({"check", home.file("filter.bak")}));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("FILTER DAMAGED"), std::string::npos) << bad.err;
  // The same words must reach the log, set off by " - " and ended with CR LF.
  EXPECT_NE(log().find(" - FILTER DAMAGED\r\n"), std::string::npos);

  // x.ipt was never made, so the system's own reason follows the program's text. The Korean
  // sentence is compared without ko, as standard error carries it in UTF-8.
  auto missing = runCli(withHome({"check", home.file("x.ipt")}));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("IPT FILE OPEN FAIL : No such file or directory"), std::string::npos);
  EXPECT_NE(missing.err.find("해당 파일이 존재하지 않거나 손상되었습니다."), std::string::npos);
}

TEST_F(CliTest, ExportOfAnAuditFile) {
  writeFile(
      home.file("a.ipt"),
      "#HEADER_START\r\n1\t20261223_101500\t-\r\n#HEADER_END\r\n#USERINFO_START\r\ng\tp\tu\tc\to\t0\t-\r\n"
      "#USERINFO_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n#KEYLIST_START\r\nA\tB\t1\ta.exe\ta.exe\tC:\\A\r\n"
      "#KEYLIST_END\r\n#ADDLIST_START\r\n#ADDLIST_END\r\n");
  auto r = runCli(withHome({"export", home.file("a.ipt"), "-o", home.file("a.xls")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The export is tab-separated cp949 text despite the .xls name. The PC kind 0 becomes a word,
  // the user row's last cell is dropped, and the #KEYLIST row gains a 2 in front and an empty cell
  // behind.
  EXPECT_EQ(readFile(home.file("a.xls")),
            ko("그룹명\tPC명\t사용자명\tPC기종\tOS명\tPC종류\r\ng\tp\tu\tc\to\t브랜드 PC\r\n\r\n"
               "구분\t저작권사\t프로그램명\t버전\t원본파일명\t실행파일명\t파일경로\r\n"
               "2\tA\tB\t1\ta.exe\ta.exe\tC:\\A\t\r\n"));
}

// Exit status 2 stands for a wrong command line and 1 for a file that cannot be read; asking for
// help is no error and gives 0.
TEST_F(CliTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{}, 2},
      {{"nosuch"}, 2},
      {{"--help"}, 0},
      {{"lists", "--help"}, 0},
      {{"lists", "frobnicate"}, 2},
      {{"lists", "encode", "x"}, 2},
      {{"export", "--help"}, 0},
      {{"export", "a.ipt"}, 2},
      {{"export", "a.doc", "-o", "b"}, 2},
      {{"check", "--help"}, 0},
      {{"check", "--bogus", "x.ipt"}, 2},
      {{"check", "notes.txt"}, 2},    // a file of no kind this program knows
      {{"check", "missing.txt"}, 1},  // cannot be read
  };
  // With only a header section, neither the name nor the sections tell a kind, hence 2.
  // missing.txt is deliberately not created, hence 1.
  writeFile(home.file("notes.txt"), "#HEADER_START\r\nnotes\r\n#HEADER_END\r\n");
  for (const auto& c : cases) {
    // Works on a copy, so the label built below shows the arguments as the table has them, without
    // temporary paths.
    std::vector<std::string> args = c.args;
    // The files of check's cases are in the program folder.
    if (args.size() == 2 && args[0] == "check" && args[1].find(".txt") != std::string::npos)
      args[1] = home.file(args[1]);
    // The empty case runs without --home; with it the command line would no longer be empty.
    auto r = runCli(args.empty() ? args : withHome(args));
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(r.exitCode, c.exit) << label << r.err;
  }
}

// A usage error says what is missing or wrong before the usage text.
TEST_F(CliTest, UsageErrorsNameTheArgument) {
  // Each reason begins with the command, and with the subcommand once that is known: "lists
  // frobnicate" is reported by lists, "lists decode" by lists decode.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"add"}, "quorvanta-cli add: IPT is missing"},
      {{"add", "a.ipt"}, "quorvanta-cli add: FILE is missing"},
      {{"collect"}, "quorvanta-cli collect: IPT is missing"},
      {{"export", "a.ipt"}, "quorvanta-cli export: -o OUT is missing"},
      {{"export", "-o", "b.xls"}, "quorvanta-cli export: FILE is missing"},
      {{"check"}, "quorvanta-cli check: FILE is missing"},
      {{"check", "a", "b"}, "quorvanta-cli check: one FILE at a time"},
      {{"identify"}, "quorvanta-cli identify: FILE is missing"},
      {{"audit", "extra"}, "quorvanta-cli audit: extra: unexpected argument"},
      {{"update", "http://x/"}, "quorvanta-cli update: http://x/: unexpected argument"},
      {{"lists"}, "quorvanta-cli lists: decode, encode or publish is missing"},
      {{"lists", "frobnicate"}, "quorvanta-cli lists: frobnicate: not decode, encode or publish"},
      {{"lists", "decode"}, "quorvanta-cli lists decode: FILE.dat is missing"},
      {{"lists", "publish", "src"}, "quorvanta-cli lists publish: -o OUT_DIR is missing"},
  };
  for (const auto& c : cases) {
    auto r = runCli(withHome(c.args));
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(r.exitCode, 2) << label;
    // The position is kept to compare the order. An absent reason gives npos, the largest size_t,
    // so the comparison with the usage text fails too.
    const size_t reason = r.err.find(c.reason);
    EXPECT_NE(reason, std::string::npos) << label << r.err;
    EXPECT_LT(reason, r.err.find("usage:")) << label << r.err;
  }
}

}  // namespace
