// The walk on several threads against the walk on the scan's own thread, on
// real folders read by this system's finder: the saved audit file, the
// progress reports and the log lines must be the same, in the same order,
// whatever the number of walking threads; and a stop part way neither hangs
// nor leaves a walking thread behind.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PeBuilder.h"
#include "TestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "audit/CSearchThread.h"
#include "core/Logger.h"
#include "data/IptFile.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/RegisteredApps.h"

using testing_support::readFile;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;

class NoApps : public platform::RegisteredApps {
 public:
  bool open() override { return true; }
  bool entryName(int, std::string&) override { return false; }
  bool entryPath(const std::string&, std::string&) override { return false; }
  void close() override {}
};

// Every report in the order it came, one line each. The watchdog reads it
// from another thread while the scan runs.
class EventLog : public ScanProgress {
 public:
  std::vector<std::string> events;
  int finishedCalls = 0;
  ScanResult result = ScanResult::Cancel;
  // Called after each report with the number of reports so far.
  std::function<void(size_t)> after;

  // Waits until the scan has made its last report or `limit` has passed.
  bool waitForEnd(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(mutex_);
    return ended_.wait_for(hold, limit, [this] { return finishedCalls > 0; });
  }
  // Where the walk is: how many reports, and the last few.
  std::string state() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string text = std::to_string(events.size()) + " reports; the last ones:";
    for (size_t i = events.size() > 8 ? events.size() - 8 : 0; i < events.size(); ++i)
      text += "\n  " + events[i];
    return text;
  }

  void folderText(const std::string& t) override { add("folder " + t); }
  void fileText(const std::string& t) override { add("file " + t); }
  void step() override { add("step"); }
  void finished(ScanResult r) override {
    add(r == ScanResult::Ok ? "finished ok" : "finished cancel");
    std::lock_guard<std::mutex> hold(mutex_);
    result = r;
    ++finishedCalls;
    ended_.notify_all();
  }
  void productFound(const std::string& table, const StringList& row) override {
    std::string line = "found " + table;
    for (const std::string& c : row) line += "\t" + c;
    add(line);
  }

 private:
  void add(std::string line) {
    size_t count;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      events.push_back(std::move(line));
      count = events.size();
    }
    if (after) after(count);
  }
  std::mutex mutex_;
  std::condition_variable ended_;
};

// A broken walk may hang instead of failing: past this the test fails with
// the state of the walk, and the test program ends if the walk does not.
constexpr std::chrono::seconds kWalkLimit{60};

// Runs `worker` on its thread under the watchdog; false when it had to step in.
bool runWatched(CSearchThread& worker, EventLog& progress) {
  if (!worker.start()) return false;
  if (progress.waitForEnd(kWalkLimit)) {
    worker.wait();
    return true;
  }
  ADD_FAILURE() << "the walk did not end within " << kWalkLimit.count() << " s: " << progress.state();
  worker.stop();
  if (!progress.waitForEnd(std::chrono::seconds(10))) {
    std::fprintf(stderr, "the walk did not stop either: %s\n", progress.state().c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.wait();
  return false;
}

const char* const kChecklistRows[] = {
    "1001\tACME Corp\tRocket\t5\trocket.exe\tROCKET.EXE\tACME\tRocket 5\t1000",
    "1002\tBeta Soft\tEditor\t2\tedit.exe\teditor.exe\tBeta\tEditor 2\t2000",
    "1003\t-\t-\t-\tsetup.exe\tsetup.exe\tGamma\tSetup\t0",
    "1006\tZeta\tZeta\t3\tzeta.exe\tzeta.exe\tZeta\tZeta 3\t300",
};

// What one scan produced.
struct Outcome {
  std::vector<std::string> events;
  std::vector<std::string> log;
  std::string auditFile;
  int products = 0;  // rows of "#SWLIST" after the operating-system row
};

// The tree makers are public: the table of tree shapes calls them.
class ParallelWalkTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing_support::writeChecklist(home_.file("checklist.dat"),
                                    {std::begin(kChecklistRows), std::end(kChecklistRows)});
    root_ = home_.file("drive");
    fs::create_directories(root_);
  }
  void TearDown() override { platform::clearFileFaults(); }

  void program(const std::string& relative, const std::string& company, const std::string& product,
               const std::string& version, const std::string& original) {
    const std::string path = root_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, pebuild::programFile(company, product, version, original));
  }
  void rocket(const std::string& relative) { program(relative, "ACME Corp", "Rocket", "5", "rocket.exe"); }
  void zeta(const std::string& relative) { program(relative, "Zeta", "Zeta", "3", "zeta.exe"); }
  void plainFile(const std::string& relative) {
    const std::string path = root_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, "not a program");
  }
  void folder(const std::string& relative) { fs::create_directories(root_ + "/" + relative); }
  // `levels` nested folders "d" below `relative`; returns the path of the
  // last one, relative to the drive root.
  std::string chain(const std::string& relative, int levels) {
    std::string path = relative;
    for (int i = 0; i < levels; ++i) path += "/d";
    folder(path);
    return path;
  }

  // One scan of the tree with `threads` walking threads; `unlistable` names
  // folders whose listing fails (armed afresh for the scan); `stopAfter`
  // stops the scan from within that many-th report (0: not stopped).
  Outcome scan(int threads, bool detail, const std::vector<std::string>& unlistable = {},
               size_t stopAfter = 0, int taskBound = 0) {
    ScanSources s;
    s.drives = {{root_, platform::DriveType::Fixed}};
    s.windowsDir = windowsDir_;
    s.fileSystem = &platform::localFileSystem();
    s.registeredApps = &apps_;
    s.detailSearch = detail;
    s.osName = "Test OS";
    s.walkThreads = threads;
    s.walkTaskBound = taskBound;
    document_.releaseIpt();
    const ChecklistFile* checklist = document_.checklist();
    EXPECT_NE(checklist, nullptr);
    if (checklist == nullptr) return {};
    platform::clearFileFaults();
    for (const std::string& name : unlistable)
      platform::injectFileFault(platform::FileStep::Open, name, 1, 13);
    Outcome out;
    {
      CSearchThread worker(*document_.ipt(), *checklist, nullptr, s);
      EventLog progress;
      if (stopAfter != 0)
        progress.after = [&](size_t count) {
          if (count == stopAfter) worker.stop();
        };
      worker.setProgress(&progress);
      LogCapture log;
      runWatched(worker, progress);
      EXPECT_EQ(progress.finishedCalls, 1);
      out.events = progress.events;
      out.log = log.lines();
    }
    const std::string name = "walk" + std::to_string(threads) + (detail ? "d" : "o") + ".ipt";
    EXPECT_TRUE(document_.ipt()->save(name));
    out.auditFile = readFile(IptFile::folder() + "/" + name);
    out.products = document_.ipt()->swList().rowCount() - 1;
    return out;
  }

  // Scans with 1, 2, 4 and 16 threads, and with 16 threads that may hold
  // only two tasks at once; the others must give what the first gives.
  // Returns the one-thread outcome.
  Outcome expectSameOnEveryThreadCount(bool detail, const std::vector<std::string>& unlistable = {},
                                       size_t stopAfter = 0) {
    const Outcome one = scan(1, detail, unlistable, stopAfter);
    EXPECT_FALSE(one.auditFile.empty());
    const struct { int threads, taskBound; } runs[] = {{2, 0}, {4, 0}, {16, 0}, {16, 2}};
    for (const auto& run : runs) {
      SCOPED_TRACE("threads " + std::to_string(run.threads) + ", task bound " +
                   std::to_string(run.taskBound) + (detail ? ", detailed" : ", ordinary"));
      const Outcome many = scan(run.threads, detail, unlistable, stopAfter, run.taskBound);
      EXPECT_EQ(many.events, one.events);
      EXPECT_EQ(many.log, one.log);
      EXPECT_EQ(many.auditFile, one.auditFile);
    }
    return one;
  }

  TempHome home_;
  CQuorvanta5Doc document_{home_.context()};
  std::string root_;
  std::string windowsDir_;
  NoApps apps_;
};

TEST_F(ParallelWalkTest, EveryThreadCountGivesTheOneThreadAudit) {
  struct Shape {
    const char* label;
    std::function<void(ParallelWalkTest&)> make;
    std::vector<std::string> unlistable;
    // Products recorded by the ordinary and by the detailed audit.
    int ordinaryProducts, detailedProducts;
    size_t logLines;
  } shapes[] = {
      {"copies of one product in several folders",
       [](ParallelWalkTest& t) {
         for (const char* where : {"A/x/rocket.exe", "B/ROCKET.EXE", "C/y/z/rocket.exe", "rocket.exe",
                                   "D/rocket.exe", "E/f/g/h/rocket.exe"})
           t.rocket(where);
         for (const char* where : {"B/zeta.exe", "C/zeta.exe", "E/f/zeta.exe"}) t.zeta(where);
       },
       {},
       2,
       2,
       0},
      {"renamed program files",
       [](ParallelWalkTest& t) {
         // Found by its version information in the detailed audit only.
         t.program("Tools/notepad.exe", "Beta Soft", "Editor", "2", "edit.exe");
         // A checklist name on another product's file: that product.
         t.program("Other/editor.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
         t.program("Third/setup.exe", "", "", "", "setup.exe");
         t.rocket("Fourth/launch.exe");
         t.plainFile("Fifth/zeta.exe");  // no version information
       },
       {},
       2,
       3,
       0},
      {"the Windows directory and the profiles folder",
       [](ParallelWalkTest& t) {
         t.windowsDir_ = t.root_ + "/windows";  // the case differs
         t.zeta("WINDOWS/zeta.exe");
         t.rocket("WINDOWS/sub/rocket.exe");
         t.zeta("Documents and Settings/kim/zeta.exe");
         t.zeta("Other/WINDOWS/zeta.exe");  // the same name deeper is walked
         t.rocket("Other/Documents and Settings/rocket.exe");
       },
       {},
       2,
       2,
       0},
      {"folders that cannot be listed",
       [](ParallelWalkTest& t) {
         t.rocket("Unlistable1/rocket.exe");
         t.rocket("A/b/Unlistable2/rocket.exe");
         t.zeta("A/b/Unlistable2/zeta.exe");
         t.zeta("A/c/zeta.exe");
         t.rocket("Z/rocket.exe");
         t.folder("Unlistable3");
       },
       {"Unlistable1", "Unlistable2", "Unlistable3"},
       2,
       2,
       3},
      {"a chain deeper than 24 levels",
       [](ParallelWalkTest& t) {
         const std::string deep = t.chain("Deep", 30);
         t.rocket(deep + "/rocket.exe");
         t.zeta(t.chain("Deep", 23) + "/zeta.exe");
         t.zeta(t.chain("Deep", 25) + "/x/zeta.exe");
         t.rocket("Shallow/rocket.exe");
       },
       {},
       2,
       2,
       0},
      {"a chain deeper than 32 levels",
       [](ParallelWalkTest& t) {
         const std::string deep = t.chain("Deep", 45);
         t.rocket(deep + "/rocket.exe");
         t.zeta(t.chain("Deep", 33) + "/zeta.exe");
         t.zeta(t.chain("Deep", 31) + "/side/zeta.exe");
         t.program(t.chain("Deep", 40) + "/editor.exe", "Beta Soft", "Editor", "2", "edit.exe");
         t.rocket(t.chain("Deep", 33) + "/other/rocket.exe");
       },
       {},
       3,
       3,
       0},
      {"empty folders",
       [](ParallelWalkTest& t) {
         for (const char* f : {"E1", "E2/a/b/c", "E3/x", "E3/y", "E4/a"}) t.folder(f);
         t.plainFile("E4/a/readme.txt");
         t.zeta("E3/z/zeta.exe");
       },
       {},
       1,
       1,
       0},
      {"many folders side by side",
       [](ParallelWalkTest& t) {
         for (int a = 0; a < 24; ++a)
           for (int b = 0; b < 16; ++b) {
             const std::string f = "F" + std::to_string(a) + "/G" + std::to_string(b);
             if ((a + b) % 5 == 0)
               t.rocket(f + "/rocket.exe");
             else if ((a * b) % 7 == 3)
               t.zeta(f + "/zeta.exe");
             else
               t.plainFile(f + "/data.bin");
           }
       },
       {},
       2,
       2,
       0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    fs::remove_all(root_);
    fs::create_directories(root_);
    windowsDir_.clear();
    shape.make(*this);
    for (bool detail : {false, true}) {
      const Outcome one = expectSameOnEveryThreadCount(detail, shape.unlistable);
      // The walk found what it should, so the comparison compared something.
      EXPECT_EQ(one.products, detail ? shape.detailedProducts : shape.ordinaryProducts)
          << (detail ? "detailed" : "ordinary");
      EXPECT_EQ(one.log.size(), shape.logLines);
    }
  }
}

TEST_F(ParallelWalkTest, StopPartWayGivesTheOneThreadReportsUpToTheStop) {
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b) {
      const std::string f = "F" + std::to_string(a) + "/G" + std::to_string(b);
      if (b % 3 == 0) rocket(f + "/rocket.exe");
      if (b % 4 == 1) zeta(f + "/zeta.exe");
    }
  const Outcome all = scan(1, true);
  ASSERT_GT(all.events.size(), 100u);
  // At the walk's first report, in the middle, and at its last report.
  for (size_t stopAfter : {size_t{2}, all.events.size() / 2, all.events.size() - 2}) {
    SCOPED_TRACE("stopped after " + std::to_string(stopAfter) + " reports");
    const Outcome one = expectSameOnEveryThreadCount(true, {}, stopAfter);
    ASSERT_GE(one.events.size(), stopAfter);
    EXPECT_EQ(one.events.back(), "finished cancel");
  }
}

TEST_F(ParallelWalkTest, StopFromAnotherThreadAtAnyTimeEndsTheScan) {
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b < 20; ++b) rocket("F" + std::to_string(a) + "/G" + std::to_string(b) + "/rocket.exe");
  const ChecklistFile* checklist = document_.checklist();
  ASSERT_NE(checklist, nullptr);
  for (int delayMs : {0, 1, 3, 10}) {
    SCOPED_TRACE("stopped after " + std::to_string(delayMs) + " ms");
    document_.releaseIpt();
    ScanSources s;
    s.drives = {{root_, platform::DriveType::Fixed}};
    s.fileSystem = &platform::localFileSystem();
    s.registeredApps = &apps_;
    s.detailSearch = true;
    s.walkThreads = 16;
    EventLog progress;
    {
      CSearchThread worker(*document_.ipt(), *checklist, nullptr, s);
      worker.setProgress(&progress);
      ASSERT_TRUE(worker.start());
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      worker.stop();
      if (!progress.waitForEnd(kWalkLimit)) {
        ADD_FAILURE() << "a stopped walk did not end within " << kWalkLimit.count()
                      << " s: " << progress.state();
        std::_Exit(1);
      }
      // The destructor waits for the scan, which has joined its walkers.
    }
    EXPECT_EQ(progress.finishedCalls, 1);
  }
}

}  // namespace
