#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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

// The lock lives in a runtime folder of the test's own, so a desktop program
// of the same user running meanwhile changes nothing.
class OwnRuntimeFolder {
 public:
  OwnRuntimeFolder() {
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    testing_support::setEnv("XDG_RUNTIME_DIR", folder.path());
  }
  ~OwnRuntimeFolder() { testing_support::unsetEnv("XDG_RUNTIME_DIR"); }
  testing_support::TempDir folder;
};

TEST(Startup, OnlyOneInstanceHoldsTheLock) {
  OwnRuntimeFolder runtime;
  // Each test case runs in a process of its own under CTest, but the lock is
  // per open file, so a second lock in the same process is refused as well.
  auto first = Startup::takeInstanceLock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Startup::takeInstanceLock(), nullptr);
  first.reset();
  EXPECT_NE(Startup::takeInstanceLock(), nullptr);
}

#ifndef _WIN32
// A lock file that cannot be made (a folder in its place) does not keep the
// program from starting; the log says that a second instance is not kept out.
TEST(Startup, ALockFileThatCannotBeMadeIsLoggedAndTheProgramStarts) {
  OwnRuntimeFolder runtime;
  std::filesystem::create_directory(runtime.folder.file(std::string(Startup::kInstanceLockName) + ".lock"));
  auto lock = Startup::takeInstanceLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->acquired());
  TempHome home;
  LogCapture log;
  Startup::openLogAndOutput(home.context(), lock.get());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"INSTANCE LOCK FAIL : Is a directory"});
  EXPECT_TRUE(testing_support::exists(home.file("CheckOut")));
  Logger::instance().close();
}
#endif

TEST(Startup, FirstRunMakesCheckOutAndItsLogFolder) {
  TempHome home;
  Startup::openLogAndOutput(home.context());
  EXPECT_TRUE(testing_support::exists(home.file("CheckOut/LOGS")));
  EXPECT_TRUE(Logger::instance().isOpen());
  Logger::instance().close();
}

// Start-up removes what killed saves left in every folder the program
// writes: the program folder, CheckOut/IPT, TLS and RST, and the report
// folders below RST.
TEST(Startup, TheCleanUpOfKilledSavesCoversEveryFolderItWrites) {
  TempHome home;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  const std::vector<std::string> left = {
      ".InsSetting.ini.qvtmp-a1b2c3",      "CheckOut/IPT/.g_pc.ipt.qvtmp-a1b2c3",
      "CheckOut/TLS/.t.tls.qvtmp-a1b2c3",  "CheckOut/RST/.r.rst.qvtmp-a1b2c3",
      "CheckOut/RST/.r.html.qvtmp-a1b2c3", "CheckOut/RST/r/.usage.html.qvtmp-a1b2c3"};
  for (const std::string& name : left) {
    std::filesystem::create_directories(std::filesystem::path(home.file(name)).parent_path());
    writeFile(home.file(name), "left");
    std::filesystem::last_write_time(home.file(name), old);
  }
  Startup::cleanUpAfterKilledRuns(home.context());
  for (const std::string& name : left) EXPECT_FALSE(testing_support::exists(home.file(name))) << name;
}

}  // namespace
