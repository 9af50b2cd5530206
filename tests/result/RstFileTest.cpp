/*
 * These tests save, load, mark, export and stream RstFile results in temporary folders and compare
 * the files byte by byte, together with the log lines. Most start from threePrograms(), written to
 * disk as a stored result and loaded, then changed and saved to a second file whose text is
 * compared with an expected StoredResult. Failure paths are checked for three things: the return
 * value, the logged text and what stays on disk or in the tables. The data-file limit is state
 * shared by the whole process, so DataFileLimit must end before another limit or test starts.
 */
#include <gtest/gtest.h>

#include "ResultFiles.h"
#include "SectionReaders.h"
#include "TestSupport.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "result/RstFile.h"

using result_test::crlf;
using result_test::pc;
using result_test::StoredResult;
using testing_support::ko;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The data-file limit lowered for a test while it lives.
struct DataFileLimit {
  // The limit belongs to the process, not to one RstFile. The destructor passes 0 to end the
  // override, also when an ASSERT leaves the test early.
  explicit DataFileLimit(uint64_t bytes) { datainput::setMaxFileBytesForTesting(bytes); }
  ~DataFileLimit() { datainput::setMaxFileBytesForTesting(0); }
};

// A result without rows still has all five sections, each as a start and an end marker in this
// fixed order. The size of this text also serves as the exact boundary in the limit test.
const std::string kEmpty =
    crlf({"#HEADER_START", "#HEADER_END", "#BASEINFO_START", "#BASEINFO_END", "#SWLIST_START", "#SWLIST_END",
          "#USERINFO_START", "#USERINFO_END", "#PCHISTORY_START", "#PCHISTORY_END"});

// Three programs on two PCs; program 1 has installations on both.
StoredResult threePrograms() {
  // The first cell of a history row is the position of its program in r.sw, counted from 0, and
  // the second is the position of the PC in r.users. The eighth cell of a program row is its
  // install count and agrees with the history: program 0 has two rows, program 1 has two and
  // program 2 has one.
  StoredResult r;
  r.sw = {"0\t1\t1\tMicrosoft\tWindows 7\t-\t-\t2\t1\t150000",
          "120\t1\t1\tAcme\tWriter\t3\tAW.EXE\t2\t0\t990", "0\t2\t1\tK\tKP\t1\tk.exe\t1\t0\t0"};
  r.users = {pc("PC01", "0"), pc("PC02")};
  r.history = {"0\t0\t-\tC:\\WINDOWS", "1\t0\tAW.EXE\tC:\\A", "2\t1\tk.exe\tC:\\K", "0\t1\t-\tC:\\WINDOWS",
               "1\t1\tAW.EXE\tC:\\A"};
  return r;
}

TEST(RstFile, EmptyResultSavesAsMarkersAndLoadsBack) {
  TempDir dir;
  RstFile rst;
  ASSERT_TRUE(rst.save(dir.file("e.rst")));
  EXPECT_EQ(readFile(dir.file("e.rst")), kEmpty);
  RstFile back;
  ASSERT_TRUE(back.load(dir.file("e.rst")));
  EXPECT_TRUE(back.isLoaded());
  // A freshly loaded result counts as changed, even though nothing was edited since the load.
  EXPECT_TRUE(back.isChanged());
  EXPECT_EQ(back.path(), dir.file("e.rst"));
  for (DataTable* t : back.sections()) EXPECT_EQ(t->rowCount(), 0) << t->name();
}

// No result file is made that the readers would refuse; the one in place
// stays.
TEST(RstFile, ASaveOverTheDataFileLimitFailsAndReplacesNothing) {
  TempDir dir;
  writeFile(dir.file("e.rst"), "before");
  RstFile rst;
  {
    // One byte less than the file needs. Together with the second half of the test this pins the
    // boundary: a file of exactly the limit is written, one a single byte larger is refused.
    DataFileLimit limit(kEmpty.size() - 1);
    LogCapture log;
    EXPECT_FALSE(rst.save(dir.file("e.rst")));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"RST CREATE FAIL : larger than " + std::to_string(kEmpty.size() - 1) +
                                       " bytes, the limit of a data file"});
    EXPECT_EQ(readFile(dir.file("e.rst")), "before");
  }
  // The first limit ended with the block above. Were it still alive, its destructor would later
  // lift this one.
  DataFileLimit limit(kEmpty.size());
  ASSERT_TRUE(rst.save(dir.file("e.rst")));
  EXPECT_EQ(readFile(dir.file("e.rst")), kEmpty);
}

TEST(RstFile, LoadGivesEveryRowItsMemoryCells) {
  TempDir dir;
  RstFile rst;
  ASSERT_TRUE(rst.load(threePrograms().write(dir.file("a.rst"))));
  ASSERT_EQ(rst.swList().rowCount(), 3);
  // The stored row has ten cells and load appends two: MAX_CNT, here the install count 2, and
  // DELETE, which starts as N. History rows get only the DELETE cell.
  EXPECT_EQ(rst.swList().rowText(1), "120\t1\t1\tAcme\tWriter\t3\tAW.EXE\t2\t0\t990\t2\tN");
  EXPECT_EQ(rst.history().rowText(4), "1\t1\tAW.EXE\tC:\\A\tN");
  EXPECT_EQ(rst.table("#HEADER")->cell(0, "QuorvantaVer"), "1");
  EXPECT_EQ(rst.table("#BASEINFO")->rowCount(), 0);
  // Section names are matched with their case, and an unknown name gives a null pointer rather
  // than an empty table.
  EXPECT_EQ(rst.table("#swlist"), nullptr);
  // Saved unchanged, the history comes grouped by program.
  ASSERT_TRUE(rst.save(dir.file("b.rst")));
  // Within one program the rows keep the order of the loaded file, so PC 0 still comes before PC
  // 1.
  StoredResult grouped = threePrograms();
  grouped.history = {"0\t0\t-\tC:\\WINDOWS", "0\t1\t-\tC:\\WINDOWS", "1\t0\tAW.EXE\tC:\\A",
                     "1\t1\tAW.EXE\tC:\\A", "2\t1\tk.exe\tC:\\K"};
  EXPECT_EQ(readFile(dir.file("b.rst")), grouped.text());
}

TEST(RstFile, SaveLeavesDeletedRowsOutAndRenumbersTheHistory) {
  TempDir dir;
  RstFile rst;
  ASSERT_TRUE(rst.load(threePrograms().write(dir.file("a.rst"))));
  // Marking a program also marks its installations: history rows 1 and 4 carry SW_ID 1, so both
  // turn to Y while row 0 stays N.
  ASSERT_TRUE(rst.markDeleted(1));
  EXPECT_EQ(rst.swList().cell(1, "DELETE"), "Y");
  EXPECT_EQ(rst.history().cell(1, "DELETE"), "Y");
  EXPECT_EQ(rst.history().cell(4, "DELETE"), "Y");
  EXPECT_EQ(rst.history().cell(0, "DELETE"), "N");
  // A single installation set aside by the grid is left out as well.
  rst.history().setCell(3, "DELETE", "Y");

  ASSERT_TRUE(rst.save(dir.file("b.rst")));
  StoredResult expected = threePrograms();
  // With program 1 gone, program 2 moves up to position 1 and its history row is written with 1
  // instead of 2. The install count of program 0 stays 2 although one of its two history rows is
  // left out: saving does not recount.
  expected.sw = {"0\t1\t1\tMicrosoft\tWindows 7\t-\t-\t2\t1\t150000", "0\t2\t1\tK\tKP\t1\tk.exe\t1\t0\t0"};
  // Grouped by program: the history of the kept rows in their new order.
  expected.history = {"0\t0\t-\tC:\\WINDOWS", "1\t1\tk.exe\tC:\\K"};
  EXPECT_EQ(readFile(dir.file("b.rst")), expected.text());
  // The tables in memory keep their rows and marks.
  EXPECT_EQ(rst.swList().rowCount(), 3);
  // The renumbering happens only in the written file. In memory SW_ID must go on matching the
  // unchanged row positions, or later marks would hit the wrong program.
  EXPECT_EQ(rst.history().cell(2, "SW_ID"), "2");

  RstFile back;
  ASSERT_TRUE(back.load(dir.file("b.rst")));
  ASSERT_EQ(back.swList().rowCount(), 2);
  // DELETE and MAX_CNT are not stored. Loading sets them anew, so the earlier marks do not come
  // back.
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(back.swList().cell(r, "DELETE"), "N");
    EXPECT_EQ(back.swList().cell(r, "MAX_CNT"), back.swList().cell(r, "INSTALL_CNT"));
  }
}

TEST(RstFile, SaveDropsHistoryRowsThatNameNoProgram) {
  TempDir dir;
  StoredResult r;
  r.sw = {"0\t1\t1\tM\tW\t-\t-\t1\t0\t0"};
  r.users = {pc("PC01")};
  // With one program only "0" names a row: "5" is past the end, and "00" does not match because it
  // is not the number's plain form. Loading keeps all three rows; it is the save that drops two.
  r.history = {"0\t0\t-\tC:\\W", "5\t0\ta.exe\tC:\\A", "00\t0\tb.exe\tC:\\B"};
  RstFile rst;
  ASSERT_TRUE(rst.load(r.write(dir.file("a.rst"))));
  ASSERT_EQ(rst.history().rowCount(), 3);
  ASSERT_TRUE(rst.save(dir.file("b.rst")));
  r.history = {"0\t0\t-\tC:\\W"};
  EXPECT_EQ(readFile(dir.file("b.rst")), r.text());
}

TEST(RstFile, RefusedRowsAreLoggedWithTheirAppendedCells) {
  TempDir dir;
  StoredResult r;
  // A row needs exactly its section's number of cells, so one cell too many is refused just like
  // one too few. The load itself still succeeds with the remaining rows. Each refusal gives two
  // lines, one from the table and one from the reader. The count appended to the EXTRA row is
  // logged as 0, although its eighth cell is 1.
  r.sw = {"0\t1\t1\tM\tW\t-\t-\t1\t0\t0\tEXTRA", "1\t1\t1\tA\tB\t1\tb.exe\t1\t0\t10"};
  r.users = {pc("PC01"), "too\tfew"};
  r.history = {"1\t0\tb.exe", "0\t0\tb.exe\tC:\\B"};
  RstFile rst;
  LogCapture log;
  ASSERT_TRUE(rst.load(r.write(dir.file("a.rst"))));
  EXPECT_EQ(rst.swList().rowCount(), 1);
  EXPECT_EQ(rst.userInfo().rowCount(), 1);
  EXPECT_EQ(rst.history().rowCount(), 1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "MULTI TABLE ADD FALSE : 0\t1\t1\tM\tW\t-\t-\t1\t0\t0\tEXTRA\t0\tN",
                             "RST SWLIST INSERT FALE : 0\t1\t1\tM\tW\t-\t-\t1\t0\t0\tEXTRA\t0\tN",
                             "MULTI TABLE ADD FALSE : too\tfew",
                             "RST USERINFO INSERT FALE : too\tfew",
                             "MULTI TABLE ADD FALSE : 1\t0\tb.exe\tN",
                             "RST PCHISTORY INSERT FALE : 1\t0\tb.exe\tN",
                         }));
}

TEST(RstFile, DamagedOrMissingFilesLoadNothing) {
  TempDir dir;
  const std::string good = threePrograms().text();
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"no user end marker",
       [&] {
         std::string t = good;
         // The marker has 13 characters and its line end 2, so 15 removes the whole line and
         // leaves no empty one behind.
         t.erase(t.find("#USERINFO_END\r\n"), 15);
         return t;
       }()},
      {"end before start", crlf({"#HEADER_START", "#HEADER_END", "#BASEINFO_START", "#BASEINFO_END",
                                 "#SWLIST_END", "0\t1\t1\tM\tW\t-\t-\t1\t0\t0", "#SWLIST_START",
                                 "#USERINFO_START", "#USERINFO_END", "#PCHISTORY_START", "#PCHISTORY_END"})},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    writeFile(dir.file("d.rst"), c.text);
    RstFile rst;
    LogCapture log;
    EXPECT_FALSE(rst.load(dir.file("d.rst"))) << c.label;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"RST DAMAGED"}) << c.label;
    EXPECT_FALSE(rst.isLoaded()) << c.label;
    for (DataTable* t : rst.sections()) EXPECT_EQ(t->rowCount(), 0) << c.label << " " << t->name();
  }
  RstFile missing;
  LogCapture log;
  EXPECT_FALSE(missing.load(dir.file("none.rst")));
  ASSERT_EQ(log.lines().size(), 1u);
  // Only the start is compared, since the rest of the line depends on the reason for the failure.
  EXPECT_EQ(log.lines()[0].rfind("RST FILE OPEN FAIL : ", 0), 0u);
}

// A load told its progress reads as any other; one stopped by it fails
// without a log line and without rows.
TEST(RstFile, ALoadStoppedByItsProgressKeepsNothingAndLogsNothing) {
  TempDir dir;
  const std::string path = threePrograms().write(dir.file("r.rst"));
  uint64_t lastDone = 0;
  RstFile told;
  // The callback gets the bytes done so far, and its last call must report the whole file.
  // Returning true lets the reading go on; false stops it.
  told.setReadProgress([&](uint64_t done, uint64_t) {
    lastDone = done;
    return true;
  });
  ASSERT_TRUE(told.load(path));
  EXPECT_EQ(lastDone, threePrograms().text().size());
  EXPECT_EQ(told.history().rowCount(), 5);

  RstFile stopped;
  stopped.setReadProgress([](uint64_t, uint64_t) { return false; });
  LogCapture log;
  EXPECT_FALSE(stopped.load(path));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(stopped.isLoaded());
  for (DataTable* t : stopped.sections()) EXPECT_EQ(t->rowCount(), 0) << t->name();
}

TEST(RstFile, FailedSaveKeepsTheOldFileAndClearsTheLoadedFlag) {
  TempDir dir;
  RstFile rst;
  ASSERT_TRUE(rst.load(threePrograms().write(dir.file("a.rst"))));
  LogCapture log;
  // The folders do not exist, so the new file cannot be created. The result keeps its old path,
  // but isLoaded() turns false.
  EXPECT_FALSE(rst.save(dir.file("no/such/folder/b.rst")));
  EXPECT_FALSE(rst.isLoaded());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("RST CREATE FAIL : ", 0), 0u);
  EXPECT_EQ(rst.path(), dir.file("a.rst"));
  EXPECT_EQ(readFile(dir.file("a.rst")), threePrograms().text());
}

TEST(RstFile, MarkDeletedOfAMissingRowChangesNothing) {
  TempDir dir;
  RstFile rst;
  ASSERT_TRUE(rst.load(threePrograms().write(dir.file("a.rst"))));
  // Valid rows are 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(rst.markDeleted(3));
  EXPECT_FALSE(rst.markDeleted(-1));
  for (int h = 0; h < rst.history().rowCount(); ++h) EXPECT_EQ(rst.history().cell(h, "DELETE"), "N");
  EXPECT_TRUE(rst.update());
  EXPECT_TRUE(rst.isLoaded());
  EXPECT_TRUE(rst.isChanged());
}

TEST(RstFile, ExportWritesCopiesAndRates) {
  TempDir dir;
  StoredResult r;
  // The third cell decides the MAC remark, where 2 stands for a Mac program. Copies are installed
  // minus licensed and the rate is copies * 100 / installed in whole numbers: 7 and 2 give 5 and
  // 71, 4 and 1 give 3 and 75. More licences than installations, or a count that is no number,
  // gives 0 and 0.
  r.sw = {
      "1\t1\t1\tA\tSeven\t1\ta.exe\t7\t2\t10",  // 5 copies, 500 / 7 = 71
      "2\t1\t1\tA\tAll\t1\tb.exe\t7\t7\t10",    // fully licensed
      "3\t1\t2\tA\tMac\t1\tc.exe\t4\t1\t10",    // a Mac program
      "4\t1\t1\tA\tGone\t1\td.exe\t2\t0\t10",   // deleted below
      "5\t1\t1\tA\tZero\t1\te.exe\t0\t0\t10",   // counts a hand edit can leave:
      "6\t1\t1\tA\tDash\t1\tf.exe\t-\t0\t10",   // written as 0 copies at 0 percent
      "7\t1\t1\tA\tOver\t1\tg.exe\t3\t5\t10",  "8\t1\t1\tA\tBadRight\t1\th.exe\t3\tx\t10",
  };
  RstFile rst;
  ASSERT_TRUE(rst.load(r.write(dir.file("a.rst"))));
  // Row 3 is the program named Gone. It is missing from the expected export below.
  rst.markDeleted(3);
  ASSERT_TRUE(rst.exportText(dir.file("a.xls")));
  EXPECT_EQ(readFile(dir.file("a.xls")),
            ko("저작권사\t프로그램명\t버전\t원본파일명\t설치수량\t정품수량\t복제수량\t불법복제율(%)"
               "\t구분\t비고\r\n") +
                crlf({"A\tSeven\t1\ta.exe\t7\t2\t5\t71\t1\t", "A\tAll\t1\tb.exe\t7\t7\t0\t0\t1\t",
                      "A\tMac\t1\tc.exe\t4\t1\t3\t75\t1\tMAC", "A\tZero\t1\te.exe\t0\t0\t0\t0\t1\t",
                      "A\tDash\t1\tf.exe\t-\t0\t0\t0\t1\t", "A\tOver\t1\tg.exe\t3\t5\t0\t0\t1\t",
                      "A\tBadRight\t1\th.exe\t3\tx\t0\t0\t1\t"}));
  LogCapture log;
  EXPECT_FALSE(rst.exportText(dir.file("no/such/a.xls")));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("RST EXCEL CREATE FAIL : ", 0), 0u);
}

TEST(RstFile, ExportQuotesCellsThatASpreadsheetWouldEvaluate) {
  TempDir dir;
  StoredResult r;
  // A leading "-" or "=" would make a spreadsheet read the cell as a formula. The export puts an
  // apostrophe in front, while number cells stay as they are.
  r.sw = {"1\t1\t1\t-2+3+cmd\t=A1\t1\ta.exe\t7\t2\t10"};
  RstFile rst;
  ASSERT_TRUE(rst.load(r.write(dir.file("a.rst"))));
  ASSERT_TRUE(rst.exportText(dir.file("a.xls")));
  const std::string text = readFile(dir.file("a.xls"));
  EXPECT_NE(text.find("\r\n'-2+3+cmd\t'=A1\t1\ta.exe\t7\t2\t5\t71\t1\t\r\n"), std::string::npos) << text;
}

}  // namespace

TEST(RstFile, ProgramsAndCountsReadAsLoadReadsThem) {
  // Each case changes its own copy of threePrograms(), so no change reaches the next case.
  auto with = [](const std::function<void(StoredResult&)>& change) {
    StoredResult r = threePrograms();
    change(r);
    return r.text();
  };
  const std::string good = threePrograms().text();
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"three programs", good},
      {"refused rows in every section", with([](StoredResult& r) {
         r.sw.push_back("0\t1\t1\tM\tW\t-\t-\t1\t0\t0\tEXTRA");
         r.sw.push_back("9\t1\t1\tM\tW\t-\t-\t1\t0");
         r.users.push_back("too\tfew");
         r.history.push_back("1\t0\tb.exe");
         r.history.push_back("");
       })},
      {"empty cells and CR bytes", with([](StoredResult& r) {
         r.sw.push_back("5\t1\t1\tM\t\tV\t-\t1\t0\t0\r");
         r.history.push_back("\r1\t0\t\tC:\\B");
       })},
      {"no history end", good.substr(0, good.find("#PCHISTORY_END"))},
      {"empty result", kEmpty},
      {"many history rows", with([](StoredResult& r) {
         // At 34 bytes a row this makes about 1.36 MB of history, and the short row after it must
         // still be found and refused at the very end.
         for (int i = 0; i < 40000; ++i) r.history.push_back("1\t0\tAW.EXE\tC:\\Program Files\\Acme");
         r.history.push_back("1\t0");
       })},
  };
  TempDir dir;
  const std::string path = dir.file("r.rst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(path, c.text);
    // countRows() and loadPrograms() read the same file as load(), and the helper compares their
    // results with it, for damaged files as well.
    section_readers::expectReadersMatchLoad<RstFile>(
        path, "RST", {true, true, true, false, false},
        [&](RstFile& f, std::vector<int>& counts) { return f.countRows(path, counts); },
        [&](RstFile& f) { return f.loadPrograms(path); });
  }
}
