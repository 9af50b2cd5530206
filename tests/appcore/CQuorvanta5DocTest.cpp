#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "TestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "appcore/Startup.h"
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

// A default name is held by an empty file until the save's rename replaces
// it. A save killed in between leaves the empty file, which would show as a
// damaged audit, totals or result file for good: start-up removes it once it
// is old, unless a save to it may still run. Nothing with content goes.
TEST(Startup, TheEmptyFileOfADefaultNameThatNoSaveReplacedGoes) {
  const struct {
    const char* name;
    const char* content;
    bool old;
    bool removed;
  } cases[] = {
      {"CheckOut/IPT/g_pc_2.ipt", "", true, true},
      {"CheckOut/TLS/20261225_210438.tls", "", true, true},
      {"CheckOut/RST/20261225_210438.rst", "", true, true},
      {"CheckOut/TLS/20261225_210439.tls", "", false, false},  // a save may run now
      {"CheckOut/TLS/20261225_210440.tls", "", true, false},   // its save still writes (below)
      {"CheckOut/IPT/g_pc.ipt", "x", true, false},
      {"CheckOut/IPT/notes.txt", "", true, false},
      {"CheckOut/IPT/g_pc.tls", "", true, false},  // not what a save into IPT holds
      {"g_pc.ipt", "", true, false},               // the program folder holds no audits
  };
  TempHome home;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  for (const auto& c : cases) {
    std::filesystem::create_directories(std::filesystem::path(home.file(c.name)).parent_path());
    writeFile(home.file(c.name), c.content);
    if (c.old) std::filesystem::last_write_time(home.file(c.name), old);
  }
  writeFile(home.file("CheckOut/TLS/.20261225_210440.tls.qvtmp-a1b2c3"), "being written");

  LogCapture log;
  Startup::cleanUpAfterKilledRuns(home.context());
  const std::vector<std::string> lines = log.lines();
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(testing_support::exists(home.file(c.name)), !c.removed) << c.name;
    if (c.removed) expected.push_back("EMPTY FILE REMOVED : " + home.file(c.name));
  }
  for (const std::string& line : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
