/*
 * Counts small made-up audits into totals and checks the rows, the history, the log and the saved
 * bytes that come out. The fixture holds a package list and empty totals; add() writes an audit to
 * its own file and counts it, and after the test the same files are counted again by three routes
 * that must save equal bytes. Reference does the same counting by plain searches and serves as the
 * yardstick for a long random run. The collection tests drive collectAuditFiles and
 * CollectionThread, whose questions about failed files are answered by a sink or by callbacks.
 * Injected file faults and the lowered size limit outlast a call, so a test clears them before it
 * goes on.
 */
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

#include "AuditFiles.h"
#include "TestSupport.h"
#include "collect/Collection.h"
#include "collect/PreparedAudit.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "data/RowRules.h"
#include "platform/Files.h"

using collect_test::Audit;
using collect_test::osRow;
using collect_test::program;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The data-file limit lowered for a test while it lives.
struct DataFileLimit {
  // The destructor sets 0, which lifts the lowered limit, and does not put back an earlier value,
  // so two of these must not overlap. It also has to be gone before TearDown saves its own totals.
  explicit DataFileLimit(uint64_t bytes) { datainput::setMaxFileBytesForTesting(bytes); }
  ~DataFileLimit() { datainput::setMaxFileBytesForTesting(0); }
};

// A fresh fixture is built for each test, so tls starts empty and rows get the numbers 0, 1, 2 in
// the order they are first counted. Tests that need another package list or other totals call
// AddIPT on their own objects, and those audits are not replayed afterwards.
class AggregationTest : public ::testing::Test {
 protected:
  TempDir dir;
  PackageFile package;
  TlsFile tls;
  // Goes into the name of each audit file, so adding the same Audit twice makes two files and
  // counts as two PCs.
  int files = 0;

  void SetUp() override {
    // Suite 900 with the components 101, 102, 105 and two editions; suite 910
    // has no edition at all.
    ASSERT_TRUE(collect_test::writePackage(
        dir.file("package.dat"), {"900\tAcme\tSuite\t101;102;105", "910\tZeta\tNoEdition\t201;202"},
        {"900\tPro\t500\t101;102;105;", "900\t-\t300\t101;102;"}, package));
  }
  // Every audit add() takes is added again at the end, into fresh totals,
  // each of the ways an audit reaches the rules: read from its file
  // (AddIPT), read ahead from its bytes as the collection's workers read it,
  // and with its rows turned into cell lists first. All must save the same
  // bytes.
  std::vector<std::string> added;
  // The path is noted before the audit is counted, so a refused audit is replayed in TearDown too
  // and has to be refused alike by the other routes.
  bool add(const Audit& audit) {
    added.push_back(audit.write(dir.file("a" + std::to_string(files++) + ".ipt")));
    return tls.AddIPT(added.back(), &package);
  }
  // Way 0 goes straight to AddIPT. Ways 1 and 2 return once their audit has loaded; when it does
  // not load they drop through to AddIPT, so a bad file still meets the ordinary refusal.
  void addTheWay(TlsFile& totals, const std::string& path, int way) {
    if (way == 1) {
      auto bytes = std::make_shared<std::string>();
      int err = 0;
      IptFile audit;
      PreparedAudit prepared;
      if (sectioned::readWhole(path, false, *bytes, err) && TlsFile::prepareBytes(bytes, audit, prepared)) {
        totals.addAudit(audit, &package, prepared);
        return;
      }
    } else if (way == 2) {
      IptFile audit;
      if (audit.load(path)) {
        // Asking for row 0 is what makes a list turn its rows into cell lists; an empty list has
        // no row 0 to ask for.
        for (MultiTable* list : {&audit.swList(), &audit.keyList(), &audit.addList()})
          if (list->rowCount() > 0) list->row(0);
        totals.addAudit(audit, &package);
        return;
      }
    }
    totals.AddIPT(path, &package);
  }
  // The three results are compared with each other and not with tls, because a test may have
  // loaded tls from a file, reordered it or added rows by hand. After a fatal failure the replay
  // is skipped, as it would only add noise to the first error.
  void TearDown() override {
    if (added.empty() || HasFatalFailure()) return;
    std::string saved[3];
    for (int way = 0; way < 3; ++way) {
      TlsFile totals;
      for (const std::string& path : added) addTheWay(totals, path, way);
      ASSERT_TRUE(totals.save(dir.file("way.tls")));
      saved[way] = readFile(dir.file("way.tls"));
    }
    EXPECT_EQ(saved[1], saved[0]) << "read ahead from the bytes";
    EXPECT_EQ(saved[2], saved[0]) << "rows as cell lists";
  }
  // Gives each row as its tab-separated text in table order, so a comparison checks cells, counts
  // and row order at once.
  std::vector<std::string> rows(const MultiTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.rowCount(); ++i) out.push_back(t.rowText(i));
    return out;
  }
  using Rows = std::vector<std::string>;
};

// No totals file is made that the readers would refuse: over the limit the
// save fails before it replaces anything and names the limit; at the limit
// it is saved and loads.
TEST_F(AggregationTest, ASaveOverTheDataFileLimitFailsAndReplacesNothing) {
  Audit a;
  a.sw = {osRow("Windows XP Professional", "323400"), program("300", "Acme", "Writer")};
  ASSERT_TRUE(add(a));
  ASSERT_TRUE(tls.save(dir.file("t.tls")));
  // The size of a good save is the exact limit to test around: one byte less must fail, the size
  // itself must pass. The old content is then replaced with "before", so that a failed save that
  // touched the file would show.
  const uint64_t needed = readFile(dir.file("t.tls")).size();
  writeFile(dir.file("t.tls"), "before");
  {
    DataFileLimit limit(needed - 1);
    LogCapture log;
    EXPECT_FALSE(tls.save(dir.file("t.tls")));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"TLS CREATE FAIL : larger than " + std::to_string(needed - 1) +
                                       " bytes, the limit of a data file"});
    EXPECT_EQ(readFile(dir.file("t.tls")), "before");
  }
  // The same limit holds for reading, so loading the file back shows that the writer and the
  // reader agree on the boundary.
  DataFileLimit limit(needed);
  ASSERT_TRUE(tls.save(dir.file("t.tls")));
  TlsFile back;
  EXPECT_TRUE(back.load(dir.file("t.tls")));
}

// Operating systems share DB_ID 0, so the number alone would merge them. The two XP audits meet in
// row 0 with a count of 2, and Windows 2000 opens row 1. The history follows: LIST_ID 0, 0, 1 for
// the users 0, 1, 2.
TEST_F(AggregationTest, OperatingSystemEntriesAreToldApartByNameAndPrice) {
  Audit a;
  a.sw = {osRow("Windows XP Professional", "323400")};
  ASSERT_TRUE(add(a));
  ASSERT_TRUE(add(a));
  a.sw = {osRow("Windows 2000", "200000")};
  ASSERT_TRUE(add(a));
  EXPECT_EQ(rows(tls.swList()), (Rows{"0\t1\t-\t-\t-\t-\tMicrosoft\tWindows XP Professional\t323400\t2",
                                      "0\t1\t-\t-\t-\t-\tMicrosoft\tWindows 2000\t200000\t1"}));
  EXPECT_EQ(rows(tls.history()),
            (Rows{"1\t0\t0\t-\tC:\\WINDOWS", "1\t0\t1\t-\tC:\\WINDOWS", "1\t1\t2\t-\tC:\\WINDOWS"}));
  EXPECT_EQ(tls.userInfo().rowCount(), 3);
}

// A Windows program is found by DB_ID and GUBUN alone, so the second audit counts into the first
// row although its names and price differ, and that row keeps its first texts and the price 100.
// For a Mac audit names and price must match as well: two equal ones make a count of 2, and the
// price 150 opens a row of its own.
TEST_F(AggregationTest, WindowsProgramsAreOneRowMacProgramsGoByNamesToo) {
  Audit win, winOther, mac, macOther;
  win.sw = {program("300", "Acme", "Writer")};
  winOther.sw = {program("300", "Acme Corp", "Writer 2", "999")};
  mac.version = "6";
  mac.sw = {program("300", "Acme", "Writer")};
  macOther.version = "6";
  macOther.sw = {program("300", "Acme", "Writer", "150")};
  for (const Audit* a : {&win, &winOther, &mac, &mac, &macOther}) ASSERT_TRUE(add(*a));
  EXPECT_EQ(rows(tls.swList()), (Rows{"300\t1\tCo\tWriter\t1\tp300.exe\tAcme\tWriter\t100\t2",
                                      "300\t2\tCo\tWriter\t1\tp300.exe\tAcme\tWriter\t100\t2",
                                      "300\t2\tCo\tWriter\t1\tp300.exe\tAcme\tWriter\t150\t1"}));
}

// On Windows 101, 102 and 105 would fold into Suite(Pro). From a Mac they stay three programs with
// three history rows, and the registered and added entries leave no trace in the lists or in the
// history.
TEST_F(AggregationTest, MacAuditsGiveUserAndProgramsOnly) {
  Audit mac;
  mac.version = "6";
  mac.sw = {program("101"), program("102"), program("105")};
  mac.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
  mac.adds = {"A\tAP\t1\ta.exe\ta.exe\tC:\\A"};
  ASSERT_TRUE(add(mac));
  EXPECT_EQ(tls.userInfo().rowCount(), 1);
  EXPECT_EQ(tls.packageList().rowCount(), 0);
  EXPECT_EQ(tls.swList().rowCount(), 3);
  EXPECT_EQ(tls.swList().cell(0, "GUBUN"), "2");
  EXPECT_EQ(tls.keyList().rowCount(), 0);
  EXPECT_EQ(tls.addList().rowCount(), 0);
  EXPECT_EQ(tls.history().rowCount(), 3);
}

TEST_F(AggregationTest, SuiteEditions) {
  // A suite's members found in the audit are sorted by number and joined, and the whole text must
  // equal an edition's member list. The order 105, 101, 102 gives "101;102;105;", the edition Pro
  // at 500; 101 and 102 alone give the unnamed edition at 300; 101 alone fits none and stays a
  // program.
  struct Case {
    const char* label;
    std::vector<std::string> ids;
    Rows packages;
    Rows programs;  // DB_IDs counted on their own
    // An empty list means that the case does not check the history, not that no rows are expected.
    // Where rows are given, they run from the last member in the audit to the first.
    Rows history;
  } cases[] = {
      {"all three: the named edition",
       {"105", "101", "102"},
       {"900\tAcme\tSuite(Pro)\t500\t1"},
       {},
       {"0\t0\t0\tp102.exe\tC:\\P102", "0\t0\t0\tp101.exe\tC:\\P101", "0\t0\t0\tp105.exe\tC:\\P105"}},
      {"two: the edition without a name", {"101", "7", "102"}, {"900\tAcme\tSuite\t300\t1"}, {"7"}, {}},
      {"one: no edition", {"101"}, {}, {"101"}, {}},
      {"a second copy of a component stays a program",
       {"101", "102", "101"},
       {"900\tAcme\tSuite\t300\t1"},
       {"101"},
       {}},
      {"a suite without editions is never counted", {"201", "202"}, {}, {"201", "202"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case counts into new totals, since counts left by the case before would change the
    // package rows it expects.
    TlsFile fresh;
    Audit a;
    for (const auto& id : c.ids) a.sw.push_back(program(id));
    ASSERT_TRUE(fresh.AddIPT(a.write(dir.file("s.ipt")), &package));
    EXPECT_EQ(rows(fresh.packageList()), c.packages);
    Rows programs;
    for (int i = 0; i < fresh.swList().rowCount(); ++i) programs.push_back(fresh.swList().cell(i, "DB_ID"));
    EXPECT_EQ(programs, c.programs);
    if (!c.history.empty()) {
      Rows packageHistory;
      for (const auto& h : rows(fresh.history()))
        if (h[0] == '0') packageHistory.push_back(h);
      EXPECT_EQ(packageHistory, c.history);
    }
  }
}

// The suite counts once for each PC, while the history takes one row for each member: 2 PCs with 3
// members make 6 rows. The last row belongs to the second PC, user row 1.
TEST_F(AggregationTest, TwoPcsWithOneEditionCountTwiceWithSixHistoryRows) {
  Audit a;
  a.sw = {program("101"), program("102"), program("105")};
  ASSERT_TRUE(add(a));
  ASSERT_TRUE(add(a));
  EXPECT_EQ(rows(tls.packageList()), (Rows{"900\tAcme\tSuite(Pro)\t500\t2"}));
  EXPECT_EQ(tls.history().rowCount(), 6);
  EXPECT_EQ(tls.history().cell(5, "USERINFO_ID"), "1");
}

TEST_F(AggregationTest, AComponentLeftByOneSuiteCanBeClaimedByALaterOne) {
  PackageFile two;
  // Suite 1 wants 101 and 301 but only has an edition of both; suite 2 takes 101 alone.
  ASSERT_TRUE(collect_test::writePackage(dir.file("two.dat"), {"1\tA\tOne\t101;301", "2\tB\tTwo\t101"},
                                         {"1\t-\t10\t101;301;", "2\tSolo\t20\t101;"}, two));
  Audit a;
  a.sw = {program("101")};
  ASSERT_TRUE(tls.AddIPT(a.write(dir.file("x.ipt")), &two));
  // Suite 1 finds 101, but "101;" is none of its editions, so the row has to stay in the audit.
  // Only then can suite 2 take it, which leaves no program behind.
  EXPECT_EQ(rows(tls.packageList()), (Rows{"2\tB\tTwo(Solo)\t20\t1"}));
  EXPECT_EQ(tls.swList().rowCount(), 0);
}

// Company, product, version and original file make the identity; the running file and its path go
// to the history only. So other.exe in D:\K raises the count of the first row to 2, while version
// 2 gets its own row. The added list is searched by itself, so an equal entry there starts at 1
// under status 3.
TEST_F(AggregationTest, RegisteredAndAddedProgramsCountByIdentity) {
  Audit a;
  a.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K", "K\tKP\t1\tk.exe\tother.exe\tD:\\K",
            "K\tKP\t2\tk.exe\tk.exe\tC:\\K"};
  a.adds = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
  ASSERT_TRUE(add(a));
  EXPECT_EQ(rows(tls.keyList()), (Rows{"K\tKP\t1\tk.exe\t2", "K\tKP\t2\tk.exe\t1"}));
  EXPECT_EQ(rows(tls.addList()), (Rows{"K\tKP\t1\tk.exe\t1"}));
  EXPECT_EQ(rows(tls.history()), (Rows{"2\t0\t0\tk.exe\tC:\\K", "2\t0\t0\tother.exe\tD:\\K",
                                       "2\t1\t0\tk.exe\tC:\\K", "3\t0\t0\tk.exe\tC:\\K"}));
}

// Totals read from a file keep their rows in the file's bytes: audits counted
// into them go by the first equal row, a count that grows a digit is written
// beside the file's bytes (the rows around it keep theirs), a "-" cell and a
// refused row are read as the table model reads them, and the history is
// looked up by its texts.
TEST_F(AggregationTest, TotalsReadFromAFileCountOnByTheirFirstEqualRow) {
  writeFile(dir.file("old.tls"),
            "#HEADER_START\r\n1\r\n#HEADER_END\r\n#PACKAGE_START\r\n#PACKAGE_END\r\n"
            "#SWLIST_START\r\n"
            "301\t1\tCo\tP301\t1\tp.exe\tAcme\tP301\t100\t9\r\n"
            "301\t1\tCo\tP301\t1\tp.exe\tAcme\tSecond\t100\t5\r\n"
            "302\t1\tCo\t\t1\tq.exe\tAcme\tP302\t100\t1\r\n"
            "303\t1\tshort\r\n"
            "#SWLIST_END\r\n#KEYLIST_START\r\n#KEYLIST_END\r\n#ADDLIST_START\r\n#ADDLIST_END\r\n"
            "#USERINFO_START\r\ng\tpc0\tu\tcpu\tos\t0\t-\r\n#USERINFO_END\r\n"
            "#PCHISTORY_START\r\n1\t03\t0\tp.exe\tC:\\P\r\n1\t0\t0\tp.exe\tC:\\P\r\n"
            "1\t2\t0\tq.exe\tC:\\Q\r\n#PCHISTORY_END\r\n");
  LogCapture log;
  // The short row costs two log lines, one from the table and one from the totals, yet the load
  // succeeds and the rows around it stay.
  ASSERT_TRUE(tls.load(dir.file("old.tls")));
  EXPECT_EQ(log.lines(),
            (Rows{"MULTI TABLE ADD FALSE : 303\t1\tshort", "TLS SWLIST INSERT FALE : 303\t1\tshort"}));
  EXPECT_EQ(tls.swList().cell(2, "PRODUCT"), "-");

  Audit a;
  // 301 stands in the file twice. The first row goes from 9 to 10, one digit longer than the bytes
  // it was read from, and the second keeps its 5.
  a.sw = {program("301"), program("302")};
  ASSERT_TRUE(add(a));
  EXPECT_EQ(rows(tls.swList()), (Rows{"301\t1\tCo\tP301\t1\tp.exe\tAcme\tP301\t100\t10",
                                      "301\t1\tCo\tP301\t1\tp.exe\tAcme\tSecond\t100\t5",
                                      "302\t1\tCo\t-\t1\tq.exe\tAcme\tP302\t100\t2"}));
  std::vector<int> users;
  StringList exeFiles, paths;
  tls.historyOf("1", "0", users, exeFiles, paths);
  EXPECT_EQ(users, (std::vector<int>{0, 1}));  // "03" is not "0"
  tls.historyOf("1", "03", users, exeFiles, paths);
  EXPECT_EQ(paths, (StringList{"C:\\P"}));
  ASSERT_TRUE(tls.save(dir.file("new.tls")));
  EXPECT_NE(readFile(dir.file("new.tls"))
                .find("#SWLIST_START\r\n301\t1\tCo\tP301\t1\tp.exe\tAcme\tP301\t100\t10\r\n"
                      "301\t1\tCo\tP301\t1\tp.exe\tAcme\tSecond\t100\t5\r\n"),
            std::string::npos);
}

TEST_F(AggregationTest, RefusedAuditsLeaveTheTotalsAlone) {
  Audit good;
  good.sw = {program("300")};
  ASSERT_TRUE(add(good));
  // An empty user makes the audit fail as a whole. Its program 300 is already in the totals, so a
  // program counted before the refusal would show as a COUNT of 2 or as a second history row.
  Audit noUser = good;
  noUser.user = "";
  LogCapture log;
  EXPECT_FALSE(add(noUser));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"MULTI TABLE ADD FALSE : "});
  log.clear();
  EXPECT_FALSE(tls.AddIPT(dir.file("missing.ipt"), &package));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"IPT FILE OPEN FAIL : No such file or directory",
                                                   "AddIPT FAIL : " + dir.file("missing.ipt")}));
  EXPECT_EQ(tls.userInfo().rowCount(), 1);
  EXPECT_EQ(tls.swList().cell(0, "COUNT"), "1");
  EXPECT_EQ(tls.history().rowCount(), 1);
}

TEST_F(AggregationTest, OrderByVendorRewritesTheProgramHistory) {
  Audit a;
  a.sw = {program("1", "Acme"), program("2", "Adobe"), program("3", "Zeta"), program("4", "MICROSOFT")};
  a.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
  ASSERT_TRUE(add(a));
  // A history row with a LIST_ID that is not written as the row's number is
  // left alone, as are the other lists' rows.
  tls.history().addRowText("1\t03\t0\tx.exe\tC:\\X", "\t");
  // Listed vendors are swapped to the front one by one. Adobe trades places with Acme (rows 1 and
  // 0), then MICROSOFT in row 3 trades with Acme, now in row 1. Acme therefore ends in row 3,
  // behind Zeta, and its history goes from LIST_ID 0 to 3.
  tls.orderByVendor();
  Rows companies;
  for (int i = 0; i < 4; ++i) companies.push_back(tls.swList().cell(i, "DISP_COMPANY"));
  EXPECT_EQ(companies, (Rows{"Adobe", "MICROSOFT", "Zeta", "Acme"}));
  EXPECT_EQ(rows(tls.history()),
            (Rows{"1\t3\t0\tp1.exe\tC:\\P1", "1\t0\t0\tp2.exe\tC:\\P2", "1\t2\t0\tp3.exe\tC:\\P3",
                  "1\t1\t0\tp4.exe\tC:\\P4", "2\t0\t0\tk.exe\tC:\\K", "1\t03\t0\tx.exe\tC:\\X"}));
  // Later additions find the rows where they now stand.
  ASSERT_TRUE(add(a));
  // Acme now stands in row 3. A lookup that still held its old number would have counted another
  // program or opened a new row.
  EXPECT_EQ(tls.swList().cell(3, "COUNT"), "2");
  std::vector<int> users;
  StringList exes, paths;
  tls.historyOf("1", "3", users, exes, paths);
  EXPECT_EQ(users, (std::vector<int>{0, 1}));
}

// The aggregation as plain linear searches in table order, without indexes.
class Reference {
 public:
  TlsFile t;
  // The user row comes first, because its number goes into every history row and because a refused
  // user must end the audit before anything is counted. Suites come next, since packaging takes
  // the folded members out of the audit's program list; what is left is counted as programs.
  bool addIpt(const std::string& path, PackageFile& package) {
    IptFile ipt;
    if (!ipt.load(path)) return false;
    int user = t.userInfo().addRowText(ipt.userInfo().rowText(0), "\t");
    if (user < 0) return false;
    // The version is compared as whole text, so only "6" makes a Mac audit; "60" or "-" counts as
    // Windows.
    std::string origin = ipt.headerTable().cell(0, "QuorvantaVer") == "6" ? "2" : "1";
    MultiTable& sw = ipt.swList();
    if (origin == "1") packaging(sw, user, package);
    for (int i = 0; i < sw.rowCount(); ++i) {
      // For a Mac program, or an entry with DB_ID 0, the number does not tell programs apart, so
      // the shown names and the price are compared as well.
      bool byNames = origin == "2" || sw.cell(i, "DB_ID") == "0";
      int j = -1;
      // The search ends at the first match. Of equal rows in a loaded totals file only the first
      // is ever counted up.
      for (int k = 0; k < t.swList().rowCount() && j < 0; ++k) {
        bool eq = t.swList().cell(k, "DB_ID") == sw.cell(i, "DB_ID") && t.swList().cell(k, "GUBUN") == origin;
        if (eq && byNames)
          for (const char* c : {"DISP_COMPANY", "DISP_PRODUCT", "PRICE"})
            eq = eq && t.swList().cell(k, c) == sw.cell(i, c);
        if (eq) j = k;
      }
      if (j >= 0) {
        up(t.swList(), j);
      } else {
        std::string line = sw.cell(i, "DB_ID") + "\t" + origin;
        for (const char* c :
             {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "DISP_COMPANY", "DISP_PRODUCT", "PRICE"})
          line += "\t" + sw.cell(i, c);
        j = t.swList().addRowText(line + "\t1", "\t");
      }
      history("1", j, user, sw, i);
    }
    if (origin == "1") {
      list(ipt.keyList(), t.keyList(), "2", user);
      list(ipt.addList(), t.addList(), "3", user);
    }
    return true;
  }
  // front is the place for the next listed vendor. Each swap moves the program that stood there to
  // row r, so listed vendors keep their order among themselves while the others may not.
  void orderByVendor() {
    int front = 0;
    for (int r = 0; r < t.swList().rowCount(); ++r) {
      if (!isListedVendor(t.swList().cell(r, "DISP_COMPANY"))) continue;
      if (r != front) {
        t.swList().swapRows(front, r);
        // Both rows of a swap change their number, so the history has to exchange the two numbers
        // as well. Only status "1" rows point into the program list, and numbers are compared as
        // text, so "03" is no row number and stays as it is.
        for (int h = 0; h < t.history().rowCount(); ++h) {
          if (t.history().cell(h, "STATUS") != "1") continue;
          std::string id = t.history().cell(h, "LIST_ID");
          if (id == AppUtil::intToText(front))
            t.history().setCell(h, "LIST_ID", AppUtil::intToText(r));
          else if (id == AppUtil::intToText(r))
            t.history().setCell(h, "LIST_ID", AppUtil::intToText(front));
        }
      }
      ++front;
    }
  }

 private:
  // COUNT is kept as text, so it is read as a number, raised by one and written back.
  static void up(MultiTable& m, int j) {
    m.setCell(j, "COUNT", AppUtil::intToText(AppUtil::toInt(m.cell(j, "COUNT")) + 1));
  }
  // A history row holds the status, the row in that status's list, the user's row, and the running
  // file and path as this audit gives them. It reads row i of the audit's own table, so it has to
  // run before that row is removed.
  void history(const std::string& status, int j, int user, MultiTable& from, int i) {
    t.history().addRowText(status + "\t" + AppUtil::intToText(j) + "\t" + AppUtil::intToText(user) + "\t" +
                               from.cell(i, "EXE_FILE") + "\t" + from.cell(i, "PATH"),
                           "\t");
  }
  // Counts registered or added entries. All four columns must be equal for a match; a new row is
  // the same four cells with a count of 1.
  void list(MultiTable& from, MultiTable& to, const std::string& status, int user) {
    const char* cols[] = {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE"};
    for (int i = 0; i < from.rowCount(); ++i) {
      int j = -1;
      for (int k = 0; k < to.rowCount() && j < 0; ++k) {
        bool eq = true;
        for (const char* c : cols) eq = eq && to.cell(k, c) == from.cell(i, c);
        if (eq) j = k;
      }
      if (j >= 0) {
        up(to, j);
      } else {
        std::string line;
        for (const char* c : cols) line += from.cell(i, c) + "\t";
        j = to.addRowText(line + "1", "\t");
      }
      history(status, j, user, from, i);
    }
  }
  // Takes the suites in the order of the package list and folds the members of each edition it
  // finds. A suite works on what the ones before it have left, so the order of the list decides
  // who gets a shared member.
  void packaging(MultiTable& sw, int user, PackageFile& package) {
    DataTable* p = package.table("#PACKAGE");
    DataTable* s = package.table("#SUB");
    for (int r = 0; r < p->rowCount(); ++r) {
      StringList wanted = AppUtil::split(p->cell(r, "SUIT"), ";");
      StringList ids;
      std::vector<int> matched;
      for (int j = 0; j < sw.rowCount(); ++j) {
        for (size_t w = 0; w < wanted.size(); ++w) {
          if (wanted[w] != sw.cell(j, "DB_ID")) continue;
          ids.push_back(wanted[w]);
          matched.push_back(j);
          // Each wanted member is used up by one row of the audit. With the suite "101;102;105" a
          // second 101 finds nothing left to match and stays a program, while "106;106;107" takes
          // two rows of 106.
          wanted.erase(wanted.begin() + static_cast<long>(w));
          break;
        }
      }
      // Edition lists are written in rising order with a ";" after each number, so the found
      // members are brought into that form first: 105, 101, 102 becomes "101;102;105;".
      AppUtil::sortNumericTexts(ids, true);
      std::string key;
      for (const auto& id : ids) key += id + ";";
      int i = -1;
      // The edition must belong to this suite and have exactly these members. The first that fits
      // wins, even when a later one has the same members and another price.
      for (int k = 0; k < s->rowCount() && i < 0; ++k)
        if (s->cell(k, "PACKAGE_ID") == p->cell(r, "DB_ID") && s->cell(k, "SUIT") == key) i = k;
      // Nothing has been removed up to here, so a suite without a fitting edition leaves its
      // members to later suites and to the program count.
      if (i < 0) continue;
      std::string product = p->cell(r, "PRODUCT");
      std::string name = s->cell(i, "NAME");
      // An edition named "-" or not named at all leaves the plain product name; Pro makes
      // "Suite(Pro)".
      if (!name.empty() && name != "-") product += "(" + name + ")";
      std::string cells[] = {p->cell(r, "DB_ID"), p->cell(r, "COMPANY"), product, s->cell(i, "PRICE")};
      int k = -1;
      // The name with its edition and the price are part of the comparison, so two editions of one
      // suite become two rows.
      for (int x = 0; x < t.packageList().rowCount() && k < 0; ++x) {
        bool eq = true;
        const char* cols[] = {"DB_ID", "COMPANY", "PRODUCT", "PRICE"};
        for (int c = 0; c < 4; ++c) eq = eq && t.packageList().cell(x, cols[c]) == cells[c];
        if (eq) k = x;
      }
      if (k >= 0)
        up(t.packageList(), k);
      else
        k = t.packageList().addRowText(cells[0] + "\t" + cells[1] + "\t" + cells[2] + "\t" + cells[3] + "\t1",
                                       "\t");
      // matched holds rising row numbers. Going from the back, a removal shifts only rows already
      // dealt with and the remaining numbers stay right. This also fixes the order of the history:
      // the last member in the audit comes first.
      for (auto j = matched.rbegin(); j != matched.rend(); ++j) {
        history("0", k, user, sw, *j);
        sw.removeRow(*j);
      }
    }
  }
};

// Many small audits drawn from small pools, so that rows collide in every
// way the keys allow; the indexed aggregation must give the same totals as
// the plain searches, byte for byte.
TEST_F(AggregationTest, SameTotalsAsPlainLinearSearches) {
  PackageFile list;
  ASSERT_TRUE(collect_test::writePackage(
      dir.file("list.dat"),
      {"900\tAcme\tSuite\t101;102;105", "901\tAdobe\tStudio\t102;103;;104", "902\tZeta\tTwice\t106;106;107",
       "903\tAcme\tSuite\t101;102"},
      {"900\tPro\t500\t101;102;105;", "900\t-\t300\t101;102;", "901\tWeb\t700\t102;103;104;-1;",
       "901\tWeb\t710\t102;103;", "902\t-\t50\t106;106;107;", "902\tHalf\t40\t106;", "903\t-\t1\t101;102;",
       "903\tX\t2\t102;"},
      list));
  // The fixed seed makes the same audits on each run of a build, so a difference can be repeated.
  // pick(n) gives 0 to n - 1.
  std::mt19937 random(4242);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The pools hold awkward neighbours: "0101" beside "101", which are different texts, "0", which
  // is matched by names, "-" as a number, and one vendor in three spellings.
  const char* ids[] = {"101", "102", "103", "104", "105", "106", "107", "-", "300", "301", "0", "0101"};
  const char* companies[] = {"Acme", "Adobe", "MICROSOFT", "Zeta", "microsoft", "Symantec", "Microsoft"};
  // Both start from a stored totals file whose lists hold equal rows twice,
  // so that only the first of each may be counted.
  writeFile(dir.file("seed.tls"), collect_test::crlf({"#HEADER_START",
                                                      "1",
                                                      "#HEADER_END",
                                                      "#PACKAGE_START",
                                                      "900\tAcme\tSuite\t300\t1",
                                                      "900\tAcme\tSuite\t300\t4",
                                                      "#PACKAGE_END",
                                                      "#SWLIST_START",
                                                      "300\t1\tCo\tP300\t1\tp.exe\tAcme\tOld\t100\t1",
                                                      "300\t1\tCo\tP300\t1\tp.exe\tAcme\tN0\t0\t1",
                                                      "0\t1\t-\t-\t-\t-\tMicrosoft\tN1\t0\t1",
                                                      "0\t1\t-\t-\t-\t-\tMicrosoft\tN1\t0\t1",
                                                      "#SWLIST_END",
                                                      "#KEYLIST_START",
                                                      "K1\tP\t1\tk.exe\t1",
                                                      "K1\tP\t1\tk.exe\t1",
                                                      "#KEYLIST_END",
                                                      "#ADDLIST_START",
                                                      "#ADDLIST_END",
                                                      "#USERINFO_START",
                                                      "g\tpc\tu\tcpu\tos\t0\t-",
                                                      "#USERINFO_END",
                                                      "#PCHISTORY_START",
                                                      "1\t0\t0\tp.exe\tC:\\P",
                                                      "1\t1\t0\tp.exe\tC:\\P",
                                                      "1\t2\t0\t-\tC:\\W",
                                                      "1\t3\t0\t-\tC:\\W",
                                                      "2\t0\t0\tk.exe\tC:\\K",
                                                      "2\t1\t0\tk.exe\tC:\\K",
                                                      "#PCHISTORY_END"}));
  Reference reference;
  TlsFile indexed;
  ASSERT_TRUE(reference.t.load(dir.file("seed.tls")));
  ASSERT_TRUE(indexed.load(dir.file("seed.tls")));
  // About one audit in five is from a Mac and about one in fifteen has no user. The refusals are
  // compared too: both sides must return the same for each file.
  for (int f = 0; f < 60; ++f) {
    Audit a;
    a.version = pick(5) == 0 ? "6" : "1";
    if (pick(15) == 0) a.user = "";
    const int n = pick(9);
    for (int i = 0; i < n; ++i)
      a.sw.push_back(program(ids[pick(12)], companies[pick(7)], "N" + std::to_string(pick(3)),
                             std::to_string(pick(2) * 100)));
    for (int i = pick(3); i > 0; --i)
      a.keys.push_back("K" + std::to_string(pick(3)) + "\tP\t1\tk.exe\tk.exe\tC:\\K");
    for (int i = pick(2); i > 0; --i)
      a.adds.push_back("A\tP" + std::to_string(pick(2)) + "\t1\ta.exe\ta.exe\tC:\\A");
    const std::string path = a.write(dir.file("r" + std::to_string(f) + ".ipt"));
    ASSERT_EQ(indexed.AddIPT(path, &list), reference.addIpt(path, list)) << f;
    // The order moves rows that later audits count into, so row numbers remembered from before it
    // would spoil the counts or the history from here on.
    if (f == 40) {  // ordering in the middle, then more additions
      indexed.orderByVendor();
      reference.orderByVendor();
    }
  }
  indexed.orderByVendor();
  reference.orderByVendor();
  ASSERT_TRUE(indexed.save(dir.file("indexed.tls")));
  ASSERT_TRUE(reference.t.save(dir.file("reference.tls")));
  // Guards against an empty comparison: equal bytes say little if the draws made hardly any rows.
  EXPECT_GT(indexed.packageList().rowCount(), 2);
  EXPECT_GT(indexed.swList().rowCount(), 10);
  EXPECT_EQ(readFile(dir.file("indexed.tls")), readFile(dir.file("reference.tls")));

  // Every program, registered and added entry counts its history rows.
  std::vector<int> users;
  StringList exes, paths;
  // Suites are left out because their counts do not equal their history rows: a fold writes one
  // row for each member, and the seeded suite rows with counts 1 and 4 have no history. The seeded
  // programs and registered entries have a count of 1 and one history row each, so the sum holds
  // from the start.
  for (auto [status, table] : {std::pair{"1", &indexed.swList()}, std::pair{"2", &indexed.keyList()},
                               std::pair{"3", &indexed.addList()}}) {
    for (int r = 0; r < table->rowCount(); ++r) {
      indexed.historyOf(status, AppUtil::intToText(r), users, exes, paths);
      EXPECT_EQ(AppUtil::intToText(static_cast<long long>(users.size())), table->cell(r, "COUNT"))
          << status << r;
    }
  }
}

// Stands in for the user: it gives the same answer to each failed file, keeps the paths it was
// asked about in order, and counts the calls that report progress.
class ScriptedSink : public CollectSink {
 public:
  explicit ScriptedSink(bool stop) : stop_(stop) {}
  bool stopAfterFailure(const std::string& path) override {
    failures.push_back(path);
    return stop_;
  }
  void advance() override { ++advanced; }
  std::vector<std::string> failures;
  int advanced = 0;

 private:
  bool stop_;
};

TEST_F(AggregationTest, AuditFilesThatCannotBeOpenedForWritingAreCollected) {
  Audit a;
  a.sw = {program("1", "Zeta")};
  std::vector<std::string> paths;
  for (int f = 0; f < 3; ++f) paths.push_back(a.write(dir.file("ro" + std::to_string(f) + ".ipt")));
  // Read ahead on worker threads and read in turn alike.
  for (int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    for (int i = 0; i < 3; ++i)
      platform::injectFileFault(platform::FileStep::OpenForWriting, "/ro", 1, EACCES);
    TlsFile totals;
    ScriptedSink sink(false);
    CollectOutcome outcome = collectAuditFiles(totals, package, paths, sink, threads);
    // The faults would strike when an audit is opened for writing. That all three are still
    // waiting shows that none was, neither in turn nor by the reading threads. They are cleared
    // before the next round adds its own.
    EXPECT_EQ(platform::pendingFileFaults(), 3);
    platform::clearFileFaults();
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(totals.userInfo().rowCount(), 3);
  }
}

TEST_F(AggregationTest, CollectionGoesOnOrStopsAtAFailedFile) {
  Audit a, b;
  a.sw = {program("1", "Zeta"), program("2", "Adobe")};
  b.sw = {program("3", "Acme")};
  // bad.ipt is never written, so opening it fails; it stands in the middle so that one good file
  // lies before it and one after.
  const std::vector<std::string> paths = {a.write(dir.file("a.ipt")), dir.file("bad.ipt"),
                                          b.write(dir.file("b.ipt"))};
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "go on");
    TlsFile totals;
    ScriptedSink sink(stop);
    CollectOutcome outcome = collectAuditFiles(totals, package, paths, sink);
    EXPECT_EQ(outcome.stopped, stop);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(sink.failures, std::vector<std::string>{dir.file("bad.ipt")});
    EXPECT_EQ(totals.headerTable().cell(0, "QuorvantaVer"), "1");
    EXPECT_EQ(totals.userInfo().rowCount(), stop ? 1 : 2);
    // A failed file counts as progress only when the collection goes on: three calls for three
    // files, but one when it stops at the second.
    EXPECT_EQ(sink.advanced, stop ? 1 : 3);
    // Ordered by vendor only when the collection ran to its end.
    EXPECT_EQ(totals.swList().cell(0, "DISP_COMPANY"), stop ? "Zeta" : "Adobe");
  }
}

}  // namespace

namespace {

TEST_F(AggregationTest, ReadingAheadChangesNeitherTotalsNorLog) {
  std::vector<std::string> paths;
  // The remainders of f mix the kinds of file so that neighbours differ, and good and bad files
  // alternate in the order in which the reading threads must hand them back.
  for (int f = 0; f < 60; ++f) {
    Audit a;
    a.sw = {osRow("Windows 10", "1"), program(std::to_string(300 + f % 9), f % 2 ? "Adobe" : "Acme")};
    // Suites matched on the reading threads: each edition, a member short,
    // members twice, a suite without editions, a Mac audit's members.
    const std::vector<std::vector<const char*>> members = {
        {"101", "102"}, {"105", "101", "102"}, {"101"}, {"102", "101", "102", "101"}, {"201", "202"}};
    for (const char* id : members[static_cast<size_t>(f % 5)]) a.sw.push_back(program(id));
    if (f % 8 == 3) a.version = "6";
    a.keys = {"K" + std::to_string(f % 4) + "\tP\t1\tk.exe\tk.exe\tC:\\K"};
    if (f % 5 == 0) a.sw.push_back("7\tshort\trow");  // logged, skipped, the file still loads
    // Rows the reader changes without a word: an empty cell is held as "-",
    // a CR inside a line is dropped.
    if (f % 3 == 0) a.sw.push_back("0\t-\t-\t-\t-\t-\tMicrosoft\t\t7\tC:\\W");
    if (f % 4 == 1) a.keys.push_back("K9\tP\r\t1\tk.exe\tk.exe\tC:\\K9");
    if (f % 13 == 0) a.user = "";
    std::string path = a.write(dir.file("ahead" + std::to_string(f) + ".ipt"));
    if (f % 7 == 0) testing_support::writeFile(path, "#HEADER_START\r\n");  // damaged
    // The missing path replaces whatever was written before, so file 0, which is also damaged and
    // without a user, ends as a missing file.
    if (f % 11 == 0) path = dir.file("missing" + std::to_string(f) + ".ipt");
    paths.push_back(path);
  }
  std::string first, firstLog;
  // 0 threads, reading in turn, has to come first: its bytes and log are the pattern for the runs
  // with 1 and 4 threads. The log is compared as a whole, so lines of files read at the same time
  // must still come out in file order.
  for (int threads : {0, 1, 4}) {
    SCOPED_TRACE(threads);
    TlsFile totals;
    ScriptedSink sink(false);
    LogCapture log;
    CollectOutcome outcome = collectAuditFiles(totals, package, paths, sink, threads);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.failed, static_cast<int>(sink.failures.size()));
    std::string lines;
    for (const auto& l : log.lines()) lines += l + "\n";
    ASSERT_TRUE(totals.save(dir.file("ahead.tls")));
    if (threads == 0) {
      first = readFile(dir.file("ahead.tls"));
      firstLog = lines;
      EXPECT_NE(lines.find("IPT DAMAGED\nAddIPT FAIL : "), std::string::npos);
      EXPECT_NE(lines.find("IPT SWLIST INSERT FALE : 7\tshort\trow\n"), std::string::npos);
      // Files divisible by 7, 11 or 13 fail, which is 18 of 60, so 42 users remain; the check asks
      // for more than 30 to be sure that most files were counted.
      EXPECT_GT(totals.userInfo().rowCount(), 30);
      EXPECT_EQ(totals.packageList().rowCount(), 2);  // both editions
    } else {
      EXPECT_EQ(readFile(dir.file("ahead.tls")), first);
      EXPECT_EQ(lines, firstLog);
    }
  }
}

// The rules for an audit's writer version hold on the path collect takes
// (the files read ahead on worker threads) as they do in turn: a Windows
// audit of a writer version other than "1" folds its suites and keeps its
// registered and added programs; a Mac audit ("6") gives its user and its
// programs only, as GUBUN "2".
TEST_F(AggregationTest, WriterVersionsFollowTheirRulesWhenReadAhead) {
  std::vector<std::string> paths;
  for (int f = 0; f < 12; ++f) {
    Audit a;
    // Six audits of version "2" and six of "6" take turns, which is where the counts of 6 below
    // come from.
    a.version = f % 2 == 0 ? "2" : "6";
    a.sw = {program("101"), program("102"), program("105")};
    a.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
    a.adds = {"A\tAP\t1\ta.exe\ta.exe\tC:\\A"};
    paths.push_back(a.write(dir.file("v" + std::to_string(f) + ".ipt")));
  }
  for (int threads : {0, 4}) {
    SCOPED_TRACE(threads);
    TlsFile totals;
    ScriptedSink sink(false);
    CollectOutcome outcome = collectAuditFiles(totals, package, paths, sink, threads);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(totals.userInfo().rowCount(), 12);
    // The Windows audits' suite, counted once each.
    ASSERT_EQ(totals.packageList().rowCount(), 1);
    EXPECT_EQ(totals.packageList().cell(0, "COUNT"), "6");
    // The Mac audits' members, as programs of a Mac.
    ASSERT_EQ(totals.swList().rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(totals.swList().cell(r, "GUBUN"), "2");
      EXPECT_EQ(totals.swList().cell(r, "COUNT"), "6");
    }
    ASSERT_EQ(totals.keyList().rowCount(), 1);
    EXPECT_EQ(totals.keyList().cell(0, "COUNT"), "6");
    ASSERT_EQ(totals.addList().rowCount(), 1);
    EXPECT_EQ(totals.addList().cell(0, "COUNT"), "6");
  }
}

TEST_F(AggregationTest, OfTwoEditionsWithTheSameMembersTheFirstWins) {
  PackageFile twice;
  ASSERT_TRUE(collect_test::writePackage(dir.file("twice.dat"), {"900\tAcme\tSuite\t101;102"},
                                         {"900\tFirst\t500\t101;102;", "900\tSecond\t700\t101;102;"}, twice));
  Audit a;
  a.sw = {program("101"), program("102")};
  ASSERT_TRUE(tls.AddIPT(a.write(dir.file("twice.ipt")), &twice));
  // The first edition in the list is taken, not the one with the higher price, and the PC is
  // counted once.
  EXPECT_EQ(rows(tls.packageList()), (Rows{"900\tAcme\tSuite(First)\t500\t1"}));
}

TEST_F(AggregationTest, AnAuditOfAnyWriterVersionButSixIsAWindowsAudit) {
  // "60" begins with a 6 and "-" is no number; both must still be treated as Windows, so the
  // version is matched as a whole.
  for (const char* version : {"1", "5", "-", "60"}) {
    SCOPED_TRACE(version);
    TlsFile totals;
    Audit a;
    a.version = version;
    a.sw = {program("101"), program("102"), program("105")};
    a.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
    ASSERT_TRUE(totals.AddIPT(a.write(dir.file("v.ipt")), &package));
    // Suites are folded and registered programs counted only for Windows.
    EXPECT_EQ(rows(totals.packageList()), (Rows{"900\tAcme\tSuite(Pro)\t500\t1"}));
    EXPECT_EQ(totals.keyList().rowCount(), 1);
  }
}

// A collection on a worker thread: its question about a failed file blocks
// the worker until the answer comes from another thread.
TEST_F(AggregationTest, ACollectionOnAWorkerWaitsForTheAnswerToItsQuestion) {
  Audit a, b;
  a.sw = {program("1", "Zeta")};
  b.sw = {program("3", "Acme")};
  const std::vector<std::string> paths = {a.write(dir.file("a.ipt")), dir.file("bad.ipt"),
                                          b.write(dir.file("b.ipt"))};
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "answered yes: stop" : "answered no: go on");
    TlsFile totals;
    // A promise takes a value only once, so both are made anew for each round. asked carries the
    // path from the worker to the test, answer carries the decision back.
    std::promise<std::string> asked;
    std::promise<bool> answer;
    std::shared_future<bool> answered = answer.get_future().share();
    std::thread::id askedOn;
    std::vector<size_t> handled;
    int finishedCalls = 0;
    CollectionThread::Callbacks callbacks;
    callbacks.stopAfterFailure = [&](const std::string& path) {
      // askedOn is written before the promise is set, so the test thread may read it once it has
      // received the path.
      askedOn = std::this_thread::get_id();
      asked.set_value(path);
      return answered.get();
    };
    callbacks.advance = [&](size_t n) { handled.push_back(n); };
    callbacks.finished = [&](const CollectOutcome&) { ++finishedCalls; };
    // The worker is declared after the objects its callbacks refer to, so it is destroyed before
    // them.
    CollectionThread worker(totals, package, paths, callbacks, 0);
    ASSERT_TRUE(worker.start());
    // One object runs one collection; a second start is refused and does not disturb the first.
    EXPECT_FALSE(worker.start());
    EXPECT_EQ(asked.get_future().get(), dir.file("bad.ipt"));
    EXPECT_NE(askedOn, std::this_thread::get_id());
    answer.set_value(stop);
    // handled and finishedCalls are written by the callbacks without a lock, so they are read only
    // after wait() has returned.
    worker.wait();
    EXPECT_EQ(worker.outcome().stopped, stop);
    EXPECT_FALSE(worker.outcome().cancelled);
    EXPECT_EQ(worker.outcome().failed, 1);
    EXPECT_EQ(totals.userInfo().rowCount(), stop ? 1 : 2);
    // The numbers are running totals of handled files. The failed second file is reported only
    // when the answer is to go on.
    const std::vector<size_t> expected = stop ? std::vector<size_t>{1} : std::vector<size_t>{1, 2, 3};
    EXPECT_EQ(handled, expected);
    EXPECT_EQ(finishedCalls, 1);
  }
}

TEST_F(AggregationTest, ACancelledCollectionEndsBeforeTheNextFile) {
  Audit a;
  a.sw = {program("1", "Zeta")};
  const std::vector<std::string> paths = {a.write(dir.file("a.ipt")), a.write(dir.file("b.ipt"))};
  TlsFile totals;
  CollectionThread* self = nullptr;
  CollectionThread::Callbacks callbacks;
  // The callback needs the worker, which is built from the callbacks, so it goes through a pointer
  // that is set before start(). Cancelling after the first file must keep the second from being
  // counted.
  callbacks.advance = [&](size_t) { self->cancel(); };
  CollectionThread worker(totals, package, paths, callbacks, 0);
  self = &worker;
  ASSERT_TRUE(worker.start());
  worker.wait();
  EXPECT_TRUE(worker.outcome().stopped);
  // A cancelled collection is stopped and cancelled; one stopped by the answer to a question, as
  // in the test above, is only stopped.
  EXPECT_TRUE(worker.outcome().cancelled);
  EXPECT_EQ(totals.userInfo().rowCount(), 1);
}

TEST(DefaultTotalsPath, InTheTotalsFolderOrElseTheProgramFolder) {
  testing_support::TempHome home;
  const std::string path = claimDefaultTotalsPath();
  const std::string folder = home.file("CheckOut/TLS/");
  ASSERT_EQ(testing_support::nativePath(path).rfind(folder, 0), 0u) << path;
  const std::string name = path.substr(folder.size());
  // The name depends on the clock, so only its length, 19 characters, and its ending are checked;
  // the date written here has no other meaning.
  EXPECT_EQ(name.size(), std::string("20261223_101500.tls").size()) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tls");
  EXPECT_TRUE(testing_support::exists(home.file("CheckOut/TLS")));

  testing_support::TempHome blocked;
  // A file named CheckOut keeps the folder from being made, which forces the fallback.
  testing_support::writeFile(blocked.file("CheckOut"), "a file where the folder belongs");
  const std::string fallback = claimDefaultTotalsPath();
  EXPECT_EQ(fallback.rfind(testing_support::nativePath(blocked.path() + "/"), 0), 0u) << fallback;
  // The search starts behind the separator after the home folder. Finding no other one means that
  // the file lies directly in that folder.
  EXPECT_EQ(fallback.find_first_of("/\\", blocked.path().size() + 1), std::string::npos) << fallback;
}

}  // namespace

namespace {

// An audit made in memory, for cells that no audit file can hold (an empty
// EXE_FILE or PATH).
void addInMemory(TlsFile& tls, PackageFile& package, const std::vector<StringList>& sw,
                 const std::vector<StringList>& keys) {
  // The header row with version 1 makes this a Windows audit, and the user row is needed for it to
  // be accepted. Rows go in as cell lists because an empty cell would not survive the way through
  // a file.
  IptFile ipt;
  ipt.headerTable().addRowText("1\t20261223_101500\t-", "\t");
  ipt.userInfo().addRowText("g\tmem\tu\tcpu\tos\t0\t-", "\t");
  for (const StringList& row : sw) ipt.swList().addRow(row);
  for (const StringList& row : keys) ipt.keyList().addRow(row);
  ASSERT_TRUE(tls.addAudit(ipt, &package));
}

}  // namespace

// While audits are added the history is held as records; it must read, save
// and follow the vendor order as the rows of text it stands for. The same
// steps go to totals whose history is asked for after every step (which makes
// rows of the records each time); both must end alike, log alike and save the
// same bytes.
TEST_F(AggregationTest, HistoryHeldAsRecordsReadsAsTheRowsItStandsFor) {
  TlsFile asRows;
  LogCapture log;
  std::vector<std::string> logs[2];
  int step = 0;
  // Runs one step on both totals with a clean log for each. Asking asRows for its history turns
  // its records into rows before the next step. The step number is put before each log line, so
  // the same line logged at another step counts as a difference.
  auto both = [&](const std::function<void(TlsFile&)>& fn) {
    for (TlsFile* t : {&tls, &asRows}) {
      log.clear();
      fn(*t);
      if (t == &asRows) asRows.history();
      for (const std::string& l : log.lines()) logs[t == &asRows].push_back(std::to_string(step) + ": " + l);
    }
    ++step;
  };
  Audit a;
  // 101 and 102 make an edition of suite 900 ("0" rows); Adobe moves to the
  // front.
  a.sw = {osRow("Windows 10", "1"), program("1", "Acme"), program("101"), program("102"),
          program("2", "Adobe")};
  a.keys = {"K\tKP\t1\tk.exe\tk.exe\tC:\\K"};
  const std::string aPath = a.write(dir.file("a.ipt"));
  Audit b = a;
  b.sw.push_back(program("3", "Zeta", "", "100", "shared.exe"));
  const std::string bPath = b.write(dir.file("b.ipt"));
  both([&](TlsFile& t) { ASSERT_TRUE(t.AddIPT(aPath, &package)); });
  // An empty EXE_FILE is held as "-"; a row without PATH is refused (logged)
  // where the table would refuse it.
  both([&](TlsFile& t) {
    addInMemory(t, package,
                {{"1", "Co", "P1", "1", "p1.exe", "", "Acme", "P1", "100", "C:\\E"},
                 {"5", "Co", "P5", "1", "p5.exe", "p5.exe", "Acme", "P5", "100", ""}},
                {{"K", "KP", "1", "k.exe", "", "C:\\K2"}});
  });
  // A row the caller adds itself comes after the records before it.
  both([&](TlsFile& t) { t.history().addRowText("1\t03\t0\tx.exe\tC:\\X", "\t"); });
  both([&](TlsFile& t) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.AddIPT(i == 1 ? bPath : aPath, &package));
  });
  // The step before asked tls for its history, so only the last three audits are still held as
  // records: two with 2 suite members, 3 programs and 1 registered entry, and one with a program
  // more, 6 + 7 + 6 = 19 rows.
  EXPECT_GT(tls.heldHistoryRows(), 10u);
  EXPECT_EQ(asRows.heldHistoryRows(), 0u);
  both([&](TlsFile& t) { t.orderByVendor(); });
  both([&](TlsFile& t) { ASSERT_TRUE(t.save(dir.file(&t == &tls ? "held.tls" : "rows.tls"))); });
  // Neither the vendor order nor the save may turn the records into rows, or the comparison with
  // asRows would no longer test the held form.
  EXPECT_GT(tls.heldHistoryRows(), 10u);
  EXPECT_EQ(readFile(dir.file("held.tls")), readFile(dir.file("rows.tls")));
  EXPECT_EQ(logs[0], logs[1]);
  ASSERT_EQ(logs[0].size(), 1u);
  // Program 5 was new in step 1 and became row 3, behind Windows, Acme and Adobe, for user row 1.
  // Its history row without a path is the only one refused, and both forms must word this alike.
  EXPECT_EQ(logs[0][0], "1: MULTI TABLE ADD FALSE : 1\t3\t1\tp5.exe\t");

  // The lookups of one entry see the records in history order; the rows then
  // are the table's own.
  std::vector<int> users[2];
  StringList exes[2], paths[2];
  for (const auto& [status, listId] : std::vector<std::pair<std::string, std::string>>{
           {"1", "0"}, {"1", "2"}, {"0", "0"}, {"2", "0"}, {"1", "03"}}) {
    for (int i = 0; i < 2; ++i)
      (i == 0 ? tls : asRows).historyOf(status, listId, users[i], exes[i], paths[i]);
    EXPECT_FALSE(users[0].empty()) << status << " " << listId;
    EXPECT_EQ(users[0], users[1]) << status << " " << listId;
    EXPECT_EQ(exes[0], exes[1]);
    EXPECT_EQ(paths[0], paths[1]);
  }
  // The lookups, unlike the order and the save, do turn the records into rows.
  EXPECT_EQ(tls.heldHistoryRows(), 0u);
  EXPECT_EQ(rows(tls.history()), rows(asRows.history()));
  // The vendor order moved the records' program numbers: Adobe's row, the
  // third, is now the second, after the operating system's.
  tls.historyOf("1", "1", users[0], exes[0], paths[0]);
  // Four audits held Adobe's program, the first and the three of the later step; the one made in
  // memory did not.
  EXPECT_EQ(exes[0], (StringList{"p2.exe", "p2.exe", "p2.exe", "p2.exe"}));
}

// A save of held records that fails leaves the old file whole and the
// records held; the next save writes them all.
TEST_F(AggregationTest, AFailedSaveOfHeldHistoryLeavesTheOldFile) {
  Audit a;
  a.sw = {osRow("Windows 10", "1"), program("1")};
  ASSERT_TRUE(add(a));
  const std::string target = dir.file("t.tls");
  writeFile(target, "old bytes");
  // The save is broken once while it writes and once when it renames, and the old bytes must
  // outlive both.
  for (platform::FileStep fault : {platform::FileStep::Write, platform::FileStep::Rename}) {
    LogCapture log;
    platform::injectFileFault(fault, fault == platform::FileStep::Write ? "" : "t.tls");
    EXPECT_FALSE(tls.save(target));
    platform::clearFileFaults();
    EXPECT_EQ(readFile(target), "old bytes");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("TLS CREATE FAIL : ", 0), 0u) << log.lines()[0];
    EXPECT_FALSE(tls.isLoaded());
    // Two records, one for each program, are still held after each failure; if a failed save had
    // dropped them, the next one would write totals without history.
    EXPECT_EQ(tls.heldHistoryRows(), 2u);
  }
  ASSERT_TRUE(tls.save(target));
  TlsFile back;
  ASSERT_TRUE(back.load(target));
  EXPECT_EQ(rows(back.history()), (Rows{"1\t0\t0\t-\tC:\\WINDOWS", "1\t1\t0\tp1.exe\tC:\\P1"}));
}

// The installations counted on rows read from a file wait beside the list and
// must end as one count after another would: from any COUNT text, across a
// look at the list between audits, and at the edge of the number range.
TEST_F(AggregationTest, CountsOfAnyTextEndAsCountingOneByOneWould) {
  // count is the text in the file, installations the number of audits that hold the program, after
  // the COUNT expected at the end.
  struct Case {
    const char* count;
    int installations;
    const char* after;
  };
  // "007" is rewritten as a plain number, 9 after two counts. "x" ends at 1 after two, so text
  // that is no number counts from -1. Two counts on 2147483647 end at 0, as do three on
  // 2147483646, which passes through it. With no installation the text stays.
  const std::vector<Case> cases = {{"9", 3, "12"},         {"99", 1, "100"},
                                   {"007", 2, "9"},        {"x", 2, "1"},
                                   {"2147483647", 2, "0"}, {"2147483646", 1, "2147483647"},
                                   {"2147483646", 3, "0"}, {"5", 0, "5"}};
  std::string sw;
  for (size_t i = 0; i < cases.size(); ++i)
    sw += std::to_string(301 + i) + "\t1\tCo\tP\t1\tp.exe\tAcme\tP\t100\t" + cases[i].count + "\r\n";
  writeFile(dir.file("old.tls"),
            "#HEADER_START\r\n1\r\n#HEADER_END\r\n#PACKAGE_START\r\n#PACKAGE_END\r\n"
            "#SWLIST_START\r\n" +
                sw +
                "#SWLIST_END\r\n#KEYLIST_START\r\n#KEYLIST_END\r\n#ADDLIST_START\r\n"
                "#ADDLIST_END\r\n#USERINFO_START\r\n#USERINFO_END\r\n#PCHISTORY_START\r\n"
                "#PCHISTORY_END\r\n");
  ASSERT_TRUE(tls.load(dir.file("old.tls")));
  for (int round = 0; round < 3; ++round) {
    Audit a;
    // A program is put into as many rounds as it has installations: one with 3 is in each round,
    // one with 1 in the first only.
    for (size_t i = 0; i < cases.size(); ++i)
      if (cases[i].installations > round) a.sw.push_back(program(std::to_string(301 + i)));
    ASSERT_TRUE(add(a));
    // Reading the list after the first audit makes the waiting count show, 9 + 1 = 10. The two
    // later rounds must go on from there to 12 and not count the first one again.
    if (round == 0) EXPECT_EQ(tls.swList().cell(0, "COUNT"), "10");
  }
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(tls.swList().cell(static_cast<int>(i), "COUNT"), cases[i].after) << cases[i].count;
}
