/*
 * TlsFile keeps totals as seven tables, each stored between a start and an end marker, and these
 * tests pin its bytes, its log lines and its state after success and failure. They take kEmpty or
 * kOnePc, damage or extend a copy, write it into a temporary folder and look at what load, save,
 * countRows and loadLists make of it. The tests for exportText and historyOf fill the tables row
 * by row instead and need no input file. A LogCapture has to exist before the call whose log lines
 * are checked.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "AuditFiles.h"
#include "SectionReaders.h"
#include "TestSupport.h"
#include "collect/TlsFile.h"
#include "core/Logger.h"

using collect_test::crlf;
using testing_support::ko;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The seven sections without rows, in the order save writes them. A saved file is compared with
// this byte for byte, so a moved marker, another line end or an extra row fails the test.
const std::string kEmpty =
    crlf({"#HEADER_START", "#HEADER_END", "#PACKAGE_START", "#PACKAGE_END", "#SWLIST_START", "#SWLIST_END",
          "#KEYLIST_START", "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END", "#USERINFO_START",
          "#USERINFO_END", "#PCHISTORY_START", "#PCHISTORY_END"});

// One PC with two programs. A history row holds status, LIST_ID, USERINFO_ID, file name and
// folder, and both ids are row numbers counted from 0: the row with AW.EXE ties #SWLIST row 1
// (Acme Writer 3) to #USERINFO row 0 (PC01). Rows added by a test need ten cells in #SWLIST and
// five in #PCHISTORY, or load leaves them out.
const std::string kOnePc = crlf({"#HEADER_START",
                                 "1",
                                 "#HEADER_END",
                                 "#PACKAGE_START",
                                 "#PACKAGE_END",
                                 "#SWLIST_START",
                                 "0\t1\t-\t-\t-\t-\tMicrosoft\tWindows XP Professional\t323400\t1",
                                 "120\t1\tAcme\tAcme Writer\t3\tAW.EXE\tAcme Corp\tAcme Writer 3\t990\t1",
                                 "#SWLIST_END",
                                 "#KEYLIST_START",
                                 "#KEYLIST_END",
                                 "#ADDLIST_START",
                                 "#ADDLIST_END",
                                 "#USERINFO_START",
                                 "Sales\tPC01\tkim\tIntel Pentium 4\tWindows XP Professional\t0\t-",
                                 "#USERINFO_END",
                                 "#PCHISTORY_START",
                                 "1\t0\t0\t-\tC:\\WINDOWS",
                                 "1\t1\t0\tAW.EXE\tC:\\Program Files\\Acme",
                                 "#PCHISTORY_END"});

// An object that has loaded nothing can still be saved, and save itself then sets the path and the
// loaded state. The second object shows that bare markers count as a whole file, not as a damaged
// one.
TEST(TlsFile, EmptyTotalsSaveAsMarkersAndLoadBack) {
  TempDir dir;
  TlsFile tls;
  ASSERT_TRUE(tls.save(dir.file("e.tls")));
  EXPECT_TRUE(tls.isLoaded());
  EXPECT_EQ(tls.path(), dir.file("e.tls"));
  EXPECT_EQ(readFile(dir.file("e.tls")), kEmpty);
  TlsFile back;
  ASSERT_TRUE(back.load(dir.file("e.tls")));
  for (DataTable* t : back.sections()) EXPECT_EQ(t->rowCount(), 0) << t->name();
}

TEST(TlsFile, LoadSaveRoundTripKeepsEveryByte) {
  TempDir dir;
  writeFile(dir.file("a.tls"), kOnePc);
  TlsFile tls;
  LogCapture log;
  ASSERT_TRUE(tls.load(dir.file("a.tls")));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(tls.swList().rowCount(), 2);
  // DISP_PRODUCT is the eighth cell. The fourth holds "Acme Writer" without the 3, so columns that
  // slipped would be noticed here.
  EXPECT_EQ(tls.table("#SWLIST")->cell(1, "DISP_PRODUCT"), "Acme Writer 3");
  EXPECT_EQ(tls.table("#HEADER")->cell(0, "QuorvantaVer"), "1");
  EXPECT_EQ(tls.table("#pchistory"), nullptr);  // names are exact
  // Saved under another name, so the comparison below can't be met by the input file itself.
  ASSERT_TRUE(tls.save(dir.file("b.tls")));
  EXPECT_EQ(readFile(dir.file("b.tls")), kOnePc);
}

// One broken marker spoils the whole file: load returns false, logs a single line and leaves each
// table empty, even #SWLIST, which stands complete before the damage in the first two cases.
TEST(TlsFile, DamagedFilesAreRefusedWhole) {
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"ADDLIST end missing",
       [] {
         std::string t = kOnePc;
         // 14 is the marker's 12 characters plus CR LF. The whole line goes, so no blank line is
         // left that could be the cause of the refusal.
         t.erase(t.find("#ADDLIST_END\r\n"), 14);
         return t;
       }()},
      {"end before start",
       [] {
         std::string t = kOnePc;
         // 28 is 14 + 2 + 12: start marker, CR LF, end marker. Both markers are still there
         // afterwards, so load has to notice their order.
         t.replace(t.find("#KEYLIST_START\r\n#KEYLIST_END"), 28, "#KEYLIST_END\r\n#KEYLIST_START");
         return t;
       }()},
      {"header missing", kOnePc.substr(kOnePc.find("#PACKAGE_START"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("d.tls"), c.text);
    TlsFile tls;
    LogCapture log;
    EXPECT_FALSE(tls.load(dir.file("d.tls")));
    EXPECT_FALSE(tls.isLoaded());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"TLS DAMAGED"});
    for (DataTable* t : tls.sections()) EXPECT_EQ(t->rowCount(), 0) << t->name();
  }
}

TEST(TlsFile, MissingFileAndUnwritableTarget) {
  TempDir dir;
  TlsFile tls;
  LogCapture log;
  EXPECT_FALSE(tls.load(dir.file("none.tls")));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "TLS FILE OPEN FAIL : No such file or directory");

  log.clear();
  writeFile(dir.file("a.tls"), kOnePc);
  ASSERT_TRUE(tls.load(dir.file("a.tls")));
  // A save that fails after a good load clears the loaded state but keeps the tables, so the two
  // #SWLIST rows are still there at the end.
  EXPECT_FALSE(tls.save(dir.file("no/such/folder.tls")));
  ASSERT_EQ(log.lines().size(), 1u);
  // With position 0, rfind can match at the very start and nowhere else. This checks the prefix
  // and leaves the system's reason behind it open.
  EXPECT_EQ(log.lines()[0].rfind("TLS CREATE FAIL : ", 0), 0u) << log.lines()[0];
  EXPECT_FALSE(tls.isLoaded());
  EXPECT_EQ(tls.swList().rowCount(), 2);
}

// Unlike a damaged marker, a bad row costs just that row: load still returns true and the rows
// around it are kept. Each refused row gives two log lines, a general one and one that names the
// section, both with the row's text.
TEST(TlsFile, RefusedRowsAreLoggedAndSkipped) {
  TempDir dir;
  std::string text = kOnePc;
  // Nine cells instead of ten; an empty middle cell; an empty last cell.
  text.insert(text.find("#SWLIST_END"), "7\t1\tA\tB\t1\tb.exe\tA\tB\t5\r\n");
  text.insert(text.find("#KEYLIST_END"), "K\t\t1\tk.exe\t1\r\n");
  text.insert(text.find("#ADDLIST_END"), "A\tB\t1\ta.exe\t\r\n");
  writeFile(dir.file("r.tls"), text);
  TlsFile tls;
  LogCapture log;
  ASSERT_TRUE(tls.load(dir.file("r.tls")));
  EXPECT_EQ(tls.swList().rowCount(), 2);
  ASSERT_EQ(tls.keyList().rowCount(), 1);
  // Where the empty cell stands decides the row's fate. In the middle it is stored as "-" and the
  // row stays; as the last cell, as in the #ADDLIST row, it has the row refused.
  EXPECT_EQ(tls.keyList().cell(0, "PRODUCT"), "-");
  EXPECT_EQ(tls.addList().rowCount(), 0);
  EXPECT_EQ(tls.history().rowCount(), 2);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "MULTI TABLE ADD FALSE : 7\t1\tA\tB\t1\tb.exe\tA\tB\t5",
                             "TLS SWLIST INSERT FALE : 7\t1\tA\tB\t1\tb.exe\tA\tB\t5",
                             "MULTI TABLE ADD FALSE : A\tB\t1\ta.exe\t",
                             "TLS ADDLIST INSERT FALE : A\tB\t1\ta.exe\t",
                         }));
}

// A history large enough to be kept as its lines reads, logs and saves as a
// small one: a row with an empty middle cell gets "-", a refused row is
// logged and left out, lines ended by LF alone save with CR LF.
TEST(TlsFile, ALargeHistoryReadsLogsAndSavesAsASmallOne) {
  struct Case {
    const char* what;
    std::string odd;    // the line put in the middle ("": none)
    std::string saved;  // what the table holds for it ("": nothing)
    bool logged;
  };
  const std::vector<Case> cases = {
      {"plain rows", "", "", false},
      {"an empty middle cell", "1\t0\t\tx.exe\tC:\\X\r\n", "1\t0\t-\tx.exe\tC:\\X", false},
      {"an empty last cell", "1\t0\t5\tx.exe\t\r\n", "", true},
      {"a line ended by LF alone", "1\t0\t5\tx.exe\tC:\\LF\n", "1\t0\t5\tx.exe\tC:\\LF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // rows goes into the file, want is what must come back from save. The two differ in the odd
    // line alone.
    std::string rows, want;
    // 5000 rows of about 42 bytes make some 209 KB of history. The third cell counts from 0 to
    // 4999, so a row can be told from its neighbours.
    for (int i = 0; i < 5000; ++i) {
      const std::string row = "1\t0\t" + std::to_string(i) + "\tprogram.exe\tC:\\Program Files\\P" +
                              std::to_string(i % 7) + "\r\n";
      rows += row;
      want += row;
      // The odd line follows row 2500, deep inside the block, with thousands of plain rows on both
      // sides that it must not disturb.
      if (i == 2500 && !c.odd.empty()) {
        rows += c.odd;
        if (!c.saved.empty()) want += c.saved + "\r\n";
      }
    }
    std::string text = kOnePc;
    const size_t end = text.find("#PCHISTORY_END");
    // 18 is the marker's 16 characters plus CR LF, which puts start on the first history row. The
    // rows of kOnePc between start and end are replaced.
    const size_t start = text.find("#PCHISTORY_START\r\n") + 18;
    text.replace(start, end - start, rows);
    std::string expected = text;
    // expected begins as a copy of text, so the generated rows stand at the same offset and can be
    // swapped for want.
    expected.replace(start, rows.size(), want);
    TempDir dir;
    writeFile(dir.file("large.tls"), text);
    TlsFile tls;
    LogCapture log;
    ASSERT_TRUE(tls.load(dir.file("large.tls")));
    EXPECT_EQ(tls.history().rowCount(), 5000 + (c.saved.empty() ? 0 : 1));
    if (c.logged)
      EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : 1\t0\t5\tx.exe\t",
                                                       "TLS PCHISTORY INSERT FALE : 1\t0\t5\tx.exe\t"}));
    else
      EXPECT_TRUE(log.lines().empty());
    // A kept odd line moves the last row from index 4999 to 5000. Its USERINFO_ID stays 4999,
    // which shows that rows behind the odd line are still found at the right index.
    EXPECT_EQ(tls.history().cell(4999 + (c.saved.empty() ? 0 : 1), "USERINFO_ID"), "4999");
    ASSERT_TRUE(tls.save(dir.file("saved.tls")));
    EXPECT_EQ(readFile(dir.file("saved.tls")), expected);
  }
}

// The first column tells the list: 0 #PACKAGE, 1 #SWLIST, 2 #KEYLIST, 3 #ADDLIST. Vendor and
// product of a #SWLIST row come from its cells seven and eight: the Windows row has "-" in cells
// three and four, yet exports as Microsoft, Windows 7. Package rows show "-" for version and file
// name. A 2 in the second #SWLIST cell puts MAC into the last column.
TEST(TlsFile, ExportListsTheFourListsWithKindAndMac) {
  TempDir dir;
  TlsFile tls;
  tls.packageList().addRowText(ko("1903\t한글과컴퓨터\t한컴오피스 2010\t264000\t2"), "\t");
  tls.swList().addRowText("0\t1\t-\t-\t-\t-\tMicrosoft\tWindows 7\t0\t3", "\t");
  tls.swList().addRowText("55\t2\tAcme\tAW\t3\tAW\tAcme\tAcme Writer\t99\t1", "\t");
  tls.keyList().addRowText("K\tKP\t2\tk.exe\t4", "\t");
  tls.addList().addRowText("A\tAP\t1\ta.exe\t1", "\t");
  ASSERT_TRUE(tls.exportText(dir.file("t.xls")));
  EXPECT_EQ(readFile(dir.file("t.xls")), ko("구분\t저작권사\t프로그램명\t버전\t원본파일명\t설치갯수\t비고\r\n"
                                            "0\t한글과컴퓨터\t한컴오피스 2010\t-\t-\t2\t\r\n") +
                                             "1\tMicrosoft\tWindows 7\t-\t-\t3\t\r\n"
                                             "1\tAcme\tAcme Writer\t3\tAW\t1\tMAC\r\n"
                                             "2\tK\tKP\t2\tk.exe\t4\t\r\n"
                                             "3\tA\tAP\t1\ta.exe\t1\t\r\n");

  LogCapture log;
  EXPECT_FALSE(tls.exportText(dir.file("no/such/t.xls")));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("TLS EXCEL CREATE FAIL : ", 0), 0u);
}

// A cell that begins with + or @ gets an apostrophe in front, so a spreadsheet takes it as text. A
// lone "-" stands for an empty cell and stays bare. The text searched for runs from one CR LF to
// the next, so the whole line is pinned.
TEST(TlsFile, ExportQuotesCellsThatASpreadsheetWouldEvaluate) {
  TempDir dir;
  TlsFile tls;
  tls.keyList().addRowText("+cmd|' /C calc'!A0\t@P\t-\t-\t4", "\t");
  ASSERT_TRUE(tls.exportText(dir.file("t.xls")));
  const std::string text = readFile(dir.file("t.xls"));
  EXPECT_NE(text.find("\r\n2\t'+cmd|' /C calc'!A0\t'@P\t-\t-\t4\t\r\n"), std::string::npos) << text;
}

TEST(TlsFile, HistoryOfOneEntryInHistoryOrder) {
  TlsFile tls;
  for (const char* h : {"1\t3\t0\ta.exe\tC:\\A", "1\t2\t1\tb.exe\tC:\\B", "2\t3\t1\tk.exe\tC:\\K",
                        "1\t3\t2\tc.exe\tC:\\C", "1\t03\t3\td.exe\tC:\\D"})
    tls.history().addRowText(h, "\t");
  // The lists start with old content to show that historyOf replaces it and doesn't append to it.
  // Afterwards the three run in parallel: entry i of each comes from the same history row.
  std::vector<int> users = {9};
  StringList exes = {"x"}, paths = {"y"};
  tls.historyOf("1", "3", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{0, 2}));
  EXPECT_EQ(exes, (StringList{"a.exe", "c.exe"}));
  EXPECT_EQ(paths, (StringList{"C:\\A", "C:\\C"}));

  // LIST_ID is compared as text, so "03" finds user 3 and the query for "3" above did not.
  tls.historyOf("1", "03", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{3}));
  tls.historyOf("1", "4", users, exes, paths);
  EXPECT_TRUE(users.empty() && exes.empty() && paths.empty());

  // Rows appended after a query are found by the next one.
  tls.history().addRowText("1\t3\t7\te.exe\tC:\\E", "\t");
  tls.historyOf("1", "3", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{0, 2, 7}));
  // A user index that is no number reads as -1.
  tls.history().addRowText("3\t0\tx\tf.exe\tC:\\F", "\t");
  tls.historyOf("3", "0", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{-1}));
  // Statuses and list numbers outside the usual forms are found by their
  // texts as well.
  for (const char* h : {"7\t3\t4\tg.exe\tC:\\G", "1\t99999999\t5\th.exe\tC:\\H", "1\t+3\t6\ti.exe\tC:\\I"})
    tls.history().addRowText(h, "\t");
  for (const auto& [status, listId, user] : std::vector<std::tuple<const char*, const char*, int>>{
           {"7", "3", 4}, {"1", "99999999", 5}, {"1", "+3", 6}}) {
    tls.historyOf(status, listId, users, exes, paths);
    EXPECT_EQ(users, (std::vector<int>{user})) << status << " " << listId;
  }
  // The rows added since, with status 7 and with LIST_ID "+3", must not turn up under "1" and "3",
  // although +3 has the same value.
  tls.historyOf("1", "3", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{0, 2, 7}));
}

}  // namespace

namespace {

// Inserts in front of the first occurrence of before, which the text must contain:
// std::string::insert throws std::out_of_range for npos. The inserted lines have to bring their
// own line ends.
std::string insertedBefore(std::string text, const std::string& before, const std::string& lines) {
  text.insert(text.find(before), lines);
  return text;
}

// History rows added before `marker` until it starts `offset` bytes into the
// file.
std::string historyPaddedTo(const std::string& text, const std::string& marker, size_t offset) {
  // offset must lie at least 37 bytes behind the marker's present place, room for one row and its
  // line end. With less, the unsigned subtraction that counts the y's would wrap round.
  const size_t at = text.find(marker);
  const std::string row = "1\t1\t0\tAW.EXE\tC:\\Program Files\\Acme\\";
  std::string rows;
  while (at + rows.size() + 2 * (row.size() + 3) < offset) rows += row + "x\r\n";
  // The loop adds rows of 38 bytes (35, an x, CR LF) while more than 76 bytes are missing, which
  // leaves 39 to 76 for this last row. With 50 missing it takes 50 - 35 - 2 = 13 y's, and the
  // marker then starts exactly at offset.
  rows += row + std::string(offset - at - rows.size() - row.size() - 2, 'y') + "\r\n";
  return insertedBefore(text, marker, rows);
}

}  // namespace

TEST(TlsFile, ListsAndCountsReadAsLoadReadsThem) {
  // The last two cases set a marker at the edge of a 1 MiB buffer. At piece - 7, "#PCHIST" ends
  // one read and "ORY_END" begins the next. If the reader's buffer changes in size, this number
  // has to follow, or the cases no longer touch an edge. The '#' at the end of the last case's
  // search text picks the second start marker, as the first is followed by a history row.
  const size_t piece = size_t{1} << 20;
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"one PC", kOnePc},
      {"refused rows in the lists and in the PCs and history",
       insertedBefore(
           insertedBefore(insertedBefore(kOnePc, "#SWLIST_END", "7\t1\tA\tB\t1\tb.exe\tA\tB\t5\r\n"),
                          "#USERINFO_END", "too\tfew\r\n"),
           "#PCHISTORY_END", "1\t1\r\n")},
      {"LF line ends and a stray CR", insertedBefore(
                                          [] {
                                            // Dropping the CR leaves the LF in place, so each
                                            // search finds the next pair until none is left. The
                                            // row inserted afterwards has its two CRs before a
                                            // tab, inside the line and not at its end.
                                            std::string t = kOnePc;
                                            for (size_t at; (at = t.find("\r\n")) != std::string::npos;)
                                              t.erase(at, 1);
                                            return t;
                                          }(),
                                          "#KEYLIST_END", "K\tP\r\r\t1\tk.exe\t1\n")},
      {"empty totals", kEmpty},
      {"history end marker damaged",
       insertedBefore(kOnePc, "#PCHISTORY_END", "#PCHISTORY_START\r\n") + "#PCHISTORY_START\r\n"},
      {"history end marker across the read buffer's edge",
       historyPaddedTo(kOnePc, "#PCHISTORY_END", piece - 7)},
      {"history start marker after the buffer's edge",
       historyPaddedTo(insertedBefore(kOnePc, "#PCHISTORY_END", "#PCHISTORY_START\r\n"),
                       "#PCHISTORY_START\r\n#", piece + 3)},
  };
  TempDir dir;
  const std::string path = dir.file("t.tls");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(path, c.text);
    // The shared check gets countRows and loadLists as callbacks and holds both against a full
    // load of the same path, for damaged files as well as whole ones.
    section_readers::expectReadersMatchLoad<TlsFile>(
        path, "TLS", {true, true, true, true, true, false, false},
        [&](TlsFile& f, std::vector<int>& counts) { return f.countRows(path, counts); },
        [&](TlsFile& f) { return f.loadLists(path); });
  }
}
