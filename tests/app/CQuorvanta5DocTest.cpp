#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/CQuorvanta5Doc.h"
#include "app/Startup.h"
#include "core/Logger.h"
#include "core/MasterFile.h"

using testing_support::TempHome;
using testing_support::writeFile;

namespace {

TEST(Document, MasterListsLoadOnFirstUseAndRetryAfterAFailure) {
  TempHome home;
  CQuorvanta5Doc doc(home.context());
  {
    LogCapture log;
    EXPECT_EQ(doc.checklist(), nullptr);
    EXPECT_EQ(doc.checklist(), nullptr);
    EXPECT_EQ(log.lines().size(), 4u);  // each failed attempt logs again
    EXPECT_FALSE(doc.holdsChecklist());
  }
  writeFile(
      home.file("checklist.dat"),
      MasterFile::scramble("#HEADER_START\r\n1\r\n#HEADER_END\r\n#CHECKLIST_START\r\n#CHECKLIST_END\r\n",
                           std::string(MasterFile::kDefaultKey)));
  ChecklistFile* list = doc.checklist();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(doc.checklist(), list);  // cached
  doc.releaseChecklist();
  EXPECT_FALSE(doc.holdsChecklist());
  EXPECT_NE(doc.checklist(), nullptr);
}

TEST(Document, CurrentFilesAreCreatedEmptyAndReplacedByARelease) {
  TempHome home;
  CQuorvanta5Doc doc(home.context());
  EXPECT_FALSE(doc.holdsIpt());
  IptFile* first = doc.ipt();
  EXPECT_EQ(doc.ipt(), first);
  EXPECT_FALSE(first->isLoaded());
  first->keyList().addRowText("a\tb\tc\td\te\tf", "\t");
  doc.releaseIpt();
  EXPECT_EQ(doc.ipt()->keyList().rowCount(), 0);
}

TEST(Document, TotalsAndResultsMadeElsewhereReplaceTheCurrentOnes) {
  TempHome home;
  CQuorvanta5Doc doc(home.context());
  doc.tls()->userInfo().addRowText("g\tp\tu\tc\to\t1\t-", "\t");
  auto totals = std::make_unique<TlsFile>();
  TlsFile* made = totals.get();
  doc.installTls(std::move(totals));
  EXPECT_EQ(doc.tls(), made);
  doc.installTls(nullptr);  // keeps the held one
  EXPECT_EQ(doc.tls(), made);
  EXPECT_EQ(doc.tls()->userInfo().rowCount(), 0);

  auto result = std::make_unique<RstFile>();
  RstFile* built = result.get();
  doc.installRst(std::move(result));
  EXPECT_TRUE(doc.holdsRst());
  EXPECT_EQ(doc.rst(), built);
  doc.installRst(nullptr);
  EXPECT_EQ(doc.rst(), built);
}

TEST(Startup, OnlyOneInstanceHoldsTheLock) {
  // Each test case runs in a process of its own under CTest, but the lock is
  // per open file, so a second lock in the same process is refused as well.
  auto first = Startup::takeInstanceLock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Startup::takeInstanceLock(), nullptr);
  first.reset();
  EXPECT_NE(Startup::takeInstanceLock(), nullptr);
}

TEST(Startup, FirstRunMakesCheckOutAndItsLogFolder) {
  TempHome home;
  Startup::openLogAndOutput(home.context());
  EXPECT_TRUE(testing_support::exists(home.file("CheckOut/LOGS")));
  EXPECT_TRUE(Logger::instance().isOpen());
  Logger::instance().close();
}

}  // namespace
