/*
 * Checks how the particulars of a result are validated, packed into one tab-separated base-info
 * row, read back from it and saved with the result. Each test starts from the same filled set and
 * changes what it is about. On its way through a result table an empty cell turns into "-", so the
 * tests look at both directions and at the bytes on disk.
 */
#include <gtest/gtest.h>

#include "ResultFiles.h"
#include "TestSupport.h"
#include "result/CompanyInfo.h"
#include "result/RstFile.h"

using result_test::pc;
using result_test::StoredResult;
using testing_support::ko;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::TempHome;

namespace {

CompanyInfo filled() {
  CompanyInfo info;
  info.checkDept = "Audit";
  info.checkerName = "Kim";
  info.confirmDept = "IT";
  info.confirmName = "Lee";
  info.pcCount = "3";
  return info;
}

TEST(CompanyInfo, TheFourNamesAreRequiredInOrder) {
  const struct {
    std::string CompanyInfo::*member;
    const char* message;
    CompanyInfo::Box box;
  } cases[] = {
      {&CompanyInfo::checkDept, "점검부서를 입력해 주세요", CompanyInfo::kCheckDeptBox},
      {&CompanyInfo::checkerName, "점검자명을 입력해 주세요", CompanyInfo::kCheckerBox},
      {&CompanyInfo::confirmDept, "확인부서를 입력해 주세요", CompanyInfo::kConfirmDeptBox},
      {&CompanyInfo::confirmName, "확인자명을 입력해 주세요", CompanyInfo::kConfirmerBox},
  };
  for (const auto& c : cases) {
    CompanyInfo info = filled();
    // Spaces and a tab alone count as empty, and the check writes the trimmed text back into the
    // member, which is why it reads "" afterwards.
    info.*c.member = " \t ";
    info.confirmName += "  ";  // trailing blanks are trimmed away
    std::string message;
    CompanyInfo::Box box = CompanyInfo::kNoBox;
    EXPECT_FALSE(info.checkRequired(message, box)) << c.message;
    EXPECT_EQ(message, ko(c.message));
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(info.*c.member, "");
  }
  // The first empty one wins.
  CompanyInfo none;
  std::string message;
  CompanyInfo::Box box;
  EXPECT_FALSE(none.checkRequired(message, box));
  EXPECT_EQ(box, CompanyInfo::kCheckDeptBox);
  CompanyInfo all = filled();
  all.checkDept = "  Audit ";
  EXPECT_TRUE(all.checkRequired(message, box));
  EXPECT_EQ(all.checkDept, "Audit");
}

TEST(CompanyInfo, ParticularsGoIntoTheirColumnsAndComeBack) {
  CompanyInfo info = filled();
  info.memo = "line 1\r\nline\t2\nline 3";
  info.confirmName = "";
  EXPECT_EQ(info.baseInfoLine(),
            "\t\t\t\t\t\t\t\t\tAudit\t\tKim\t\t\tIT\t\t3\t\t\tline 1<BR>line<TAB>2<BR>line 3\t0");
  RstFile rst;
  rst.baseInfo().addRowText(info.baseInfoLine(), "\t");
  EXPECT_EQ(rst.baseInfo().cell(0, "IDENTIFIER_NAME"), "-");
  EXPECT_EQ(rst.baseInfo().cell(0, "CORP_NAME"), "Audit");
  EXPECT_EQ(rst.baseInfo().cell(0, "PEOPLE_COUNT"), "0");
  CompanyInfo back;
  // The table holds "-" for the empty confirmName, and fillFrom has to turn that back into an
  // empty text.
  back.fillFrom(rst.baseInfo());
  EXPECT_EQ(back.checkDept, "Audit");
  EXPECT_EQ(back.checkerName, "Kim");
  EXPECT_EQ(back.confirmDept, "IT");
  EXPECT_EQ(back.confirmName, "");
  EXPECT_EQ(back.pcCount, "3");
  EXPECT_EQ(back.memo, "line 1\r\nline\t2\r\nline 3");
}

TEST(CompanyInfo, AResultWithoutParticularsCountsItsPcs) {
  TempDir dir;
  StoredResult r;
  r.users = {pc("A"), pc("B")};
  RstFile rst;
  ASSERT_TRUE(rst.load(r.write(dir.file("a.rst"))));
  CompanyInfo info = filled();
  // Without a base-info row the names set before are cleared, and pcCount becomes the number of PC
  // rows, 2 instead of 3.
  info.fillFromResult(rst);
  EXPECT_EQ(info.checkDept, "");
  EXPECT_EQ(info.pcCount, "2");
}

TEST(CompanyInfo, SaveWritesTheVersionAndTheParticulars) {
  TempHome home;
  TempDir dir;
  RstFile rst;
  std::string message;
  CompanyInfo info = filled();
  ASSERT_TRUE(saveResultFile(rst, info, dir.file("r.rst"), message));
  EXPECT_EQ(message, ko("r.rst가 생성되었습니다."));
  EXPECT_EQ(readFile(dir.file("r.rst")),
            result_test::crlf({"#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START",
                               "-\t-\t-\t-\t-\t-\t-\t-\t-\tAudit\t-\tKim\t-\tLee\tIT\t-\t3\t-\t-\t-\t0",
                               "#BASEINFO_END", "#SWLIST_START", "#SWLIST_END", "#USERINFO_START",
                               "#USERINFO_END", "#PCHISTORY_START", "#PCHISTORY_END"}));
  // The folder "none" was never created, so the file cannot be written.
  EXPECT_FALSE(saveResultFile(rst, info, dir.file("none/r.rst"), message));
  EXPECT_EQ(message, ko("결과저장에 실패하였습니다."));
}

}  // namespace
