/*
 * These tests run the update of the three master lists, checklist, package and filter, from a
 * local server into a temporary program folder. onUpdate() fetches ver.dat, compares its versions
 * with the local lists and opens the dialog with a job; runUpdate() then downloads, checks, backs
 * up and installs one list after the other and returns an outcome for the document. A failure must
 * leave the list in use, its backup and the document's copy intact, with no temporary files
 * behind. Other tests cover the lock on the folder, the time limit and the repair of what a killed
 * update left. Failures in the file system are injected, and such faults stay armed until cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "UpdateFixture.h"
#include "appcore/CQuorvanta5Doc.h"
#include "core/IniFile.h"
#include "core/Logger.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "update/UpdateThread.h"

using namespace testing_support;

namespace {

// Ends the checklist and the package part of a report. The filter part and the failure lines come
// without it.
const std::string kClosing = "======================================\r\n";

// Matches whole lines only. Lines with a varying ending are compared by their start in the tests
// themselves.
bool logHas(const LogCapture& log, const std::string& line) {
  auto lines = log.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Adds a document, a recording user interface and shortcuts for whole sets of lists to the
// fixture. "Local" is the program folder, "served" the folder of the server.
class MasterUpdate : public UpdateFixture {
 protected:
  // The rows are the same for each version, so an update between two such sets reports no new
  // products, only the version lines.
  void installAll(const std::string& version) {
    installLocal("checklist.dat", checklistSource(version, {checklistRow("1001"), checklistRow("1002")}));
    installLocal("package.dat", packageSource(version, {packageRow("1901")}));
    installLocal("filter.dat", filterSource(version));
  }
  void publishAll(const std::string& version) {
    publish(checklistSource(version, {checklistRow("1001"), checklistRow("1002")}),
            packageSource(version, {packageRow("1901")}), filterSource(version));
  }
  bool update() { return onUpdate(doc_, downloader_, ui_, baseUrl()); }

  // Made from the fixture's home folder, which exists first because base members are constructed
  // before these. The lists are not there yet at this point; tests install them later.
  CQuorvanta5Doc doc_{home_.context()};
  RecordingUi ui_;
};

TEST_F(MasterUpdate, NothingNewerOnTheServer) {
  installAll("2026122301");
  publishAll("2026122301");
  LogCapture log;
  // True means that the check itself worked, not that anything was installed.
  EXPECT_TRUE(update());
  EXPECT_EQ(ui_.messages, std::vector<std::string>{ko("업데이트 할 파일이 없습니다.")});
  EXPECT_EQ(ui_.dialogs, 0);
  EXPECT_FALSE(ui_.waiting);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(exists(local("ver.dat")));  // deleted once read
  EXPECT_FALSE(exists(local("checklist.bak")));
}

// Which lists the dialog is opened for, from ver.dat's line and the local
// versions ("" for a list that is missing here).
TEST_F(MasterUpdate, ListsToFetchFollowTheTextComparison) {
  struct Case {
    const char* label;
    const char* verLine;
    const char* checklist;
    const char* package;
    const char* filter;
    int flags[3];  // all 0: nothing newer
  } cases[] = {
      {"checklist newer", "6|5|5", "5", "5", "5", {1, 0, 0}},
      {"older on the server", "4|4|4", "5", "5", "5", {0, 0, 0}},
      {"9 sorts after 10", "9|10|10", "10", "10", "10", {1, 0, 0}},
      {"10 sorts before 9", "10|10|10", "9", "9", "9", {0, 0, 0}},
      {"filter missing here", "5|5|5", "5", "5", "", {0, 0, 1}},
      {"checklist and package missing", "5|5|5", "", "", "5", {1, 1, 0}},
      {"two fields, filter current", "5|5", "5", "5", "5", {0, 0, 0}},
      {"two fields, filter missing", "5|5", "5", "5", "", {0, 0, 1}},
      {"one field", "6", "5", "5", "5", {1, 0, 0}},
      {"extra field ignored", "5|6|5|9", "5", "5", "5", {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The lists of the case before must go first, since an empty version below installs nothing
    // and the list has to be missing then.
    std::filesystem::remove(local("checklist.dat"));
    std::filesystem::remove(local("package.dat"));
    std::filesystem::remove(local("filter.dat"));
    if (*c.checklist) installLocal("checklist.dat", checklistSource(c.checklist, {checklistRow("1001")}));
    if (*c.package) installLocal("package.dat", packageSource(c.package, {packageRow("1901")}));
    if (*c.filter) installLocal("filter.dat", filterSource(c.filter));
    // Only ver.dat is served anew. No list is downloaded, because the worker does not run.
    writeFile(served("ver.dat"), std::string(c.verLine) + "\r\n");
    // A new document for each case, so that none keeps lists loaded in the case before.
    CQuorvanta5Doc doc(home_.context());
    RecordingUi ui;
    // The dialog only records the job it is given, which is all that this test looks at.
    ui.runWorker = false;
    ASSERT_TRUE(onUpdate(doc, downloader_, ui, baseUrl()));
    const bool nothing = c.flags[0] + c.flags[1] + c.flags[2] == 0;
    EXPECT_EQ(ui.dialogs, nothing ? 0 : 1);
    if (nothing) {
      EXPECT_EQ(ui.messages, std::vector<std::string>{ko("업데이트 할 파일이 없습니다.")});
    } else {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(ui.job.updateChecklist, c.flags[0]);
      EXPECT_EQ(ui.job.updatePackage, c.flags[1]);
      EXPECT_EQ(ui.job.updateFilter, c.flags[2]);
      EXPECT_EQ(ui.job.baseUrl, baseUrl());
    }
  }
}

TEST_F(MasterUpdate, OneNewerListIsInstalledWithItsBackupAndReported) {
  installAll("1");
  // The backup must be a byte-for-byte copy of the installed file, so its bytes are kept before
  // the update replaces it.
  const std::string before = readFile(local("checklist.dat"));
  // The new list: two new numeric rows, one row whose DB_ID is no number.
  publish(checklistSource("2", {checklistRow("1001"), checklistRow("1002"), checklistRow("1003"),
                                checklistRow("X77"), checklistRow("1004")}),
          packageSource("1", {packageRow("1901")}), filterSource("1"));
  ASSERT_TRUE(update());
  EXPECT_EQ(ui_.dialogs, 1);
  EXPECT_TRUE(ui_.result);
  // Rows count as new when their DB_ID is a number above the last one of the old list, here 1002.
  // That leaves 1003 and 1004. X77 is not reported, yet it is installed with the rest, which makes
  // the five rows checked below.
  EXPECT_EQ(ui_.observer.report, ko("=== 체크리스트 버젼 : 2 ===\r\n"
                                    "메이커 제품1003 1\r\n"
                                    "메이커 제품1004 1\r\n") +
                                     kClosing);
  EXPECT_EQ(ui_.observer.status, ko("업데이트를 완료했습니다...."));
  EXPECT_EQ(readFile(local("checklist.bak")), before);
  EXPECT_EQ(readFile(local("checklist.dat")), readFile(served("checklist.dat")));
  EXPECT_FALSE(exists(local("checklist.tmp")));
  // A backup is made only for a list that is being replaced, and the package was already current.
  EXPECT_FALSE(exists(local("package.bak")));
  ASSERT_NE(doc_.checklist(), nullptr);
  EXPECT_EQ(doc_.checklist()->version(), "2");
  EXPECT_EQ(doc_.checklist()->listTable().rowCount(), 5);
}

TEST_F(MasterUpdate, AllListsWithoutLocalCopiesListEveryNumericRow) {
  publish(checklistSource("7", {checklistRow("1001"), checklistRow("A1"), checklistRow("1002")}),
          packageSource("8", {packageRow("1901"), packageRow("1902")}), filterSource("9"));
  ASSERT_TRUE(update());
  ASSERT_EQ(ui_.dialogs, 1);
  EXPECT_TRUE(ui_.result);
  // Without an old list there is no last DB_ID, so each numeric row is reported and only A1 is
  // left out. The filter part has no rows, just its version.
  EXPECT_EQ(ui_.observer.report, ko("=== 체크리스트 버젼 : 7 ===\r\n"
                                    "메이커 제품1001 1\r\n"
                                    "메이커 제품1002 1\r\n") +
                                     kClosing +
                                     ko("=== PACKAGE 버젼 : 8 ===\r\n"
                                        "Maker Suite1901\r\n"
                                        "Maker Suite1902\r\n") +
                                     kClosing + ko("=== FILTER 버젼 : 9 ===\r\n"));
  for (const char* name : {"checklist", "package", "filter"}) {
    EXPECT_TRUE(exists(local(std::string(name) + ".dat"))) << name;
    // With no file in place before the update there is nothing to back up.
    EXPECT_FALSE(exists(local(std::string(name) + ".bak"))) << name;
  }
  EXPECT_EQ(doc_.filter()->version(), "9");
}

TEST_F(MasterUpdate, AListMissingOnTheServerFailsAloneAndTheOtherStagesRun) {
  installAll("1");
  publishAll("2");
  std::filesystem::remove(served("package.dat"));
  const std::string packageBefore = readFile(local("package.dat"));
  LogCapture log;
  // onUpdate() returns true because the dialog was opened and ran. Whether all lists were
  // installed is told by ui_.result.
  ASSERT_TRUE(update());
  EXPECT_FALSE(ui_.result);
  EXPECT_FALSE(ui_.observer.succeeded);
  // The checklist part has no product lines, since version 2 carries the same rows as version 1.
  EXPECT_EQ(ui_.observer.report, ko("=== 체크리스트 버젼 : 2 ===\r\n") + kClosing +
                                     ko("========= PACKAGE 갱신실패 =========\r\n") +
                                     ko("=== FILTER 버젼 : 2 ===\r\n"));
  EXPECT_TRUE(logHas(log, "PACKAGE DOWNLOAD FAIL"));
  EXPECT_TRUE(logHas(log, "DOWNLOAD FAIL : package.dat : the server answered with status 404"));
  EXPECT_EQ(readFile(local("package.dat")), packageBefore);
  EXPECT_FALSE(exists(local("package.bak")));
  EXPECT_FALSE(exists(local("package.tmp")));
  EXPECT_EQ(doc_.package()->version(), "1");
  // The progress reaches its end although one stage failed.
  EXPECT_EQ(ui_.observer.stepsAtEnd, kUpdateSteps);
}

// A download that cannot serve as the list never replaces the one in use:
// the list, its older backup and the document's copy stay as they were.
TEST_F(MasterUpdate, UnusableDownloadsLeaveTheListInUse) {
  struct Case {
    const char* label;
    std::string served;  // "" : keep the published file
    bool cut;
    std::vector<std::string> logLines;
  } cases[] = {
      {"not a list", std::string(3000, '\x5a'), false, {"CHECKLIST DAMAGED", "CHECKLIST NULL"}},
      {"empty",
       "",
       false,
       {"DOWNLOAD FAIL : checklist.dat : the answer is empty", "CHECKLIST DOWNLOAD FAIL"}},
      {"cut short", "-", true, {"CHECKLIST DOWNLOAD FAIL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each round lets the package and the filter go to version 2, so all three lists are set back
    // to 1 first.
    installAll("1");
    writeFile(local("checklist.bak"), "older backup");
    publishAll("2");
    // "-" keeps the published list, while an empty string really is written and makes the server
    // answer with an empty file.
    if (c.served != "-") writeFile(served("checklist.dat"), c.served);
    // The marker of an earlier round would cut this round's answer as well.
    std::filesystem::remove(served("checklist.dat.cut"));
    if (c.cut) writeFile(served("checklist.dat.cut"), "");
    const std::string before = readFile(local("checklist.dat"));
    CQuorvanta5Doc doc(home_.context());
    RecordingUi ui;
    LogCapture log;
    ASSERT_TRUE(onUpdate(doc, downloader_, ui, baseUrl()));
    EXPECT_FALSE(ui.result);
    // The checklist part is only its failure line, and the two stages after it still install
    // version 2.
    EXPECT_EQ(ui.observer.report, ko("========= 체크리스트 갱신실패 =========\r\n") +
                                      ko("=== PACKAGE 버젼 : 2 ===\r\n") + kClosing +
                                      ko("=== FILTER 버젼 : 2 ===\r\n"));
    for (const auto& line : c.logLines) EXPECT_TRUE(logHas(log, line)) << line;
    EXPECT_EQ(readFile(local("checklist.dat")), before);
    EXPECT_EQ(readFile(local("checklist.bak")), "older backup");
    EXPECT_FALSE(exists(local("checklist.tmp")));
    ASSERT_NE(doc.checklist(), nullptr);
    EXPECT_EQ(doc.checklist()->version(), "1");
    EXPECT_EQ(ui.observer.stepsAtEnd, kUpdateSteps);
  }
}

TEST_F(MasterUpdate, ABackupThatCannotBeMadeLeavesTheListInUse) {
  installAll("1");
  publishAll("2");
  // A folder with content where the backup belongs: neither removed nor replaced.
  std::filesystem::create_directories(local("checklist.bak/keep"));
  // Taken after the folder is in the way and before the update, to show that the list is not
  // touched when its backup fails.
  const std::string before = readFile(local("checklist.dat"));
  LogCapture log;
  ASSERT_TRUE(update());
  EXPECT_FALSE(ui_.result);
  // Only the start of the report is compared, because the parts of the other two lists follow it.
  EXPECT_EQ(ui_.observer.report.rfind(ko("========= 체크리스트 갱신실패 =========\r\n"), 0), 0u);
  auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("CHECKLIST BACKUP FAIL : ", 0) == 0; }));
  EXPECT_EQ(readFile(local("checklist.dat")), before);
  EXPECT_FALSE(exists(local("checklist.tmp")));
  ASSERT_NE(doc_.checklist(), nullptr);
  EXPECT_EQ(doc_.checklist()->version(), "1");
  EXPECT_EQ(doc_.package()->version(), "2");  // the other stages ran
}

TEST_F(MasterUpdate, AVersionFileThatIsNoVersionLineFailsTheUpdate) {
  installAll("1");
  publishAll("2");
  // ver.dat is refused as a whole if its first line is no version line, even if some fields look
  // right: in "Not Found|2|2" the blank is enough. This keeps an error page sent with a success
  // status from being compared as a version.
  struct Case {
    const char* label;
    std::string content;
  } cases[] = {
      {"html page", "<!DOCTYPE html>\n<html><body>Not here</body></html>\n"},
      {"empty", ""},
      {"no version", "||\r\n"},
      {"blank inside", "Not Found|2|2\r\n"},
      {"too long", std::string(2000, '7') + "|2|2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(served("ver.dat"), c.content);
    CQuorvanta5Doc doc(home_.context());
    RecordingUi ui;
    LogCapture log;
    // Unlike the case where nothing is newer, a bad version file makes onUpdate() return false,
    // and the dialog is not opened.
    EXPECT_FALSE(onUpdate(doc, downloader_, ui, baseUrl()));
    EXPECT_EQ(ui.messages, std::vector<std::string>{ko("업데이트 실패. 종료 후 다시 시도해 주세요")});
    EXPECT_TRUE(ui.lastWasError);
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_FALSE(ui.waiting);
    EXPECT_TRUE(logHas(log, "VER DAMAGED"));
    EXPECT_FALSE(exists(local("ver.dat")));
  }
  EXPECT_FALSE(exists(local("checklist.bak")));
}

TEST_F(MasterUpdate, ServerDownAsksToCheckTheConnection) {
  installAll("1");
  const std::string before = readFile(local("checklist.dat"));
  LogCapture log;
  // A port on which nobody listens, so the connection is refused at once instead of running into a
  // time-out.
  const std::string down =
      "http://127.0.0.1:" + std::to_string(UpdateServer::unusedPort()) + "/file/keyfile/";
  EXPECT_FALSE(onUpdate(doc_, downloader_, ui_, down));
  EXPECT_EQ(ui_.messages, std::vector<std::string>{ko("인터넷 연결 상태를 확인해 주세요.")});
  EXPECT_EQ(ui_.dialogs, 0);
  EXPECT_FALSE(ui_.waiting);
  // The downloader's reason is logged first and the failed step last. The message also differs
  // from the one for a damaged version file.
  EXPECT_EQ(log.lines().back(), "VER DOWNLOAD FAIL");
  EXPECT_EQ(log.lines().front().rfind("DOWNLOAD FAIL : ver.dat : ", 0), 0u) << log.lines().front();
  EXPECT_FALSE(exists(local("ver.dat")));
  EXPECT_EQ(readFile(local("checklist.dat")), before);
}

TEST_F(MasterUpdate, ASecondUpdateReplacesTheOlderBackup) {
  installAll("1");
  const std::string first = readFile(local("checklist.dat"));
  publishAll("2");
  ASSERT_TRUE(update());
  ASSERT_TRUE(ui_.result);
  EXPECT_EQ(readFile(local("checklist.bak")), first);
  // Version 2 as installed by the first update. This is what the second update has to back up, in
  // place of version 1.
  const std::string second = readFile(local("checklist.dat"));

  publishAll("3");
  // A second recorder, so that the messages and the result of the first update cannot satisfy the
  // checks below.
  RecordingUi again;
  ASSERT_TRUE(onUpdate(doc_, downloader_, again, baseUrl()));
  ASSERT_TRUE(again.result);
  EXPECT_EQ(readFile(local("checklist.bak")), second);
  EXPECT_EQ(readFile(local("checklist.dat")), readFile(served("checklist.dat")));
  EXPECT_EQ(doc_.checklist()->version(), "3");
  EXPECT_EQ(doc_.package()->version(), "3");
  EXPECT_EQ(doc_.filter()->version(), "3");
}

TEST_F(MasterUpdate, ProgressEndsAtFourStepsWhateverStagesRan) {
  publishAll("2");
  std::filesystem::remove(served("filter.dat"));  // a failing stage as well
  // Which of checklist, package and filter the job asks for. The filter is no longer on the
  // server, so each combination with the last flag set fails.
  const int combos[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const auto& flags : combos) {
    SCOPED_TRACE(testing::Message() << flags[0] << flags[1] << flags[2]);
    // The round before may have installed version 2, so the lists are set back.
    installAll("1");
    CQuorvanta5Doc doc(home_.context());
    UpdateJob job = jobFor(flags[0], flags[1], flags[2]);
    RecordingObserver observer;
    bool ok = runUpdate(job, observer).allSucceeded;
    // Stages that are not asked for count as done, so even a job without any list reaches the full
    // number of steps, and the end is signalled once.
    EXPECT_EQ(observer.steps, kUpdateSteps);
    EXPECT_EQ(observer.stepsAtEnd, kUpdateSteps);
    EXPECT_EQ(observer.finishedCalls, 1);
    EXPECT_EQ(ok, flags[2] == 0);
    EXPECT_EQ(observer.succeeded, ok);
    // The final status text is the same after a failure. Success has to be read from the outcome
    // or from the observer's flag.
    EXPECT_EQ(observer.status, ko("업데이트를 완료했습니다...."));
  }
}

TEST_F(MasterUpdate, TheBaseUrlComesFromTheSettingAndThereIsNoBuiltInOne) {
  installAll("1");
  publishAll("1");
  {
    LogCapture log;
    // Called without an address, onUpdate() looks in the settings. With none there it must stop
    // before asking any server, and the message names the setting to fill in.
    EXPECT_FALSE(onUpdate(doc_, downloader_, ui_));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].find("UpdateURL"), std::string::npos);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"UPDATE URL NONE"});
  }
  IniFile ini(home_.file("InsSetting.ini"));
  // The scheme is what makes this address invalid; host and path have the usual form.
  ini.setValue("Setting", "UpdateURL", "ftp://127.0.0.1/file/keyfile/");
  ASSERT_TRUE(ini.save());
  {
    LogCapture log;
    RecordingUi ui;
    EXPECT_FALSE(onUpdate(doc_, downloader_, ui));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"UPDATE URL INVALID"});
  }
  // Without its final "/" the setting works all the same.
  std::string url = baseUrl();
  url.pop_back();
  ini.setValue("Setting", "UpdateURL", url);
  // The settings are read from the file, so each change must be saved before onUpdate() is called
  // again.
  ASSERT_TRUE(ini.save());
  RecordingUi ui;
  EXPECT_TRUE(onUpdate(doc_, downloader_, ui));
  EXPECT_EQ(ui.messages, std::vector<std::string>{ko("업데이트 할 파일이 없습니다.")});
}

TEST_F(MasterUpdate, TheWorkerThreadRunsOneUpdate) {
  installAll("1");
  publishAll("2");
  // The window holds the list in use while the worker runs: it stays valid
  // and unchanged until the owner installs the worker's outcome.
  ChecklistFile* inUse = doc_.checklist();
  // The pointer is compared after the run to show that the worker did not exchange the document's
  // list.
  ASSERT_NE(inUse, nullptr);
  UpdateJob job = jobFor(1, 1, 1);
  // Set by hand to one below the last row, so that 1002 is reported as new although the local list
  // has it too.
  job.lastChecklistId = 1001;
  RecordingObserver observer;
  UpdateThread worker(job, observer);
  ASSERT_TRUE(worker.start());
  // A worker runs once. The first run may or may not have ended by now, and the second start must
  // be refused either way.
  EXPECT_FALSE(worker.start());
  // The observer and the outcome belong to the worker thread until it has ended, so nothing of
  // them is read before this.
  worker.wait();
  EXPECT_FALSE(worker.running());
  EXPECT_TRUE(worker.succeeded());
  EXPECT_EQ(observer.finishedCalls, 1);
  EXPECT_EQ(doc_.checklist(), inUse);
  EXPECT_EQ(inUse->version(), "1");
  // Rows after the last DB_ID of the list in use are reported as new.
  EXPECT_NE(observer.report.find(ko("메이커 제품1002 1")), std::string::npos);
  EXPECT_EQ(observer.report.find(ko("메이커 제품1001 1")), std::string::npos);

  // Until the owner takes the outcome and installs it, the new lists exist only there. This keeps
  // the exchange on the owner's side, when no one is using the old list.
  UpdateOutcome outcome = worker.takeOutcome();
  ASSERT_NE(outcome.checklist, nullptr);
  ASSERT_NE(outcome.package, nullptr);
  ASSERT_NE(outcome.filter, nullptr);
  doc_.install(outcome);
  // The lists are asked for anew, as the pointer taken at the start belongs to the list that was
  // replaced.
  EXPECT_EQ(doc_.checklist()->version(), "2");
  EXPECT_EQ(doc_.package()->version(), "2");
  EXPECT_EQ(doc_.filter()->version(), "2");
}

// Temporary files of updates left in the program folder.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // The length is tested first: for a shorter name, size() - 4 would wrap around to a huge
    // position. Matches are names such as checklist.77-1.tmp, ver.dat and hidden files. Backups
    // are not counted, since they are meant to stay.
    if (name.size() > 4 &&
        (name.compare(name.size() - 4, 4, ".tmp") == 0 || name.rfind("ver.", 0) == 0 || name[0] == '.'))
      names.push_back(name);
  }
  return names;
}

// The list in use is replaced in one step after its backup was copied: a
// failure (or a kill) at any step leaves a loadable list, and no download.
TEST_F(MasterUpdate, AFailureAtAnyStepOfTheInstallLeavesTheListInUse) {
  // Each fault hits the named step on the named file. The first three stop the backup, so the list
  // is never touched; the last one comes after a complete backup, at the moment the new list would
  // take the old one's place.
  const struct {
    const char* label;
    platform::FileStep step;
    const char* path;
  } cases[] = {
      {"the backup's temporary file", platform::FileStep::Create, "checklist.bak"},
      {"writing the backup", platform::FileStep::Write, "checklist.bak"},
      {"the backup's rename", platform::FileStep::Rename, "checklist.bak"},
      {"the list's final rename", platform::FileStep::Rename, "checklist.dat"},
  };
  publishAll("2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No backup from the round before, so the backup's steps run the same way each time.
    std::filesystem::remove(local("checklist.bak"));
    installLocal("checklist.dat", checklistSource("1", {checklistRow("1001")}));
    const std::string before = readFile(local("checklist.dat"));
    CQuorvanta5Doc doc(home_.context());
    RecordingUi ui;
    // Fails the first matching step with "no space left on device".
    platform::injectFileFault(c.step, c.path, 1, ENOSPC);
    LogCapture log;
    ASSERT_TRUE(onUpdate(doc, downloader_, ui, baseUrl()));
    // Checked before the faults are cleared: none pending means that the fault was really met.
    // Otherwise a renamed step would let this test pass without testing anything.
    EXPECT_EQ(platform::pendingFileFaults(), 0);
    platform::clearFileFaults();
    EXPECT_FALSE(ui.result);
    EXPECT_EQ(readFile(local("checklist.dat")), before);
    EXPECT_EQ(leftovers(home_.path()), std::vector<std::string>{});
    ASSERT_NE(doc.checklist(), nullptr);
    EXPECT_EQ(doc.checklist()->version(), "1");
  }
}

// An installed list that does not load after its rename: the list that was
// in use is put back, and only a restore that happened says so.
TEST_F(MasterUpdate, AnInstalledListThatDoesNotLoadIsPutBack) {
  publishAll("2");
  // The load after the install fails in each case. What differs is whether there was an earlier
  // list and whether its return succeeds, and the log must claim a restore only in the first case.
  const struct {
    const char* label;
    bool listBefore;
    bool restoreFails;
    std::vector<std::string> lines;  // of the log, from "CHECKLIST NULL" on
  } cases[] = {
      {"put back", true, false, {"CHECKLIST NULL", "CHECKLIST RESTORED FROM BACKUP"}},
      {"put back fails", true, true, {"CHECKLIST NULL", "CHECKLIST RESTORE FAIL : No space left on device"}},
      {"nothing to put back", false, false, {"CHECKLIST NULL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(local("checklist.bak"));
    std::filesystem::remove(local("checklist.dat"));
    if (c.listBefore) installLocal("checklist.dat", checklistSource("1", {checklistRow("1001")}));
    const std::string before = c.listBefore ? readFile(local("checklist.dat")) : "";
    // The first open of checklist.dat copies it to the backup; the second,
    // the load of the installed list, fails.
    platform::injectFileFault(platform::FileStep::Open, "checklist.dat", c.listBefore ? 2 : 1, EIO);
    // The first rename to checklist.dat installs the new list and the second one puts the old list
    // back, so only the return fails.
    if (c.restoreFails) platform::injectFileFault(platform::FileStep::Rename, "checklist.dat", 2, ENOSPC);
    RecordingObserver observer;
    LogCapture log;
    UpdateOutcome outcome = runUpdate(jobFor(1, 0, 0), observer);
    // Cleared before the test opens checklist.dat itself, so that no fault left over can hit its
    // own reading.
    platform::clearFileFaults();
    EXPECT_FALSE(outcome.allSucceeded);
    EXPECT_EQ(outcome.checklist, nullptr);
    std::vector<std::string> lines = log.lines();
    // If the line is missing, the range is empty and the comparison below fails, as it should.
    const auto from = std::find(lines.begin(), lines.end(), "CHECKLIST NULL");
    EXPECT_EQ(std::vector<std::string>(from, lines.end()), c.lines);
    if (c.listBefore && !c.restoreFails) EXPECT_EQ(readFile(local("checklist.dat")), before);
    EXPECT_EQ(leftovers(home_.path()), std::vector<std::string>{});
  }
}

TEST_F(MasterUpdate, AListThatAKilledUpdateLeftMissingIsPutBack) {
  // Installed only to obtain the file bytes of both versions. The list is then removed, which is
  // the state the cases start from.
  installLocal("checklist.dat", checklistSource("2", {checklistRow("1001")}));
  const std::string good = readFile(local("checklist.dat"));
  installLocal("checklist.dat", checklistSource("1", {checklistRow("1001")}));
  const std::string old = readFile(local("checklist.dat"));
  std::filesystem::remove(local("checklist.dat"));
  // A complete download is preferred to the backup because it is newer. One that was cut in half
  // does not load as a list and is passed over for the backup.
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // left in the folder
    std::string expected;                                    // checklist.dat afterwards
    const char* logLine;
  } cases[] = {
      {"from the backup", {{"checklist.bak", old}}, old, "checklist.dat REPAIRED FROM checklist.bak"},
      {"from a checked download",
       {{"checklist.bak", old}, {"checklist.77-1.tmp", good}},
       good,
       "checklist.dat REPAIRED FROM checklist.77-1.tmp"},
      {"a cut download is no list",
       {{"checklist.bak", old}, {"checklist.78-1.tmp", good.substr(0, good.size() / 2)}},
       old,
       "checklist.dat REPAIRED FROM checklist.bak"},
      {"the download of an earlier version",
       {{"checklist.tmp", good}},
       good,
       "checklist.dat REPAIRED FROM checklist.tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A folder of its own for each case, so that files of one case cannot repair the next.
    TempDir folder;
    for (const auto& [name, bytes] : c.files) writeFile(folder.file(name), bytes);
    LogCapture log;
    // Returns the number of lists put back. The package and the filter are missing here as well,
    // but nothing is left to restore them from, so the answer is 1.
    EXPECT_EQ(repairMasterLists(folder.path() + "/", home_.context().masterKey), 1);
    EXPECT_EQ(readFile(folder.file("checklist.dat")), c.expected);
    EXPECT_TRUE(logHas(log, c.logLine)) << (log.lines().empty() ? "" : log.lines().front());
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
  }
  // The command line repairs at its start.
  writeFile(home_.file("checklist.bak"), old);
  std::filesystem::remove(home_.file("checklist.dat"));
  // The command checks the very file that is missing, so it can succeed only if the repair ran
  // before it.
  RunResult r = runCli({"check", home_.file("checklist.dat"), "--home", home_.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(home_.file("checklist.dat")), old);
}

// With all three lists in place, start-up (and the next update) still
// removes what killed updates left: their downloads and their version files.
// Names that only look alike are a user's and stay.
TEST_F(MasterUpdate, WhatKilledUpdatesLeftGoesEvenWhenNoListIsMissing) {
  installAll("1");
  // Kept to show that cleaning up does not alter the lists in place.
  const std::string lists[] = {readFile(local("checklist.dat")), readFile(local("package.dat")),
                               readFile(local("filter.dat"))};
  // The names an update gives its files: a list name with .tmp, with or without two numbers joined
  // by "-", and ver. with two such numbers and .dat.
  for (const char* name : {"checklist.77-1.tmp", "filter.tmp", "ver.1766700000123456789-1.dat"})
    writeFile(local(name), "left");
  // "old" and "backup" are no numbers, and "-1" lacks the number before the dash, so none of the
  // three has the form of an update's file.
  for (const char* name : {"checklist.old.tmp", "ver.backup.dat", "package.-1.tmp"})
    writeFile(local(name), "mine");
  // No list was missing, so 0 were put back, but the cleaning takes place all the same.
  EXPECT_EQ(repairMasterLists(home_.context().folder, home_.context().masterKey), 0);
  for (const char* name : {"checklist.77-1.tmp", "filter.tmp", "ver.1766700000123456789-1.dat"})
    EXPECT_FALSE(std::filesystem::exists(local(name))) << name;
  for (const char* name : {"checklist.old.tmp", "ver.backup.dat", "package.-1.tmp"})
    EXPECT_EQ(readFile(local(name)), "mine") << name;
  EXPECT_EQ(readFile(local("checklist.dat")), lists[0]);
  EXPECT_EQ(readFile(local("package.dat")), lists[1]);
  EXPECT_EQ(readFile(local("filter.dat")), lists[2]);

  // The next update takes them too.
  writeFile(local("ver.1766700000123456789-2.dat"), "left");
  publishAll("1");
  ui_.document = &doc_;
  // The server has nothing newer than version 1, so the cleaning does not depend on a list being
  // installed.
  EXPECT_TRUE(update());
  EXPECT_FALSE(std::filesystem::exists(local("ver.1766700000123456789-2.dat")));
}

// A server that drips just fast enough for the low-speed limit still ends
// the run within its time limit: the list under way fails when the run's time
// is up, and the lists after it are not asked for. The lists in use stay.
TEST_F(MasterUpdate, ASlowServerEndsTheRunWithinItsTimeLimit) {
  installAll("1");
  publishAll("2");
  const std::string before = readFile(local("checklist.dat"));
  // The package is slowed as well: a run that wrongly went on to it would be held up again. The
  // filter is not slowed, so its absence shows that it was not asked for at all.
  writeFile(served("checklist.dat.slow"), "");
  writeFile(served("package.dat.slow"), "");
  UpdateJob job = jobFor(1, 1, 1);
  // The limit covers the whole run, not each single download.
  job.updateTimeLimitSeconds = 3;
  RecordingObserver observer;
  LogCapture log;
  // A steady clock, so that a change of the system time cannot spoil the measurement.
  const auto started = std::chrono::steady_clock::now();
  UpdateOutcome outcome = runUpdate(job, observer);
  const auto took = std::chrono::steady_clock::now() - started;
  // Far above the 3 seconds to allow for a busy machine, yet far below what the trickled files
  // would take.
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_FALSE(outcome.allSucceeded);
  EXPECT_EQ(outcome.checklist, nullptr);
  EXPECT_EQ(outcome.package, nullptr);
  EXPECT_EQ(outcome.filter, nullptr);
  // The list under way reports a failed download, while the later ones get a line of their own
  // saying that they were skipped.
  EXPECT_TRUE(logHas(log, "DOWNLOAD FAIL : checklist.dat : the download took longer than 3 seconds"));
  EXPECT_TRUE(logHas(
      log, "UPDATE TIME LIMIT : the update took longer than 3 seconds; package.dat is not downloaded"));
  EXPECT_TRUE(
      logHas(log, "UPDATE TIME LIMIT : the update took longer than 3 seconds; filter.dat is not downloaded"));
  // Skipped lists still move the progress to its end.
  EXPECT_EQ(observer.stepsAtEnd, kUpdateSteps);
  EXPECT_EQ(readFile(local("checklist.dat")), before);
  EXPECT_EQ(leftovers(home_.path()), std::vector<std::string>{});
}

TEST_F(MasterUpdate, OneUpdateOfAFolderAtATime) {
  installAll("1");
  publishAll("2");
  const std::string before = readFile(local("checklist.dat"));
  ui_.document = &doc_;
  {
    // Another update (a window or a command line) holds the folder.
    platform::FileLock other(updateLockPath(home_.context().folder));
    // The lock must also hold off a second taker in the same process, because the update below
    // runs in this very program.
    ASSERT_TRUE(other.acquired());
    LogCapture log;
    // Refused before the dialog opens, with its own message, so the user can tell it from a failed
    // connection.
    EXPECT_FALSE(update());
    EXPECT_EQ(ui_.dialogs, 0);
    EXPECT_EQ(ui_.messages.back(), ko("다른 업데이트가 진행 중입니다. 끝난 뒤에 다시 시도해 주세요."));
    EXPECT_TRUE(logHas(log, "UPDATE LOCKED"));
    // A worker that starts meanwhile does nothing either.
    UpdateJob job;
    job.downloader = &downloader_;
    job.baseUrl = baseUrl();
    job.folder = home_.context().folder;
    job.masterKey = home_.context().masterKey;
    job.updateChecklist = 1;
    RecordingObserver observer;
    UpdateOutcome outcome = runUpdate(job, observer);
    EXPECT_FALSE(outcome.allSucceeded);
    EXPECT_EQ(outcome.checklist, nullptr);
    EXPECT_EQ(observer.stepsAtEnd, kUpdateSteps);
    EXPECT_EQ(readFile(local("checklist.dat")), before);
    EXPECT_EQ(leftovers(home_.path()), std::vector<std::string>{});
  }
  // The block's end released the lock, and the same update now goes through.
  EXPECT_TRUE(update());
  EXPECT_TRUE(ui_.result);
  EXPECT_EQ(doc_.checklist()->version(), "2");
}

TEST_F(MasterUpdate, AListOfAnotherVersionThanAnnouncedIsRefused) {
  installAll("1");
  publishAll("2");
  // ver.dat announces a checklist that the server does not hold (yet).
  writeFile(served("ver.dat"), "3|2|2\r\n");
  // The checklist on the server is 2 and newer than the local 1, yet it is refused because ver.dat
  // announced 3. Installing it would leave a list that still differs from the announced version.
  const std::string before = readFile(local("checklist.dat"));
  LogCapture log;
  ASSERT_TRUE(update());
  EXPECT_FALSE(ui_.result);
  EXPECT_TRUE(logHas(log, "CHECKLIST VERSION MISMATCH : ver.dat announced 3, the list is 2"));
  EXPECT_EQ(readFile(local("checklist.dat")), before);
  EXPECT_EQ(doc_.checklist()->version(), "1");
  // The fields for the package and the filter match what is served, so those stages are not
  // affected.
  EXPECT_EQ(doc_.package()->version(), "2");
  EXPECT_EQ(leftovers(home_.path()), std::vector<std::string>{});
}

TEST(VersionLine, FirstLineOfTheVersionFile) {
  // Only the first line counts, without its line end and without a leading byte-order mark. Bytes
  // above 0x7F are allowed, but a blank, a tab, a zero byte or markup makes the line invalid, and
  // so does a line without any text between its bars. The length limit is inclusive.
  struct Case {
    const char* label;
    // The case with a zero byte gives its length of 6 explicitly, since a plain C string would end
    // after the first character.
    std::string content;
    bool ok;
    std::string line;
  } cases[] = {
      {"three fields", "1|2|3\r\nignored\r\n", true, "1|2|3"},
      {"lf only", "1|2|3\n", true, "1|2|3"},
      {"no line end", "1|2|3", true, "1|2|3"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "1|2|3\r\n",
       true, "1|2|3"},
      {"two fields", "a|b\r\n", true, "a|b"},
      {"cp949 text", "\xB9\xF6\xC0\xFC|2|3\r\n", true, "\xB9\xF6\xC0\xFC|2|3"},
      {"html", "<html>\r\n", false, ""},
      {"empty", "", false, ""},
      {"empty first line", "\r\n1|2|3\r\n", false, ""},
      {"only bars", "||", false, ""},
      {"blank", "1 0|2|3", false, ""},
      {"tab", "1\t0|2|3", false, ""},
      {"zero byte", std::string("1\0|2|3", 6), false, ""},
      {"too long", std::string(kMaxVersionLineBytes + 1, '1'), false, ""},
      {"longest", std::string(kMaxVersionLineBytes, '1'), true, std::string(kMaxVersionLineBytes, '1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts with old text to show that a refused content empties the line instead of leaving it
    // as it was.
    std::string line = "stale";
    EXPECT_EQ(versionLineOf(c.content, line), c.ok);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
