// quorvanta-cli audit and identify end to end: a temporary tree of real
// program files, a checklist naming some of them, the saved audit file read
// back row by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "NpmFixtures.h"
#include "TestSupport.h"
#include "core/Codepage.h"
#include "core/MasterFile.h"
#include "data/IptFile.h"
#include "platform/Drives.h"
#include "platform/Platform.h"

using testing_support::ko;
using testing_support::nativePath;
using testing_support::runCli;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;

class AuditCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!npm_fixtures::fixtures().available) GTEST_SKIP() << npm_fixtures::fixtures().reason;
    std::string plain = "#HEADER_START\r\n2026122301\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
    for (const std::string& row : {
             std::string("2001\tIgor Pavlov\t7-Zip\t21\t7za.exe\t7za.exe\tIgor Pavlov\t7-Zip 21\t0"),
             std::string("2002\tParalint.com\tNotifu\t1\tnotifu.exe\tnotifu.exe\tParalint\tNotifu\t1000"),
             std::string("2003\tGitHub, Inc\trcedit\t0\t-\trcedit.exe\tGitHub\trcedit\t0"),
             ko("2004\tMicrosoft Corporation\tMicrosoft® Windows® Operating "
                "System\t6\tSIGNTOOL.EXE\tsigntool.exe\t"
                "Microsoft\tSignTool\t0"),
             std::string("2005\tGitHub\tSquirrel\t2\tUpdate.exe\tUpdate.exe\tGitHub\tSquirrel\t0"),
         })
      plain += row + "\r\n";
    plain += "#CHECKLIST_END\r\n";
    writeFile(home_.file("checklist.dat"), MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey)));
    tree_ = home_.file("disk");
    copy("7zip-bin", "win/x64/7za.exe", "Program Files/7-Zip/7za.exe");
    copy("7zip-bin", "win/ia32/7za.exe", "Program Files/7-Zip-old/7za.exe");  // a second copy
    copy("node-notifier", "vendor/notifu/notifu64.exe", "Notify/toast.exe");  // renamed
    copy("electron-winstaller", "vendor/rcedit.exe", "Tools/RCEDIT.EXE");     // case differs
    copy("electron-winstaller", "vendor/signtool.exe", "Sdk/signtool.exe");
    copy("electron-winstaller", "vendor/signtool.exe", "WINDOWS/system32/signtool.exe");
    copy("electron-winstaller", "vendor/Squirrel.exe", "WINDOWS/Update.exe");
    copy("electron-winstaller", "vendor/Squirrel.exe", "Documents and Settings/kim/Update.exe");
    copy("electron-winstaller", "vendor/StubExecutable.exe", "Stub/7za.exe");  // no version resource
  }

  void copy(const std::string& package, const std::string& from, const std::string& to) {
    const std::string target = tree_ + "/" + to;
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(npm_fixtures::file(package, from), target, fs::copy_options::overwrite_existing);
  }

  // The path of `relative` (written with "/") in the tree, in the system's
  // own form.
  std::string in(const std::string& relative) const { return nativePath(tree_ + "/" + relative); }

  testing_support::RunResult audit(std::vector<std::string> extra) {
    std::vector<std::string> args = {"audit",     "--home",        home_.path(), "--group", "HQ",
                                     "--pc-kind", "brand",         "--name",     "PC01",    "--root",
                                     tree_,       "--windows-dir", in("windows")};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
  }

  TempHome home_;
  std::string tree_;
};

std::set<std::string> rowsAfterTheFirstTwo(MultiTable& t) {
  std::set<std::string> out;
  for (int r = 2; r < t.rowCount(); ++r) out.insert(t.cell(r, "DB_ID") + " " + t.cell(r, "PATH"));
  return out;
}

}  // namespace

TEST_F(AuditCli, OrdinaryAudit) {
  auto r = audit({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string saved = home_.file("CheckOut/IPT/HQ_PC01.ipt");
  EXPECT_EQ(nativePath(r.out.substr(0, r.out.find('\n'))), saved);
  EXPECT_NE(r.err.find("점검을 완료했습니다."), std::string::npos);

  IptFile ipt;
  ASSERT_TRUE(ipt.load(saved));
  EXPECT_EQ(ipt.headerTable().cell(0, "QuorvantaVer"), "1");
  EXPECT_TRUE(std::regex_match(ipt.headerTable().cell(0, "StartTime"), std::regex("[0-9]{8}_[0-9]{6}")));
  EXPECT_EQ(ipt.headerTable().cell(0, "CheckListVer"), "-");

  SingleRowTable& u = ipt.userInfo();
  EXPECT_EQ(u.cell(0, "GROUP_NAME"), "HQ");
  EXPECT_EQ(u.cell(0, "PC_NAME"), codepage::nativeToCp949(platform::computerName()));
  EXPECT_EQ(u.cell(0, "USER_NAME"), codepage::nativeToCp949(platform::userName()));
  EXPECT_EQ(u.cell(0, "PC_KINDS"), "0");
  EXPECT_EQ(u.cell(0, "MANAGE_NO"), "-");

  // The two Microsoft rows lead (vendor order): the operating system, then
  // the program found outside the Windows directory.
  MultiTable& sw = ipt.swList();
  ASSERT_EQ(sw.rowCount(), 4);
  EXPECT_EQ(sw.cell(0, "DB_ID"), "0");
  EXPECT_EQ(sw.cell(0, "PATH"), in("windows"));
  EXPECT_EQ(sw.rowText(1),
            ko("2004\tMicrosoft Corporation\tMicrosoft® Windows® Operating System\t6\tSIGNTOOL.EXE\t"
               "signtool.exe\tMicrosoft\tSignTool\t0\t") +
                in("Sdk"));
  // One row for the two copies of 7-Zip, whichever the walk met first; the
  // renamed notifier is not considered by an ordinary audit.
  auto rest = rowsAfterTheFirstTwo(sw);
  EXPECT_EQ(rest.count("2003 " + in("Tools")), 1u);
  EXPECT_TRUE(rest.count("2001 " + in("Program Files/7-Zip")) +
                  rest.count("2001 " + in("Program Files/7-Zip-old")) ==
              1);
  // Nothing in the tree is registered. POSIX has no registered applications;
  // on Windows those of the system's own registry lie outside the tree.
  const MultiTable& keys = ipt.keyList();
#ifndef _WIN32
  EXPECT_EQ(keys.rowCount(), 0);
#endif
  for (int row = 0; row < keys.rowCount(); ++row)
    EXPECT_NE(keys.cell(row, "PATH").rfind(codepage::nativeToCp949(tree_), 0), 0u) << keys.rowText(row);
}

TEST_F(AuditCli, DetailedAuditFindsTheRenamedFile) {
  auto r = audit({"--detail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  IptFile ipt;
  ASSERT_TRUE(ipt.load(home_.file("CheckOut/IPT/HQ_PC01.ipt")));
  auto rest = rowsAfterTheFirstTwo(ipt.swList());
  EXPECT_EQ(rest.count("2002 " + in("Notify")), 1u);
  EXPECT_EQ(rest.count("2003 " + in("Tools")), 1u);
  EXPECT_EQ(ipt.swList().rowCount(), 5);
  // Nothing from the Windows directory or the profiles folder.
  for (int row = 0; row < ipt.swList().rowCount(); ++row) EXPECT_NE(ipt.swList().cell(row, "DB_ID"), "2005");
}

TEST_F(AuditCli, TheNumberOfWalkingThreadsChangesNothingInTheAudit) {
  std::vector<std::string> rows[2];
  int products[2] = {0, 0};
  const char* const threads[] = {"1", "3"};
  for (int i = 0; i < 2; ++i) {
    auto r = audit({"--detail", "--threads", threads[i]});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    IptFile ipt;
    ASSERT_TRUE(ipt.load(home_.file("CheckOut/IPT/HQ_PC01.ipt")));
    products[i] = ipt.swList().rowCount();
    // The key list also holds what the system registers (Windows).
    for (MultiTable* t : {&ipt.swList(), &ipt.keyList()})
      for (int row = 0; row < t->rowCount(); ++row) rows[i].push_back(t->rowText(row));
  }
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_EQ(products[0], 5);
}

TEST_F(AuditCli, WithoutWindowsDirectoryEverythingIsWalked) {
  auto r =
      runCli({"audit", "--home", home_.path(), "--group", "HQ", "--pc-kind", "assembled", "--root", tree_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string saved = r.out.substr(0, r.out.find('\n'));
  // The default result name: computer name, "_", today's date.
  EXPECT_TRUE(std::regex_search(saved, std::regex("[/\\\\]HQ_.*_[0-9]{8}\\.ipt$"))) << saved;
  IptFile ipt;
  ASSERT_TRUE(ipt.load(saved));
  EXPECT_EQ(ipt.userInfo().cell(0, "PC_KINDS"), "1");
  // The tree holds no Windows folder; the one of the PC that runs the audit
  // (on Windows) is no part of the audited disk.
  EXPECT_EQ(ipt.swList().cell(0, "PATH"), "-");
  bool squirrel = false;
  for (int row = 0; row < ipt.swList().rowCount(); ++row)
    squirrel |= ipt.swList().cell(row, "DB_ID") == "2005";
  EXPECT_TRUE(squirrel);
}

TEST_F(AuditCli, FolderNamesWithTabsAndLineBreaksKeepTheRowWhole) {
  // Linux file names may hold tabs and line breaks; in a cell they become
  // spaces, so the product is still recorded.
  QUORVANTA_POSIX_ONLY("tabs and line breaks in file names");
  fs::remove_all(tree_);
  copy("7zip-bin", "win/x64/7za.exe", "odd\tname/line\nbreak/7za.exe");
  auto r = audit({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  IptFile ipt;
  ASSERT_TRUE(ipt.load(home_.file("CheckOut/IPT/HQ_PC01.ipt")));
  ASSERT_EQ(ipt.swList().rowCount(), 2);
  EXPECT_EQ(ipt.swList().cell(1, "DB_ID"), "2001");
  EXPECT_EQ(ipt.swList().cell(1, "PATH"), in("odd name/line break"));
}

TEST_F(AuditCli, UsageAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"audit", "--pc-kind", "brand"}, 2, "회사(그룹)명을 입력해 주세요"},
      {{"audit", "--group", "HQ"}, 2, "PC 종류를 선택해 주세요"},
      {{"audit", "--group", "HQ", "--pc-kind", "laptop"}, 2, "PC 종류를 선택해 주세요"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--name", ""}, 2, "파일명을 입력하세요"},
      {{"audit", "--group", "../x", "--pc-kind", "brand", "--name", "a"},
       2,
       "파일명으로 쓸 수 없는 이름입니다"},
      {{"audit", "--group", std::string(201, 'g'), "--pc-kind", "brand"}, 2, "200바이트(한글 100자) 이내로"},
      // Refused before the scan, not when the audit is saved after it.
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--name", std::string(300, 'n')},
       2,
       "파일명으로 쓸 수 없는 이름입니다"},
      // The escape sequence is shown, not obeyed.
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--name", "\x1b]0;owned\x07x"},
       2,
       "HQ_\\x1B]0;owned\\x07x.ipt: 파일명으로 쓸 수 없는 이름입니다"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--root", "/no/\x1b[2J"},
       2,
       "/no/\\x1B[2J: not a folder"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--root", "/no/such/folder"}, 2, "not a folder"},
      {{"audit", "--bogus"}, 2, "unknown option"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--threads", "65"}, 2, "from 0 to 64"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--threads", "-1"}, 2, "from 0 to 64"},
      {{"audit", "--group", "HQ", "--pc-kind", "brand", "--threads", "two"}, 2, "from 0 to 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--home", home_.path()});
    auto r = runCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  fs::remove(home_.file("checklist.dat"));
  auto r = audit({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("체크리스트 파일이 없습니다."), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(home_.file("CheckOut/IPT/HQ_PC01.ipt")));
  EXPECT_EQ(runCli({"audit", "--help"}).exitCode, 0);
}

TEST_F(AuditCli, Identify) {
  auto r = runCli({"identify", "--home", home_.path(), tree_ + "/Tools/RCEDIT.EXE",
                   tree_ + "/Notify/toast.exe", tree_ + "/Stub/7za.exe", tree_ + "/Sdk/signtool.exe"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "GitHub, Inc\trcedit\t0\t-\tRCEDIT.EXE\n"
      "Paralint.com\tNotifu\t1\tnotifu.exe\ttoast.exe\n" +
          tree_ +
          "/Stub/7za.exe\tno version information\n"
          "Microsoft Corporation\tMicrosoft® Windows® Operating System\t6\tSIGNTOOL.EXE\tsigntool.exe\n");
  auto missing = runCli({"identify", "--home", home_.path(), tree_ + "/nothing.exe"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(runCli({"identify"}).exitCode, 2);
}
