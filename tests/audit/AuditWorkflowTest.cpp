// The audit's steps around the scan, shared by the desktop program and the
// command line: the user-information dialog's checks, the rows and the file
// name of an audit, and the hand-added program files of "목록추가".
#include <gtest/gtest.h>

#include <filesystem>

#include "PeBuilder.h"
#include "TestSupport.h"
#include "audit/AddToList.h"
#include "audit/AuditRun.h"
#include "core/AppUtil.h"
#include "core/Logger.h"
#include "data/IptFile.h"

using testing_support::ko;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

// A set of values that passes every check, so a case that spoils one field is refused for that
// field alone. The result name must stay computerName, "_" and today, because the case with the
// emptied name expects exactly that default back.
AuditRun::UserInfo filledIn() {
  AuditRun::UserInfo info;
  info.osText = "Windows 10 Professional";
  info.pcModel = "Intel Core i7";
  info.computerName = "PC01";
  info.userName = "kim";
  info.today = "20261223";
  info.groupName = ko("감사팀");
  info.pcKind = 1;
  info.resultName = "PC01_20261223";
  return info;
}

// Each case changes a fresh copy of filledIn() and lists the four outcomes: accepted or not, the
// message, the field to focus and the result name afterwards. The group name limit counts bytes,
// so 200 letters pass and 201 do not; a Korean character takes two bytes in cp949, which gives the
// 100 in the message.
TEST(AuditRun, UserInformationChecks) {
  using Field = AuditRun::Field;
  struct Case {
    const char* label;
    // A plain function pointer: the lambdas in the table can stand here only as long as they
    // capture nothing.
    void (*change)(AuditRun::UserInfo&);
    std::string message;  // cp949; "" when accepted
    Field focus;
    std::string resultNameAfter;
  } cases[] = {
      {"all filled in", [](AuditRun::UserInfo&) {}, "", Field::kNone, "PC01_20261223"},
      {"no group name", [](AuditRun::UserInfo& i) { i.groupName.clear(); },
       ko("회사(그룹)명을 입력해 주세요"), Field::kGroupName, "PC01_20261223"},
      {"group name before PC kind",
       [](AuditRun::UserInfo& i) {
         // Three fields are wrong at once. The group name is reported first and the check stops
         // there, so the emptied result name is not filled in again and stays "".
         i.groupName.clear();
         i.pcKind = -1;
         i.resultName.clear();
       },
       ko("회사(그룹)명을 입력해 주세요"), Field::kGroupName, ""},
      {"no PC kind", [](AuditRun::UserInfo& i) { i.pcKind = -1; }, ko("PC 종류를 선택해 주세요"),
       Field::kPcKind, "PC01_20261223"},
      {"brand PC", [](AuditRun::UserInfo& i) { i.pcKind = 0; }, "", Field::kNone, "PC01_20261223"},
      {"emptied result name comes back", [](AuditRun::UserInfo& i) { i.resultName.clear(); },
       ko("파일명을 입력하세요"), Field::kResultName, "PC01_20261223"},
      {"group name of 200 bytes", [](AuditRun::UserInfo& i) { i.groupName = std::string(200, 'g'); }, "",
       Field::kNone, "PC01_20261223"},
      {"group name of 201 bytes", [](AuditRun::UserInfo& i) { i.groupName = std::string(201, 'g'); },
       ko("회사(그룹)명은 200바이트(한글 100자) 이내로, 탭이나 제어 문자 없이 입력해 주세요"),
       Field::kGroupName, "PC01_20261223"},
      {"tab in the group name", [](AuditRun::UserInfo& i) { i.groupName = "a\tb"; },
       ko("회사(그룹)명은 200바이트(한글 100자) 이내로, 탭이나 제어 문자 없이 입력해 주세요"),
       Field::kGroupName, "PC01_20261223"},
      {"separator in the result name", [](AuditRun::UserInfo& i) { i.resultName = "a/b"; },
       ko("감사팀") +
           ko("_a/b.ipt: 파일명으로 쓸 수 없는 이름입니다. 회사(그룹)명과 결과파일명을 바꿔 주세요"),
       Field::kResultName, "a/b"},
      {"line break in the result name", [](AuditRun::UserInfo& i) { i.resultName = "a\nb"; },
       ko("감사팀") +
           ko("_a\nb.ipt: 파일명으로 쓸 수 없는 이름입니다. 회사(그룹)명과 결과파일명을 바꿔 주세요"),
       Field::kResultName, "a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AuditRun::UserInfo info = filledIn();
    c.change(info);
    // Both outputs start with leftover values, so an accepted case passes only if the check itself
    // resets them to "" and kNone.
    std::string message = "stale";
    Field focus = Field::kGroupName;
    EXPECT_EQ(AuditRun::checkUserInfo(info, message, focus), c.message.empty());
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(focus, c.focus);
    // The check may change its input: an emptied name is refused, yet comes back as "PC01" + "_" +
    // "20261223". A bad name such as "a/b" is left as typed.
    EXPECT_EQ(info.resultName, c.resultNameAfter);
  }
}

TEST(AuditRun, StartValuesComeFromTheSystem) {
  const AuditRun::UserInfo info = AuditRun::initialUserInfo();
  EXPECT_EQ(info.today, AppUtil::dateStamp(false));
  EXPECT_EQ(info.resultName, info.computerName + "_" + info.today);
  // The group name and the PC kind have no start value; "" and -1 are what the check refuses until
  // both are filled in.
  EXPECT_EQ(info.groupName, "");
  EXPECT_EQ(info.pcKind, -1);
  EXPECT_EQ(info.osText, AppUtil::flattenLineBreaks(AppUtil::osName()));
}

TEST(AuditRun, RowsAndFileName) {
  EXPECT_EQ(AuditRun::auditFileName("HQ", "PC01"), "HQ_PC01.ipt");
  const AuditRun::UserInfo info = filledIn();
  // The columns are group, computer, user, PC model, operating system, PC kind and "-". The result
  // name and the date are not part of the row.
  EXPECT_EQ(AuditRun::userRow(info),
            ko("감사팀") + "\tPC01\tkim\tIntel Core i7\tWindows 10 Professional\t1\t-");
  const std::string header = AuditRun::headerRow();
  // The middle column is the current time, so only the fixed ends and the length are compared: 2
  // characters, 15 for the time and 2 more make 19.
  EXPECT_EQ(header.rfind("1\t", 0), 0u);
  EXPECT_EQ(header.size(), std::string("1\t20261223_101500\t-").size());
  EXPECT_EQ(header.substr(header.size() - 2), "\t-");
}

TEST(AuditRun, FinishAddsTheUserRowOrdersAndSaves) {
  TempHome home;
  IptFile audit;
  AuditRun::begin(audit);
  audit.swList().addRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 10 Professional\t0\t-", "\t");
  AuditRun::UserInfo info = filledIn();
  info.groupName = "HQ";
  std::string message;
  ASSERT_TRUE(AuditRun::finish(audit, info, message));
  EXPECT_EQ(message, ko("점검을 완료했습니다."));
  EXPECT_EQ(testing_support::nativePath(audit.path()), home.file("CheckOut/IPT/HQ_PC01_20261223.ipt"));
  // A second object reads the file, so the checks below see what was saved and not what is still
  // in memory.
  IptFile again;
  ASSERT_TRUE(again.load(audit.path()));
  EXPECT_EQ(again.userInfo().cell(0, "GROUP_NAME"), "HQ");
  EXPECT_EQ(again.headerTable().cell(0, "QuorvantaVer"), "1");

  // A save that fails: the message, and the tables stay.
  IptFile refused;
  // checkUserInfo would refuse this name; finish is called without it, so the separator is met
  // only by the save.
  info.resultName = "a/b";
  EXPECT_FALSE(AuditRun::finish(refused, info, message));
  EXPECT_EQ(message, ko("파일저장실패"));
  // begin was not called for this object, so finish added the row itself, and did so before the
  // save failed.
  EXPECT_EQ(refused.userInfo().rowCount(), 1);
}

// Every test starts from two "#SWLIST" rows and one "#KEYLIST" row. Items are numbered from 1
// through both lists and on into "#ADDLIST", so these are items 1 to 3 and the first added file
// becomes item 4.
class AddToListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audit_.swList().addRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 10\t0\t-", "\t");
    audit_.swList().addRowText("1001\tACME Corp\tRocket\t5\trocket.exe\trocket.exe\tACME\tRocket 5\t1000\t/a",
                               "\t");
    audit_.keyList().addRowText("Tool Co\tTool\t7\ttool.exe\ttool.exe\t/t", "\t");
    // The save gives the audit its path, which adding needs: an audit neither saved nor loaded is
    // answered with kNotOpen.
    ASSERT_TRUE(audit_.save("HQ_PC01.ipt"));
  }
  // Writes a program file with the given version information into the home folder and returns its
  // path. The original name may differ from the name on disk, and an added row records both.
  std::string program(const std::string& name, const std::string& company, const std::string& product,
                      const std::string& version, const std::string& original) {
    const std::string path = home_.file(name);
    writeFile(path, pebuild::programFile(company, product, version, original));
    return path;
  }

  TempHome home_;
  IptFile audit_;
};

TEST_F(AddToListTest, AFileIsAddedAndTheSectionRewritten) {
  const std::string path = program("new.exe", "New Co", "New", "3.2.1", "orig.exe");
  const AddOutcome outcome = addProgramFile(audit_, path);
  ASSERT_EQ(outcome.result, AddResult::kAdded);
  EXPECT_EQ(outcome.message, "");
  // row counts from 0 within "#ADDLIST", while number counts from 1 over all lists: 2 + 1 + 0 + 1
  // = 4.
  EXPECT_EQ(outcome.row, 0);
  EXPECT_EQ(outcome.number, 4);  // after two "#SWLIST" rows and one "#KEYLIST" row
  // Only the major version is kept, "3.2.1" giving "3", and the last column is the full path with
  // the file name.
  EXPECT_EQ(audit_.addList().rowText(0), "New Co\tNew\t3\torig.exe\tnew.exe\t" + path);
  IptFile again;
  ASSERT_TRUE(again.load(audit_.path()));
  EXPECT_EQ(again.addList().rowText(0), audit_.addList().rowText(0));
  // The way back from a number to its row: 4 less the 2 and 1 rows of the lists before leaves the
  // first "#ADDLIST" row, index 0.
  MultiTable* table = nullptr;
  int row = -1;
  ASSERT_TRUE(auditItemRow(audit_, 4, table, row));
  EXPECT_EQ(table, &audit_.addList());
  EXPECT_EQ(row, 0);
}

TEST_F(AddToListTest, RefusalsAndTheirMessages) {
  // Company, product and original name differ from item 2 only in letter case, and "5.0" is
  // reduced to "5". The name on disk is another one and does not prevent the match.
  const std::string rocket = program("rocket-copy.exe", "acme corp", "ROCKET", "5.0", "Rocket.EXE");
  const std::string tool = program("tool.exe", "Tool Co", "Tool", "7", "tool.exe");
  const std::string bare = home_.file("bare.exe");
  writeFile(bare, "not a program");
  struct Case {
    const char* label;
    std::string path;
    AddResult result;
    std::string message;
    // The number of the item already in the audit, or -1 when the refusal has nothing to do with a
    // match.
    int matched;
  } cases[] = {
      {"same as a checklist product, letter case aside", rocket, AddResult::kAlreadyRegistered,
       ko("이미 등록되어 있습니다."), 2},
      {"same as a registered application", tool, AddResult::kAlreadyRegistered, ko("이미 등록되어 있습니다."),
       3},
      {"no version information", bare, AddResult::kNoVersionInfo, ko("파일 정보가 없습니다."), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const AddOutcome outcome = addProgramFile(audit_, c.path);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.matchedNumber, c.matched);
    // The cases share one audit, so a refused file must leave no row that a later case could
    // match.
    EXPECT_EQ(audit_.addList().rowCount(), 0);
  }
  // The tool would match item 3 in the fixture's audit; here the missing audit file decides the
  // answer.
  IptFile unsaved;
  const AddOutcome outcome = addProgramFile(unsaved, tool);
  EXPECT_EQ(outcome.result, AddResult::kNotOpen);
  EXPECT_EQ(outcome.message, ko("Open된 IPT 파일이 없습니다."));
}

TEST_F(AddToListTest, TheSameFileTwiceAndTheListsOrder) {
  const std::string path = program("new.exe", "New Co", "New", "3", "orig.exe");
  ASSERT_EQ(addProgramFile(audit_, path).result, AddResult::kAdded);
  const AddOutcome again = addProgramFile(audit_, path);
  EXPECT_EQ(again.result, AddResult::kAlreadyRegistered);
  EXPECT_EQ(again.matchedNumber, 4);
  // The first matching item in the list's order wins: with "#ADDLIST" row
  // 0 copied to a second row, the list sorted with item 5 on top finds 5.
  audit_.addList().addRowText(audit_.addList().rowText(0), "\t");
  // The order names item numbers from the top of the list down. Both calls are refused and add
  // nothing, so the audit keeps its five items and the second order still fits.
  EXPECT_EQ(addProgramFile(audit_, path, {5, 4, 3, 2, 1}).matchedNumber, 5);
  EXPECT_EQ(addProgramFile(audit_, path, {1, 2, 3, 4, 5}).matchedNumber, 4);
}

TEST_F(AddToListTest, AFailedRewriteKeepsTheRowInTheTable) {
  const std::string path = program("new.exe", "New Co", "New", "3", "orig.exe");
  // The save in SetUp made this folder; without it the rewrite of the audit file has nowhere to
  // go.
  std::filesystem::remove_all(home_.file("CheckOut/IPT"));
  const AddOutcome outcome = addProgramFile(audit_, path);
  EXPECT_EQ(outcome.result, AddResult::kUpdateFailed);
  EXPECT_EQ(outcome.message, ko("목록추가(저장) 실패"));
  // The row is added before the file is rewritten and is not taken back, so after this failure the
  // table holds a row that the file lacks.
  EXPECT_EQ(outcome.row, 0);
  EXPECT_EQ(audit_.addList().rowCount(), 1);
}

// quorvanta-cli add over the same workflow, with --home before the command.
TEST_F(AddToListTest, CommandLine) {
  const std::string added = program("new.exe", "New Co", "New", "3.2", "orig.exe");
  const std::string known = program("tool.exe", "Tool Co", "Tool", "7", "tool.exe");
  const std::string bare = home_.file("bare.exe");
  writeFile(bare, "not a program");
  const std::string ipt = audit_.path();

  auto r = runCli({"--home", home_.path(), "add", ipt, added, known});
  // A file that is already registered does not count as a failure; it is only reported on the
  // error output, while the output lists the added rows.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "New Co\tNew\t3\torig.exe\tnew.exe\t" + added + "\n");
  EXPECT_NE(r.err.find("tool.exe: " + std::string("이미 등록되어 있습니다.")), std::string::npos) << r.err;
  IptFile saved;
  // The command changes the file, not the fixture's audit_, so the result has to be loaded again.
  ASSERT_TRUE(saved.load(ipt));
  ASSERT_EQ(saved.addList().rowCount(), 1);

  // The option is also accepted after the command and joined with "=". With no file added for want
  // of version information, the exit code is 1.
  r = runCli({"add", ipt, bare, "--home=" + home_.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("파일 정보가 없습니다."), std::string::npos) << r.err;

  r = runCli({"add", home_.file("missing.ipt"), added, "--home", home_.path()});
  EXPECT_EQ(r.exitCode, 1);
  // Exit code 2 stands for a wrong command line, here no program file and below an option without
  // its value; 1 is for work that failed, such as a missing audit file.
  r = runCli({"--home", home_.path(), "add", ipt});
  EXPECT_EQ(r.exitCode, 2);
  r = runCli({"--home"});
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
