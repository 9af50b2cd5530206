#include "audit/CSearchThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

#include "audit/DiskPaths.h"
#include "audit/DiskRegistry.h"
#include "audit/WalkSteps.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IdentityKey.h"
#include "data/IptFile.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/RegisteredApps.h"

using namespace walkstep;

namespace {

// A name from the file system or the registry as a cell: cp949, with tabs
// and line breaks (which a Linux file name may hold) turned into spaces, so
// the row keeps its width.
std::string nameCell(const std::string& native) { return AppUtil::nameCell(codepage::nativeToCp949(native)); }

// The registry's texts and the environment's values are held in buffers of
// this size, terminating zero included.
constexpr size_t kPathBuffer = 260;

class SilentProgress : public ScanProgress {
 public:
  void folderText(const std::string&) override {}
  void fileText(const std::string&) override {}
  void step() override {}
  void finished(ScanResult) override {}
  void productFound(const std::string&, const StringList&) override {}
};

std::string stripTrailingSeparators(std::string path) {
  while (path.size() > 1 && platform::path::isSeparator(path.back())) path.pop_back();
  return path;
}

// True when `inner` is `outer` or lies below it.
bool holds(const std::string& outer, const std::string& inner) {
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || platform::path::isSeparator(outer.back()) ||
         platform::path::isSeparator(inner[outer.size()]);
}

// The folder part of a path, without trailing separator ("/" for a file in
// the root, "C:" for one in a drive's root, "." for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// The folders of a disk from another PC shown as that PC names them.
class PcPathProgress : public ScanProgress {
 public:
  PcPathProgress(ScanProgress& to, const DiskPaths& disk) : to_(to), disk_(disk) {}
  void folderText(const std::string& text) override {
    const std::string native = codepage::cp949ToNative(text);
    to_.folderText(disk_.isShown(native) ? codepage::nativeToCp949(disk_.pcPath(native)) : text);
  }
  void fileText(const std::string& text) override { to_.fileText(text); }
  void step() override { to_.step(); }
  void finished(ScanResult result) override { to_.finished(result); }
  void productFound(const std::string& table, const StringList& row) override {
    to_.productFound(table, row);
  }

 private:
  ScanProgress& to_;
  const DiskPaths& disk_;
};

}  // namespace

ScanSources ScanSources::system() {
  ScanSources s;
  s.drives = platform::logicalDrives();
  s.windowsDir = platform::windowsDirectory();
  s.fileSystem = &platform::localFileSystem();
  s.ownedApps = platform::systemRegisteredApps();
  s.registeredApps = s.ownedApps.get();
  return s;
}

std::string profilesFolderFor(const std::string& windowsDir, const std::vector<platform::Drive>& drives) {
  if (windowsDir.empty()) return "";
  const std::string kProfiles = "Documents and Settings";
  std::string best;
  for (const platform::Drive& d : drives) {
    const std::string root = stripTrailingSeparators(d.root);
    if (!root.empty() && holds(root, windowsDir) && root.size() > best.size()) best = root;
  }
  if (!best.empty()) return childPath(best, kProfiles);
  const size_t first = windowsDir.find(platform::path::separator());
  if (first == std::string::npos) return kProfiles;
  return windowsDir.substr(0, first + 1) + kProfiles;
}

int expectedScanSteps(const ScanSources& sources) {
  long long count = 0;
  if (sources.fileSystem != nullptr) {
    for (const platform::Drive& d : sources.drives) {
      if (d.type != platform::DriveType::Fixed) continue;
      auto finder = sources.fileSystem->openFolder(d.root);
      if (!finder) continue;
      while (finder->next())
        if (!finder->isDots() && !finder->isSystem() && !finder->isCompressed() && !finder->isTemporary())
          ++count;
    }
  }
  if (sources.registeredApps != nullptr && sources.registeredApps->open()) {
    std::string name;
    for (int i = 0; sources.registeredApps->entryName(i, name); ++i) ++count;
    sources.registeredApps->close();
  }
  return static_cast<int>(count % 65536);
}

CSearchThread::CSearchThread(IptFile& auditFile, const ChecklistFile& checklistFile,
                             const FilterFile* filterFile, ScanSources sources)
    : audit_(&auditFile), checklist_(&checklistFile), filter_(filterFile), sources_(std::move(sources)) {
  versionInfo_.setSource(sources_.versionBlocks);
}

CSearchThread::~CSearchThread() {
  stop();
  wait();
}

bool CSearchThread::start() {
  if (started_) return false;
  started_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

void CSearchThread::wait() {
  if (thread_.joinable()) thread_.join();
}

ScanResult CSearchThread::run() {
  SilentProgress silent;
  if (progressDialog_ == nullptr) progressDialog_ = &silent;
  ScanProgress* const given = progressDialog_;
  std::unique_ptr<PcPathProgress> shown;
  if (sources_.disk) {
    shown = std::make_unique<PcPathProgress>(*given, *sources_.disk);
    progressDialog_ = shown.get();
  }
  if (isRunning() && audit_ != nullptr && checklist_ != nullptr) scanDrives();
  if (isRunning() && audit_ != nullptr) searchAppPaths();
  const ScanResult result = isRunning() ? ScanResult::Ok : ScanResult::Cancel;
  progressDialog_->finished(result);
  progressDialog_ = given == &silent ? nullptr : given;
  return result;
}

void CSearchThread::scanDrives() {
  windowsDir_ = stripTrailingSeparators(sources_.windowsDir);
  profilesDir_ = profilesFolderFor(windowsDir_, sources_.drives);
  detail_ = sources_.detailSearch;

  // The operating-system row comes first, before any drive is walked.
  MultiTable& swList = audit_->swList();
  const std::string os = AppUtil::dashed(
      AppUtil::flattenLineBreaks(sources_.osName.empty() ? AppUtil::osName() : sources_.osName));
  // A disk of another PC: its Windows folder as that PC writes it.
  const std::string windowsCell =
      windowsDir_.empty() ? "-"
      : sources_.disk && sources_.disk->isShown(windowsDir_) && !sources_.disk->windowsDir.empty()
          ? nameCell(sources_.disk->windowsDir)
          : pathCell(windowsDir_);
  // The built-in prices know the older systems only; a newer one is priced
  // by the checklist row that bears its name.
  std::string price = AppUtil::osPrice(os);
  if (price == "0") {
    const std::string listed = checklist_->priceOfProduct(os);
    if (!listed.empty() && listed != "-") price = listed;
  }
  const int osRow =
      swList.addRowText("0\t-\t-\t-\t-\t-\tMicrosoft\t" + os + "\t" + price + "\t" + windowsCell, "\t");
  if (osRow >= 0) reportRow(swList, osRow);
  recordedIds_.clear();
  for (int r = 0; r < swList.rowCount(); ++r) recordedIds_.insert(swList.cell(r, "DB_ID"));

  if (sources_.fileSystem == nullptr) return;
  int threads = sources_.walkThreads;
  if (threads <= 0) threads = static_cast<int>(std::min(16u, platform::usableProcessors()));
  for (const platform::Drive& d : sources_.drives) {
    if (!isRunning()) break;
    if (d.type != platform::DriveType::Fixed) continue;
    auto finder = sources_.fileSystem->openFolder(d.root);
    if (!finder) continue;
    if (threads > 1)
      scanFolderInParallel(std::move(finder), stripTrailingSeparators(d.root), threads);
    else
      scanFolder(std::move(finder), stripTrailingSeparators(d.root));
  }
}

bool CSearchThread::isExcludedFolder(const std::string& path) const {
  return (!windowsDir_.empty() && sameNoCase(path, windowsDir_)) ||
         (!profilesDir_.empty() && sameNoCase(path, profilesDir_));
}

void CSearchThread::scanFolder(std::unique_ptr<platform::FileFinder> root, const std::string& rootPath) {
  // Depth first without recursion: one listing per level and one path text
  // that grows and shrinks on the way down and up, so a walk's memory grows
  // linearly with its depth and no stack runs out in a deep tree.
  struct Level {
    std::unique_ptr<platform::FileFinder> finder;
    size_t pathLength;  // of the folder's path
  };
  std::vector<Level> levels;
  std::string path = rootPath;
  levels.push_back({std::move(root), path.size()});
  while (!levels.empty() && isRunning()) {
    const size_t folderLength = levels.back().pathLength;
    path.resize(folderLength);
    platform::FileFinder& finder = *levels.back().finder;
    if (!finder.next()) {
      // A listing that failed part way hides the rest of its folder: logged
      // as a folder that cannot be listed.
      if (finder.listingError() != 0) logUnlisted(path, finder.listingError());
      levels.pop_back();
      continue;
    }
    if (finder.isDots()) continue;
    const bool isRoot = levels.size() == 1;
    const std::string& name = finder.name();
    const bool isFolder = finder.isFolder();
    const bool isProgram = !isFolder && finder.isFile() && sameNoCase(AppUtil::fileExtension(name), ".exe");
    // The attributes are asked for only where they change anything: a
    // skipped entry is neither counted nor looked into.
    if ((isRoot || isFolder || isProgram) && (finder.isCompressed() || finder.isTemporary())) continue;
    if (isRoot) progressDialog_->step();
    if (!isFolder && !isProgram) continue;
    if (path.empty() || !platform::path::isSeparator(path.back())) path += platform::path::separator();
    path += name;
    if (isFolder) {
      if (isExcludedFolder(path)) continue;
      progressDialog_->folderText(codepage::nativeToCp949(path));
      // Another file system or a link is passed over on purpose; a folder
      // that cannot be listed is logged, so nothing is hidden silently.
      std::unique_ptr<platform::FileFinder> child = finder.openFolder();
      if (child) {
        levels.push_back({std::move(child), path.size()});
      } else if (finder.openFolderError() != 0) {
        logUnlisted(path, finder.openFolderError());
      }
    } else {
      progressDialog_->fileText(codepage::nativeToCp949(name));
      bool unexamined = false;
      int error = 0;
      const std::string key = lookAtProgram(versionInfo_, finder, name, path, unexamined, error);
      if (unexamined) logUnexamined(path, error);
      if (!key.empty()) recordProgram(key, path.substr(0, folderLength));
    }
  }
}

std::string CSearchThread::lookAtProgram(FileVersionInfo& info, platform::FileFinder& finder,
                                         const std::string& name, const std::string& path, bool& unexamined,
                                         int& error) const {
  unexamined = false;
  error = 0;
  const std::string exeName = codepage::nativeToCp949(name);
  const std::string openable = finder.openablePath(path);
  // The file is opened once, through its folder's handle where the finder
  // can; else by its path.
  platform::RandomAccessFile file;
  platform::RandomAccessFile* opened = nullptr;
  std::string key;
  bool read = false;
  if (detail_) {
    int missing = 0;
    read = true;
    if (finder.opensFiles() && finder.openFile(file)) opened = &file;
    key = readIdentityKeyCounting(info, openable, missing, opened);
    if (missing >= 3 && checklist_->findByExe(exeName) < 0) key.clear();
  } else if (checklist_->findByExe(exeName) >= 0) {
    read = true;
    if (finder.opensFiles() && finder.openFile(file)) opened = &file;
    key = readIdentityKey(info, openable, opened);
  }
  // A file without version information leaves no trace; one that could not
  // be opened at all (no regular file any more, or one that may not be
  // read) is logged, with the reason where there is one.
  if (read && key.empty() && opened == nullptr) {
    if (!platform::isRegularFile(openable)) {
      unexamined = true;
    } else if (std::FILE* f = platform::openFile(openable, "rb", error)) {
      std::fclose(f);
    } else {
      unexamined = true;
    }
  }
  return key;
}

void CSearchThread::recordProgram(const std::string& key, const std::string& folder) {
  std::string rowText;
  const int row = checklist_->findByKey(key, rowText);
  if (row < 0) return;
  const std::string dbId = checklist_->listTable().cell(row, "DB_ID");
  if (recordedIds_.count(dbId) != 0) return;  // the product is recorded already
  const int added = audit_->swList().addRowText(rowText + pathCell(folder), "\t");
  if (added >= 0) {
    recordedIds_.insert(dbId);
    reportRow(audit_->swList(), added);
  }
}

bool CSearchThread::recordedIn(const IptFile& file, const char* tableName, const std::string& key) const {
  const DataTable* table = file.table(tableName);
  if (table == nullptr) return false;
  for (int r = 0; r < table->rowCount(); ++r)
    if (codepage::equalsNoCase(IdentityKey::ofRow(*table, r), key)) return true;
  return false;
}

std::string CSearchThread::pathCell(const std::string& native) const {
  return nameCell(sources_.disk ? sources_.disk->pcPath(native) : native);
}

void CSearchThread::searchAppPaths() {
  progressDialog_->folderText(codepage::ko("레지스트리를 검색합니다..."));
  platform::RegisteredApps* apps = sources_.registeredApps;
  if (apps == nullptr || !apps->open()) {
    if (sources_.registryNote.empty()) {
      Logger::instance().write("RegSearch");
    } else {
      Logger::instance().write("RegSearch : " + sources_.registryNote);
      progressDialog_->fileText(codepage::ko("등록된 프로그램 목록을 읽지 못했습니다"));
    }
    return;
  }
  // A damaged list gives the entries read before the damage, and says so.
  if (!sources_.registryNote.empty()) Logger::instance().write("RegSearch : " + sources_.registryNote);
  std::string name;
  for (int index = 0; isRunning(); ++index) {
    if (!apps->entryName(index, name)) break;  // native
    progressDialog_->fileText(codepage::nativeToCp949(name));
    progressDialog_->step();
    auditAppPath(name);
  }
  apps->close();
  if (!sources_.registryNote.empty())
    progressDialog_->fileText(codepage::ko("등록된 프로그램 목록을 읽지 못했습니다"));
}

void CSearchThread::reportRow(const MultiTable& table, int row) {
  // A copy: the worker goes on appending to the table while a window reads it.
  if (const StringList* cells = table.row(row)) progressDialog_->productFound(table.name(), *cells);
}

void CSearchThread::auditAppPath(const std::string& name) {
  std::string text;
  if (!sources_.registeredApps->entryPath(name, text)) return;
  text = codepage::nativeToCp949(text);
  if (text.size() >= kPathBuffer) return;

  std::string path;
  for (char c : text)
    if (c != '"') path.push_back(c);

  // Only the first %NAME% is expanded; what stands before it is dropped. An
  // unset variable, or a value or result too long for a path, names no file.
  const size_t open = path.find('%');
  const size_t close = open == std::string::npos ? std::string::npos : path.find('%', open + 1);
  if (close != std::string::npos) {
    std::string value;
    const std::string name = codepage::cp949ToNative(path.substr(open + 1, close - open - 1));
    // A disk of another PC: the environment that PC gives its programs.
    const DiskRegistry* diskRegistry = sources_.disk ? sources_.disk->registry.get() : nullptr;
    if (!(diskRegistry != nullptr ? diskRegistry->environmentVariable(name, value)
                                  : platform::environmentVariable(name, value)))
      return;
    value = codepage::nativeToCp949(value);
    if (value.size() >= kPathBuffer) return;
    path = value + path.substr(close + 1);
    if (path.size() >= kPathBuffer) return;
  }

  // Programs in the Windows directory and the profiles folder are not looked
  // at (a prefix test that keeps letter case).
  std::string windowsText = codepage::nativeToCp949(windowsDir_);
  std::string profilesText = codepage::nativeToCp949(profilesDir_);
  if (sources_.disk) {
    // The registry's paths are the PC's own: so are the folders left out.
    windowsText = codepage::nativeToCp949(sources_.disk->windowsDir);
    const size_t first = windowsText.find('\\');
    profilesText = windowsText.empty()          ? ""
                   : first == std::string::npos ? "Documents and Settings"
                                                : windowsText.substr(0, first + 1) + "Documents and Settings";
  }
  if (!windowsText.empty() && path.compare(0, windowsText.size(), windowsText) == 0) return;
  if (!profilesText.empty() && path.compare(0, profilesText.size(), profilesText) == 0) return;

  // The path goes to the file system only, never to a shell.
  platform::FoundFile found;
  std::string native = codepage::cp949ToNative(path);
  bool shown = false;
  if (sources_.disk) {
    std::string onDisk;
    if (!sources_.disk->nativePath(native, onDisk, shown)) return;
    native = onDisk;
  }
  if (sources_.fileSystem == nullptr || !sources_.fileSystem->findFile(native, found)) return;
  if (found.name == "." || found.name == ".." || found.isFolder || found.isCompressed || found.isTemporary)
    return;

  const std::string key = readIdentityKey(versionInfo_, found.path);
  if (key.empty()) return;
  if (filter_ != nullptr && filter_->findByKey(key) >= 0) return;
  if (recordedIn(*audit_, "#SWLIST", key) || recordedIn(*audit_, "#KEYLIST", key)) return;
  const int added = audit_->keyList().addRowText(
      key + "\t" + nameCell(found.name) + "\t" +
          // On the PC the folder is written as the registry names it.
          nameCell(shown ? folderOf(codepage::cp949ToNative(path)) : folderOf(found.path)),
      "\t");
  if (added >= 0) reportRow(audit_->keyList(), added);
}
