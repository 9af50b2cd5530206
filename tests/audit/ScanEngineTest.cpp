// The scan engine on real folders of hand-made program files: the walk, the
// program-file test of the ordinary and the detailed audit, the exclusions,
// the progress steps, stopping, and the registry search through a test list
// of registered applications.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "PeBuilder.h"
#include "TestSupport.h"
#include "appcore/CQuorvanta5Doc.h"
#include "audit/CSearchThread.h"
#include "audit/VersionBlockSource.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "data/IptFile.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/RegisteredApps.h"

using testing_support::ko;
using testing_support::nativePath;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;

// The local file system with the entries of every folder in name order, and
// attributes that a test sets by full path.
class OrderedFileSystem : public platform::FileSystem {
 public:
  std::set<std::string> compressed, temporary, system;
  std::unique_ptr<platform::FileFinder> openFolder(const std::string& folder) override;
  bool findFile(const std::string& path, platform::FoundFile& found) override {
    if (!platform::localFileSystem().findFile(path, found)) return false;
    found.isCompressed = compressed.count(path) > 0;
    found.isTemporary = temporary.count(path) > 0;
    return true;
  }
};

class OrderedFinder : public platform::FileFinder {
 public:
  struct Entry {
    std::string name;
    bool folder, file;
  };
  OrderedFinder(OrderedFileSystem& fs, std::string folder, std::vector<Entry> entries)
      : fs_(fs), folder_(std::move(folder)), entries_(std::move(entries)) {}
  bool next() override { return ++at_ < static_cast<int>(entries_.size()); }
  const std::string& name() const override { return entries_[at_].name; }
  bool isDots() const override { return name() == "." || name() == ".."; }
  bool isFolder() const override { return entries_[at_].folder; }
  bool isFile() const override { return entries_[at_].file; }
  bool isCompressed() const override { return fs_.compressed.count(path()) > 0; }
  bool isTemporary() const override { return fs_.temporary.count(path()) > 0; }
  bool isSystem() const override { return fs_.system.count(path()) > 0; }
  std::unique_ptr<platform::FileFinder> openFolder() override {
    return isFolder() && !isDots() ? fs_.openFolder(path()) : nullptr;
  }

 private:
  std::string path() const { return platform::path::join(folder_, name()); }
  OrderedFileSystem& fs_;
  std::string folder_;
  std::vector<Entry> entries_;
  int at_ = -1;
};

std::unique_ptr<platform::FileFinder> OrderedFileSystem::openFolder(const std::string& folder) {
  auto real = platform::localFileSystem().openFolder(folder);
  if (!real) return nullptr;
  std::vector<OrderedFinder::Entry> entries;
  while (real->next()) entries.push_back({real->name(), real->isFolder(), real->isFile()});
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return std::make_unique<OrderedFinder>(*this, folder, std::move(entries));
}

// A list of registered applications held in memory.
class TestApps : public platform::RegisteredApps {
 public:
  struct Entry {
    std::string name;
    std::string value;
    bool readable = true;
  };
  std::vector<Entry> entries;
  bool canOpen = true;
  int opened = 0, closed = 0;

  bool open() override {
    ++opened;
    return canOpen;
  }
  bool entryName(int index, std::string& name) override {
    if (index < 0 || index >= static_cast<int>(entries.size())) return false;
    name = entries[index].name;
    return true;
  }
  bool entryPath(const std::string& name, std::string& value) override {
    for (const Entry& e : entries)
      if (e.name == name) {
        if (!e.readable || e.value.size() >= 260) return false;
        value = e.value;
        return true;
      }
    return false;
  }
  void close() override { ++closed; }
};

class RecordingProgress : public ScanProgress {
 public:
  std::vector<std::string> folders, files;
  int steps = 0;
  int finishedCalls = 0;
  ScanResult result = ScanResult::Cancel;
  std::function<void(const std::string&)> onFile;

  void folderText(const std::string& t) override { folders.push_back(t); }
  void fileText(const std::string& t) override {
    files.push_back(t);
    if (onFile) onFile(t);
  }
  void step() override { ++steps; }
  void finished(ScanResult r) override {
    result = r;
    ++finishedCalls;
  }
  void productFound(const std::string& table, const StringList& row) override {
    products.push_back(table + " " + joined(row));
  }
  static std::string joined(const StringList& row) {
    std::string s;
    for (const auto& c : row) s += (s.empty() ? "" : "\t") + c;
    return s;
  }
  std::vector<std::string> products;  // "<table> <cells joined by tabs>"
};

const char* const kChecklistRows[] = {
    "1001\tACME Corp\tRocket\t5\trocket.exe\tROCKET.EXE\tACME\tRocket 5\t1000",
    "1002\tBeta Soft\tEditor\t2\tedit.exe\teditor.exe\tBeta\tEditor 2\t2000",
    "1003\t-\t-\t-\tsetup.exe\tsetup.exe\tGamma\tSetup\t0",
    "1005\t-\t-\t-\tother.exe\tnotlisted.exe\tDelta\tOther\t0",
    "1006\tZeta\tZeta\t3\tzeta.exe\tzeta.exe\tZeta\tZeta 3\t300",
    "0\tZero Co\tZero\t1\tzero.exe\tzero.exe\tZero\tZero\t0",
};

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::writeChecklist(home_.file("checklist.dat"),
                                    {std::begin(kChecklistRows), std::end(kChecklistRows)});
    root_ = home_.file("drive");
    fs::create_directories(root_);
  }

  // The path of `relative` (written with "/") under the drive root, in the
  // system's own form.
  std::string at(const std::string& relative) const { return nativePath(root_ + "/" + relative); }

  void program(const std::string& relative, const std::string& company, const std::string& product,
               const std::string& version, const std::string& original) {
    const std::string path = root_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, pebuild::programFile(company, product, version, original));
  }
  void plainFile(const std::string& relative) {
    const std::string path = root_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, "not a program");
  }
  void filterRows(const std::vector<std::string>& rows) {
    std::string plain = "#HEADER_START\r\n1\r\n#HEADER_END\r\n#SWLIST_START\r\n";
    for (const auto& r : rows) plain += r + "\r\n";
    plain += "#SWLIST_END\r\n";
    writeFile(home_.file("filter.dat"), MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey)));
  }

  ScanSources sources(bool detail) {
    ScanSources s;
    s.drives = {{root_, platform::DriveType::Fixed}};
    s.windowsDir = windowsDir_;
    s.fileSystem = &fs_;
    s.registeredApps = &apps_;
    s.registryNote = registryNote_;
    s.detailSearch = detail;
    return s;
  }

  // A worker over a fresh audit file, with the lists loaded as its owner
  // loads them; the filter goes again after the scan (releaseLists).
  std::unique_ptr<CSearchThread> worker(const ScanSources& s) {
    document_.releaseIpt();
    const ChecklistFile* checklist = document_.checklist();
    if (checklist == nullptr) return nullptr;
    return std::make_unique<CSearchThread>(*document_.ipt(), *checklist, document_.filter(), s);
  }

  ScanResult scan(bool detail) {
    auto made = worker(sources(detail));
    if (!made) return ScanResult::Cancel;
    CSearchThread& worker = *made;
    worker.setProgress(&progress_);
    EXPECT_TRUE(worker.start());
    worker.wait();
    EXPECT_EQ(progress_.finishedCalls, 1);
    return progress_.result;
  }

  // "DB_ID PATH" of every "#SWLIST" row after the operating-system row.
  std::vector<std::string> found() {
    std::vector<std::string> out;
    MultiTable& t = document_.ipt()->swList();
    for (int r = 1; r < t.rowCount(); ++r) out.push_back(t.cell(r, "DB_ID") + " " + t.cell(r, "PATH"));
    return out;
  }
  std::vector<std::string> keyRows() {
    std::vector<std::string> out;
    MultiTable& t = document_.ipt()->keyList();
    for (int r = 0; r < t.rowCount(); ++r) out.push_back(t.rowText(r));
    return out;
  }

  TempHome home_;
  CQuorvanta5Doc document_{home_.context()};
  std::string root_;
  std::string windowsDir_;
  std::string registryNote_;
  OrderedFileSystem fs_;
  TestApps apps_;
  RecordingProgress progress_;
};

TEST_F(ScanTest, OperatingSystemRowComesFirst) {
  ASSERT_EQ(scan(false), ScanResult::Ok);
  MultiTable& t = document_.ipt()->swList();
  ASSERT_EQ(t.rowCount(), 1);
  EXPECT_EQ(t.cell(0, "DB_ID"), "0");
  EXPECT_EQ(t.cell(0, "COMPANY"), "-");
  EXPECT_EQ(t.cell(0, "EXE_FILE"), "-");
  EXPECT_EQ(t.cell(0, "DISP_COMPANY"), "Microsoft");
  EXPECT_EQ(t.cell(0, "PRICE"), AppUtil::osPrice(AppUtil::osName()));
  EXPECT_EQ(t.cell(0, "PATH"), "-");  // no Windows directory here
}

TEST_F(ScanTest, OperatingSystemPriceFromTheChecklistByItsName) {
  std::vector<std::string> rows(std::begin(kChecklistRows), std::end(kChecklistRows));
  rows.push_back("9011\t-\t-\t-\t-\t-\tMicrosoft\tWindows 11 Pro\t250000");
  rows.push_back("9012\t-\t-\t-\t-\t-\tMicrosoft\tWindows XP Professional\t1");
  testing_support::writeChecklist(home_.file("checklist.dat"), rows);
  const struct {
    const char* os;
    const char* price;
  } cases[] = {
      {"Windows 11 Pro", "250000"},           // listed by name only
      {"Windows XP Professional", "480700"},  // the built-in price stays for the names it knows
      {"Windows 11 Home", "0"},               // neither
      {"windows 11 pro", "0"},                // the name as listed, letter for letter
  };
  for (const auto& c : cases) {
    ScanSources s = sources(false);
    s.osName = c.os;
    auto made = worker(s);
    ASSERT_TRUE(made);
    progress_ = RecordingProgress();
    made->setProgress(&progress_);
    ASSERT_TRUE(made->start());
    made->wait();
    EXPECT_EQ(document_.ipt()->swList().cell(0, "PRICE"), c.price) << c.os;
  }
}

TEST_F(ScanTest, OrdinaryAndDetailedAudit) {
  program("Apps/rocket.exe", "ACME Corp", "Rocket", "5.1.2600", "rocket.exe");  // 1001, listed name
  program("Docs/renamed.exe", "Beta Soft", "Editor", "2.0", "edit.exe");        // 1002, renamed
  program("Setup/setup.exe", "", "", "", "setup.exe");                      // 1003, only the original name
  program("Stray/other.exe", "", "", "", "other.exe");                      // 1005, name not listed
  program("Zero/zero.exe", "Zero Co", "Zero", "1", "zero.exe");             // DB_ID 0
  program("Unknown/unknown.exe", "Nobody", "Nothing", "9", "unknown.exe");  // not in the checklist
  plainFile("Broken/ROCKET.EXE");                                           // listed name, no resource
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1001 " + at("Apps"), "1003 " + at("Setup")}));
  // The matched row carries the checklist's cells, not the file's strings.
  MultiTable& t = document_.ipt()->swList();
  EXPECT_EQ(t.rowText(1), std::string(kChecklistRows[0]) + "\t" + at("Apps"));

  progress_ = RecordingProgress();
  ASSERT_EQ(scan(true), ScanResult::Ok);
  EXPECT_EQ(found(),
            (std::vector<std::string>{"1001 " + at("Apps"), "1002 " + at("Docs"), "1003 " + at("Setup")}));
}

TEST_F(ScanTest, ProgramFileNames) {
  program("a/SETUP.EXE", "", "", "", "setup.exe");
  program("b/.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  program("c/rocket.exe.bak", "ACME Corp", "Rocket", "5", "rocket.exe");
  ASSERT_EQ(scan(true), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1003 " + at("a")}));
  EXPECT_EQ(progress_.files, (std::vector<std::string>{"SETUP.EXE"}));
}

TEST_F(ScanTest, TwoCopiesGiveOneRowWithTheFirstFolder) {
  program("B/rocket.exe", "ACME Corp", "Rocket", "5.0", "rocket.exe");
  program("A/deep/er/rocket.exe", "acme corp", "ROCKET", "5.9", "Rocket.EXE");  // other case, same key
  program("rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");              // in the root, walked last
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1001 " + at("A/deep/er")}));
}

TEST_F(ScanTest, FileInTheRootFolderHasTheRootAsPath) {
  program("rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1001 " + root_}));
}

TEST_F(ScanTest, WindowsAndProfilesFoldersAreLeftOut) {
  program("WINDOWS/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");
  program("Documents and Settings/kim/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");
  program("Other/WINDOWS/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");  // same name deeper: walked
  windowsDir_ = at("windows");                                         // the case differs
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1006 " + at("Other/WINDOWS")}));
  EXPECT_EQ(document_.ipt()->swList().cell(0, "PATH"), at("windows"));
  for (const std::string& f : progress_.folders)
    EXPECT_EQ(f.find("Documents and Settings"), std::string::npos);
}

TEST_F(ScanTest, ProfilesFolderIsInTheRootThatHoldsTheWindowsDirectory) {
  const auto fixed = platform::DriveType::Fixed;
  struct Case {
    const char* label;
    std::string windowsDir;
    std::vector<platform::Drive> drives;
    std::string profiles;
  };
  // Paths in the system's own form: the folder is joined with the native
  // separator, and without a drive that holds the Windows directory the
  // profiles folder lies in the root of the Windows directory's path.
#ifdef _WIN32
  const Case cases[] = {
      {"the drive that holds it",
       "D:\\WINDOWS",
       {{"C:\\", fixed}, {"D:\\", fixed}},
       "D:\\Documents and Settings"},
      {"a deeper root wins",
       "C:\\mnt\\WINNT",
       {{"C:\\", fixed}, {"C:\\mnt", fixed}},
       "C:\\mnt\\Documents and Settings"},
      {"no drive holds it", "E:\\WINDOWS", {{"C:\\", fixed}}, "E:\\Documents and Settings"},
      {"no Windows directory", "", {{"C:\\", fixed}}, ""},
  };
#else
  const Case cases[] = {
      {"the drive that holds it",
       "/mnt/c/WINDOWS",
       {{"/mnt/c", fixed}, {"/", fixed}},
       "/mnt/c/Documents and Settings"},
      {"a name that only starts alike", "/mnt/c/WINDOWS", {{"/mnt/cd", fixed}}, "/Documents and Settings"},
      {"no separator of this system", "C:\\WINDOWS", {}, "Documents and Settings"},
      {"no Windows directory", "", {{"/", fixed}}, ""},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(profilesFolderFor(c.windowsDir, c.drives), c.profiles);
  }
}

TEST_F(ScanTest, CompressedAndTemporaryEntriesAreNeitherWalkedNorCounted) {
  program("Packed/rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  program("Temp/editor.exe", "Beta Soft", "Editor", "2", "edit.exe");
  program("Sys/setup.exe", "", "", "", "setup.exe");
  program("Open/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");
  program("Open/rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  plainFile("loose.txt");
  fs_.compressed.insert(at("Packed"));
  fs_.temporary.insert(at("Temp"));
  fs_.system.insert(at("Sys"));
  fs_.compressed.insert(at("Open/rocket.exe"));
  // Root entries: Open, Packed, Sys, Temp, loose.txt. The scan steps for all
  // but the compressed and temporary ones; the expected count leaves out the
  // system folder as well.
  EXPECT_EQ(expectedScanSteps(sources(false)), 2);
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(progress_.steps, 3);
  EXPECT_EQ(found(), (std::vector<std::string>{"1006 " + at("Open"), "1003 " + at("Sys")}));
}

TEST_F(ScanTest, StopEndsAfterTheCurrentEntryAndSkipsTheRegistry) {
  program("a/rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  program("a/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");
  program("b/editor.exe", "Beta Soft", "Editor", "2", "edit.exe");
  auto made = worker(sources(false));
  ASSERT_NE(made, nullptr);
  CSearchThread& worker = *made;
  progress_.onFile = [&](const std::string&) { worker.stop(); };
  worker.setProgress(&progress_);
  EXPECT_EQ(worker.run(), ScanResult::Cancel);
  EXPECT_EQ(progress_.result, ScanResult::Cancel);
  // The file in progress is finished; nothing after it is looked at.
  EXPECT_EQ(progress_.files, (std::vector<std::string>{"rocket.exe"}));
  EXPECT_EQ(found(), (std::vector<std::string>{"1001 " + at("a")}));
  EXPECT_EQ(apps_.opened, 0);
}

TEST_F(ScanTest, OnlyFixedDrivesAreWalked) {
  program("rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  ScanSources s = sources(false);
  s.drives = {{root_, platform::DriveType::Removable},
              {root_, platform::DriveType::Remote},
              {root_, platform::DriveType::RamDisk},
              {root_, platform::DriveType::CdRom}};
  auto worker = this->worker(s);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->run(), ScanResult::Ok);
  EXPECT_TRUE(found().empty());
  EXPECT_EQ(expectedScanSteps(s), 0);
}

TEST_F(ScanTest, RegisteredApplications) {
  program("Apps/rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");  // found by the walk
  program("Reg/lower.exe", "acme corp", "ROCKET", "5.5", "ROCKET.exe");  // same identity, other case
  program("Reg/tool.exe", "Tool Co", "Tool", "7.1", "tool.exe");
  program("Reg/tool-copy.exe", "Tool Co", "Tool", "7.2", "tool.exe");  // same identity as tool.exe
  program("Reg/quoted.exe", "Quote Co", "Quoted", "1", "quoted.exe");
  program("Reg/env.exe", "Env Co", "Env", "2", "env.exe");
  program("Reg/prefix.exe", "Prefix Co", "Prefix", "3", "prefix.exe");
  program("Reg/filtered.exe", "Filtered Co", "Filtered", "4", "filtered.exe");
  program("Reg/noinfo.exe", "", "", "", "");
  program("Reg/ed.exe", "Beta Soft", "Editor", "2",
          "edit.exe");  // in the checklist, not recorded by the walk
  program("WINDOWS/win.exe", "Win Co", "Win", "1", "win.exe");
  program("windows/lowwin.exe", "LowWin Co", "LowWin", "1", "lowwin.exe");
  windowsDir_ = at("WINDOWS");
  filterRows({"Filtered Co\tFiltered\t4\tfiltered.exe"});
  testing_support::setEnv("QV_SCAN_TEST_ROOT", root_.c_str());
  testing_support::unsetEnv("QV_SCAN_TEST_UNSET");
  // A value that names a real file, but through a path too long for the
  // bounded expansion: never looked at.
  program("Reg/longenv.exe", "Long Co", "Long", "1", "longenv.exe");
  std::string longValue = root_;
  while (longValue.size() < 270) longValue += "/.";
  longValue = nativePath(longValue + "/Reg/longenv.exe");
  testing_support::setEnv("QV_SCAN_TEST_LONG", longValue.c_str());
  ASSERT_TRUE(fs::exists(longValue));
  const std::string r = root_;
  apps_.entries = {
      {"tool.exe", at("Reg/tool.exe")},
      {"copy.exe", at("Reg/tool-copy.exe")},
      {"again.exe", at("Reg/tool.exe")},
      {"lower.exe", at("Reg/lower.exe")},
      {"quoted.exe", "\"" + at("Reg/quoted.exe") + "\""},
      {"env.exe", nativePath("%QV_SCAN_TEST_ROOT%/Reg/env.exe")},
      {"prefix.exe", nativePath("x%QV_SCAN_TEST_ROOT%/Reg/prefix.exe")},
      {"unset.exe", "%QV_SCAN_TEST_UNSET%" + at("Reg/quoted.exe")},
      {"args.exe", at("Reg/tool.exe") + " /quiet"},
      {"filtered.exe", at("Reg/filtered.exe")},
      {"noinfo.exe", at("Reg/noinfo.exe")},
      {"missing.exe", at("Reg/missing.exe")},
      {"folder.exe", at("Reg")},
      {"unreadable.exe", at("Reg/tool.exe"), false},
      {"long.exe", at(std::string(300, 'x') + ".exe")},
      {"win.exe", at("WINDOWS/win.exe")},
      {"lowwin.exe", at("windows/lowwin.exe")},
      {"ed.exe", at("Reg/ed.exe")},
      {"longenv.exe", "%QV_SCAN_TEST_LONG%"},
  };
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(keyRows(), (std::vector<std::string>{
                           "Tool Co\tTool\t7\ttool.exe\ttool.exe\t" + at("Reg"),
                           "Quote Co\tQuoted\t1\tquoted.exe\tquoted.exe\t" + at("Reg"),
                           "Env Co\tEnv\t2\tenv.exe\tenv.exe\t" + at("Reg"),
                           "Prefix Co\tPrefix\t3\tprefix.exe\tprefix.exe\t" + at("Reg"),
                           "LowWin Co\tLowWin\t1\tlowwin.exe\tlowwin.exe\t" + at("windows"),
                           "Beta Soft\tEditor\t2\tedit.exe\ted.exe\t" + at("Reg"),
                       }));
  EXPECT_EQ(apps_.opened, 1);
  EXPECT_EQ(apps_.closed, 1);
  EXPECT_EQ(progress_.folders.back(), ko("레지스트리를 검색합니다..."));
  // Each root folder (Apps, Reg, WINDOWS, windows) and each registry entry.
  // Windows' file names ignore letter case: WINDOWS and windows are one
  // folder there.
#ifdef _WIN32
  const int rootFolders = 3;
#else
  const int rootFolders = 4;
#endif
  EXPECT_EQ(progress_.steps, rootFolders + static_cast<int>(apps_.entries.size()));
  testing_support::unsetEnv("QV_SCAN_TEST_ROOT");
  testing_support::unsetEnv("QV_SCAN_TEST_LONG");
}

TEST_F(ScanTest, EachRecordedRowIsReportedAsACopyOfItsCells) {
  program("Apps/rocket.exe", "ACME Corp", "Rocket", "5", "rocket.exe");
  program("Apps/zeta.exe", "Zeta", "Zeta", "3", "zeta.exe");
  program("Apps/again.exe", "ACME Corp", "Rocket", "5", "rocket.exe");  // recorded already: no report
  program("Reg/tool.exe", "Tool Co", "Tool", "7", "tool.exe");
  apps_.entries = {{"tool.exe", at("Reg/tool.exe")}, {"rocket.exe", at("Apps/rocket.exe")}};
  ASSERT_EQ(scan(false), ScanResult::Ok);
  // Every row of the two tables, in the order the scan recorded them: the
  // operating-system row, the walk's products, then the registered ones.
  std::vector<std::string> expected;
  IptFile& audit = *document_.ipt();
  for (const MultiTable* t : {&audit.swList(), &audit.keyList()})
    for (int r = 0; r < t->rowCount(); ++r) expected.push_back(t->name() + " " + t->rowText(r));
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(progress_.products, expected);
}

TEST_F(ScanTest, RegistryThatCannotBeOpenedIsLogged) {
  apps_.canOpen = false;
  filterRows({});  // the owner loads the filter before the scan
  LogCapture log;
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"RegSearch"}));
}

// A list read in part (a damaged hive): its entries are searched, and the
// log and the progress say that the list was not read whole.
TEST_F(ScanTest, AListReadInPartIsSearchedAndSaysSo) {
  program("Reg/tool.exe", "Tool Co", "Tool", "7", "tool.exe");
  apps_.entries = {{"tool.exe", at("Reg/tool.exe")}};
  registryNote_ = "HIVE DAMAGED : X:\\SOFTWARE";
  filterRows({});
  LogCapture log;
  ASSERT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(keyRows(), (std::vector<std::string>{"Tool Co\tTool\t7\ttool.exe\ttool.exe\t" + at("Reg")}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"RegSearch : HIVE DAMAGED : X:\\SOFTWARE"}));
  ASSERT_FALSE(progress_.files.empty());
  EXPECT_EQ(progress_.files.back(), ko("등록된 프로그램 목록을 읽지 못했습니다"));
}

TEST_F(ScanTest, StopDuringTheRegistrySearch) {
  program("Reg/tool.exe", "Tool Co", "Tool", "7", "tool.exe");
  program("Reg/other.exe", "Other Co", "Other", "1", "other.exe");
  apps_.entries = {{"ToolApp", at("Reg/tool.exe")}, {"OtherApp", at("Reg/other.exe")}};
  auto made = worker(sources(false));
  ASSERT_NE(made, nullptr);
  CSearchThread& worker = *made;
  progress_.onFile = [&](const std::string& name) {
    if (name == "ToolApp") worker.stop();
  };
  worker.setProgress(&progress_);
  EXPECT_EQ(worker.run(), ScanResult::Cancel);
  EXPECT_EQ(keyRows().size(), 1u);  // the entry in progress is finished
  EXPECT_EQ(apps_.closed, 1);
}

#ifndef _WIN32

// A chain of folders `names` below the folder `top`, made and removed through
// handles, so that its length is no limit; the program file `file` lies in
// the last folder.
class FolderChain {
 public:
  FolderChain(const std::string& top, std::vector<std::string> names, const std::string& fileName,
              const std::string& bytes)
      : top_(top), names_(std::move(names)), fileName_(fileName) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& n : names_) {
      mkdirat(fd, n.c_str(), 0755);
      const int next = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    const int file = openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    made_ = file >= 0 && write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (file >= 0) close(file);
    close(fd);
  }
  ~FolderChain() {
    // Down to the last folder, then up again removing each.
    std::vector<int> fds = {open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (const std::string& n : names_) fds.push_back(openat(fds.back(), n.c_str(), O_RDONLY | O_DIRECTORY));
    unlinkat(fds.back(), fileName_.c_str(), 0);
    for (size_t i = names_.size(); i > 0; --i) {
      close(fds[i]);
      unlinkat(fds[i - 1], names_[i - 1].c_str(), AT_REMOVEDIR);
    }
    close(fds[0]);
  }
  bool made() const { return made_; }
  std::string folder() const {
    std::string path = top_;
    for (const std::string& n : names_) path += "/" + n;
    return path;
  }

 private:
  std::string top_;
  std::vector<std::string> names_;
  std::string fileName_;
  bool made_ = false;
};

// The open-file limit lowered for the life of the object.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t files) {
    getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lower = previous_;
    lower.rlim_cur = files;
    setrlimit(RLIMIT_NOFILE, &lower);
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &previous_); }

 private:
  rlimit previous_{};
};

TEST_F(ScanTest, ProgramFilesDeepInTheTreeOrBehindLongPathsAreExamined) {
  const std::string program = pebuild::programFile("ACME Corp", "Rocket", "5", "rocket.exe");
  struct Case {
    const char* label;
    std::vector<std::string> names;
    rlim_t openFiles;  // 0: the limit as it is
  } cases[] = {
      // Deeper than the open-file limit (the walk once held a folder open
      // at every level).
      {"300 levels under a limit of 64 open files", std::vector<std::string>(300, "d"), 64},
      // A full path of about 5,000 bytes, beyond what the system opens.
      {"a path longer than PATH_MAX", std::vector<std::string>(20, std::string(240, 'p')), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FolderChain chain(root_, c.names, "rocket.exe", program);
    ASSERT_TRUE(chain.made());
    ScanSources s = sources(false);
    s.fileSystem = &platform::localFileSystem();
    auto made = worker(s);
    ASSERT_TRUE(made);
    LogCapture log;
    {
      std::unique_ptr<OpenFileLimit> limit;
      if (c.openFiles != 0) limit = std::make_unique<OpenFileLimit>(c.openFiles);
      EXPECT_EQ(made->run(), ScanResult::Ok);
    }
    EXPECT_EQ(found(), (std::vector<std::string>{"1001 " + chain.folder()}));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  }
}

#endif

// Listings that can say why a folder or a file cannot be examined.
class Unreadable : public platform::FileSystem {
 public:
  class Finder : public platform::FileFinder {
   public:
    bool next() override { return ++at_ < 2; }
    const std::string& name() const override { return names_[at_]; }
    bool isDots() const override { return false; }
    bool isFolder() const override { return at_ == 0; }
    bool isFile() const override { return at_ == 1; }
    bool isCompressed() const override { return false; }
    bool isTemporary() const override { return false; }
    bool isSystem() const override { return false; }
    std::unique_ptr<platform::FileFinder> openFolder() override { return nullptr; }
    int openFolderError() const override { return EACCES; }
    std::string openablePath(const std::string& fullPath) const override { return fullPath + ".gone"; }

   private:
    std::string names_[2] = {"locked", "rocket.exe"};
    int at_ = -1;
  };
  std::unique_ptr<platform::FileFinder> openFolder(const std::string&) override {
    return std::make_unique<Finder>();
  }
  bool findFile(const std::string&, platform::FoundFile&) override { return false; }
};

TEST_F(ScanTest, WhatCannotBeExaminedIsLogged) {
  Unreadable unreadable;
  ScanSources s = sources(false);
  s.fileSystem = &unreadable;
  auto made = worker(s);
  ASSERT_TRUE(made);
  LogCapture log;
  EXPECT_EQ(made->run(), ScanResult::Ok);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "a folder could not be examined: " + at("locked") + " (Permission denied)",
                             "a file could not be examined: " + at("rocket.exe"),
                         }));
}

#ifndef _WIN32
// A folder name may hold a CR (POSIX): the PATH cell holds a space instead,
// as for a tab or an LF.
TEST_F(ScanTest, LineBreaksInAFolderNameBecomeSpacesInThePath) {
  program("odd\rname/line\nbreak/zeta.exe", "Zeta", "Zeta", "3.0", "zeta.exe");
  EXPECT_EQ(scan(false), ScanResult::Ok);
  EXPECT_EQ(found(), (std::vector<std::string>{"1006 " + at("odd name/line break")}));
}
#endif

// On the system's file system, through the file layer's fault seam: a
// folder whose listing fails part way, and a program file that may not be
// read (as a file of mode 000 for a user without rights), are logged by
// both walks as a folder that cannot be listed is; what was found before
// the failure still counts.
TEST_F(ScanTest, AListingThatFailsPartWayAndAnUnreadableProgramAreLogged) {
  for (int i = 0; i < 40; ++i) plainFile("broken/file-with-a-long-name-" + std::to_string(i) + ".txt");
  program("aaa/zeta.exe", "Zeta", "Zeta", "3.0", "zeta.exe");
  program("other/rocket.exe", "ACME Corp", "Rocket", "5.0", "ROCKET.EXE");
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    ScanSources s = sources(true);
    s.fileSystem = &platform::localFileSystem();
    // The own reader opens files through the file layer on every system.
    s.versionBlocks = &peVersionBlockSource();
    s.walkThreads = threads;
    auto made = worker(s);
    ASSERT_TRUE(made);
    platform::injectFileFault(platform::FileStep::List, "broken", 1, EIO);
    // Every open of the file fails: through the folder, by its path, and
    // the look that tells why.
    for (int k = 0; k < 3; ++k) platform::injectFileFault(platform::FileStep::Open, "rocket.exe", 1, EACCES);
    LogCapture log;
    EXPECT_EQ(made->run(), ScanResult::Ok);
    platform::clearFileFaults();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{
                  "a folder could not be examined: " + at("broken") + " (Input/output error)",
                  "a file could not be examined: " + at("other/rocket.exe") + " (Permission denied)",
              }));
    EXPECT_EQ(found(), (std::vector<std::string>{"1006 " + at("aaa")}));
  }
}

}  // namespace
