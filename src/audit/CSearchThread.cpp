#include "audit/CSearchThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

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

namespace {

// A name from the file system or the registry as a cell: cp949, with tabs
// and line breaks (which a Linux file name may hold) turned into spaces, so
// the row keeps its width.
std::string nameCell(const std::string& native) {
  return AppUtil::dashed(AppUtil::flattenLineBreaks(codepage::nativeToCp949(native)));
}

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

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string stripTrailingSeparators(std::string path) {
  while (path.size() > 1 && platform::path::isSeparator(path.back())) path.pop_back();
  return path;
}

std::string childPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && platform::path::isSeparator(folder.back())) return folder + name;
  return folder + platform::path::separator() + name;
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

void logUnlisted(const std::string& path, int error) {
  Logger::instance().write("a folder could not be examined: " + codepage::nativeToCp949(path) + " (" +
                           platform::errorText(error) + ")");
}

void logUnexamined(const std::string& path) {
  Logger::instance().write("a file could not be examined: " + codepage::nativeToCp949(path));
}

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
  if (isRunning() && audit_ != nullptr && checklist_ != nullptr) scanDrives();
  if (isRunning() && audit_ != nullptr) searchAppPaths();
  const ScanResult result = isRunning() ? ScanResult::Ok : ScanResult::Cancel;
  progressDialog_->finished(result);
  if (progressDialog_ == &silent) progressDialog_ = nullptr;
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
  const std::string windowsCell = windowsDir_.empty() ? "-" : nameCell(windowsDir_);
  const int osRow = swList.addRowText(
      "0\t-\t-\t-\t-\t-\tMicrosoft\t" + os + "\t" + AppUtil::osPrice(os) + "\t" + windowsCell, "\t");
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
      const std::string key = lookAtProgram(versionInfo_, finder, name, path, unexamined);
      if (unexamined) logUnexamined(path);
      if (!key.empty()) recordProgram(key, path.substr(0, folderLength));
    }
  }
}

std::string CSearchThread::lookAtProgram(FileVersionInfo& info, platform::FileFinder& finder,
                                         const std::string& name, const std::string& path,
                                         bool& unexamined) const {
  unexamined = false;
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
  // be opened at all is logged.
  if (read && key.empty() && opened == nullptr && !platform::isRegularFile(openable)) unexamined = true;
  return key;
}

void CSearchThread::recordProgram(const std::string& key, const std::string& folder) {
  std::string rowText;
  const int row = checklist_->findByKey(key, rowText);
  if (row < 0) return;
  const std::string dbId = checklist_->listTable().cell(row, "DB_ID");
  if (recordedIds_.count(dbId) != 0) return;  // the product is recorded already
  const int added = audit_->swList().addRowText(rowText + nameCell(folder), "\t");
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

void CSearchThread::searchAppPaths() {
  progressDialog_->folderText(codepage::ko("레지스트리를 검색합니다..."));
  platform::RegisteredApps* apps = sources_.registeredApps;
  if (apps == nullptr || !apps->open()) {
    Logger::instance().write("RegSearch");
    return;
  }
  std::string name;
  for (int index = 0; isRunning(); ++index) {
    if (!apps->entryName(index, name)) break;  // native
    progressDialog_->fileText(codepage::nativeToCp949(name));
    progressDialog_->step();
    auditAppPath(name);
  }
  apps->close();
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
    if (!platform::environmentVariable(codepage::cp949ToNative(path.substr(open + 1, close - open - 1)),
                                       value))
      return;
    value = codepage::nativeToCp949(value);
    if (value.size() >= kPathBuffer) return;
    path = value + path.substr(close + 1);
    if (path.size() >= kPathBuffer) return;
  }

  // Programs in the Windows directory and the profiles folder are not looked
  // at (a prefix test that keeps letter case).
  const std::string windowsText = codepage::nativeToCp949(windowsDir_);
  const std::string profilesText = codepage::nativeToCp949(profilesDir_);
  if (!windowsText.empty() && path.compare(0, windowsText.size(), windowsText) == 0) return;
  if (!profilesText.empty() && path.compare(0, profilesText.size(), profilesText) == 0) return;

  // The path goes to the file system only, never to a shell.
  platform::FoundFile found;
  if (sources_.fileSystem == nullptr || !sources_.fileSystem->findFile(codepage::cp949ToNative(path), found))
    return;
  if (found.name == "." || found.name == ".." || found.isFolder || found.isCompressed || found.isTemporary)
    return;

  const std::string key = readIdentityKey(versionInfo_, found.path);
  if (key.empty()) return;
  if (filter_ != nullptr && filter_->findByKey(key) >= 0) return;
  if (recordedIn(*audit_, "#SWLIST", key) || recordedIn(*audit_, "#KEYLIST", key)) return;
  const int added = audit_->keyList().addRowText(
      key + "\t" + nameCell(found.name) + "\t" + nameCell(folderOf(found.path)), "\t");
  if (added >= 0) reportRow(audit_->keyList(), added);
}

// The walk on several threads. Each folder down to kSplitDepth levels below
// the drive root can become a task of its own: a walking thread lists it and
// writes down, in the order of the one-thread walk, what that walk would do
// there (a progress step, a folder entered or left, a folder that cannot be
// listed, a program file with its identity key read, a subfolder that is a
// task of its own). The scan's thread goes through these notes depth first,
// waiting for each task in its turn, and does there what scanFolder() does:
// the reports, the log lines and the rows come in the same order, the first
// copy of a product in walk order is the one recorded. Free threads take the
// pending task that comes first in walk order, so the tasks finish about in
// the order they are needed.
//
// Where the listing can lend it, a subfolder is handed on unopened (the
// thread that takes it opens it through its parent's handle, so a cold
// cache is read on many threads at once); otherwise it is opened first and
// holds its own handle while it waits. A subfolder is walked within its
// parent's task when too many tasks that hold a handle of their own wait for
// a thread (which bounds the open handles), when too many wait for the
// scan's thread (which bounds the memory of the notes), or when the listing
// cannot lend itself to another thread. Past the bound on the notes, the
// walking threads take only the task that the scan's thread waits for and
// the folders below it.
class CSearchThread::ParallelWalk {
 public:
  ParallelWalk(CSearchThread& scan, int threads)
      : scan_(scan),
        threads_(threads),
        maxWaiting_(scan.sources_.walkTaskBound > 0 ? scan.sources_.walkTaskBound : waitingBound()),
        maxUnmerged_(scan.sources_.walkTaskBound > 0 ? scan.sources_.walkTaskBound : kMaxUnmerged) {}

  void run(std::unique_ptr<platform::FileFinder> root, const std::string& rootPath) {
    auto task = std::make_unique<Task>();
    task->finder = std::move(root);
    task->path = rootPath;
    task->isRoot = true;
    waiting_ = 1;
    unmerged_ = 1;
    pending_.insert(task.get());
    std::vector<std::thread> workers;
    for (int i = 0; i < threads_; ++i) workers.emplace_back([this] { work(); });
    merge(std::move(task), rootPath);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : workers) t.join();
    // A stopped merge leaves tasks that a walker may have been on; they go
    // only now that no walker is left.
    frames_.clear();
    awaited_.reset();
  }

 private:
  int waitingBound() const {
    return std::clamp(scan_.sources_.fileSystem->openFileLimit() / 4, 16, kMaxWaiting);
  }

  // Below this depth a folder is always walked within its parent's task.
  static constexpr int kSplitDepth = 24;
  // Tasks made and not yet taken by a walking thread. Each holds a folder
  // open, its own or (shared) its parent's: past this bound, or a quarter of
  // the files the process may open, they are made only where the parent's
  // handle is held already.
  static constexpr int kMaxWaiting = 1024;
  // Tasks made and not yet gone through by the scan's thread, whose notes
  // are held meanwhile (a few hundred bytes each).
  static constexpr int kMaxUnmerged = 16384;
  static constexpr std::chrono::microseconds kPoll{500};
  // Subfolder tasks handed on at once.
  static constexpr size_t kBatch = 16;

  struct Task;
  struct Note {
    enum class Kind : unsigned char { Step, Enter, Leave, Unlisted, Program, Child };
    Kind kind;
    bool unexamined = false;  // Program
    int error = 0;            // Unlisted
    std::string name;         // native; all but Step and Leave
    std::string key;          // Program
    std::unique_ptr<Task> child;
  };
  struct Task {
    std::vector<uint32_t> order;  // place in walk order: the notes' indexes down from the root task
    std::unique_ptr<platform::FileFinder> finder;
    // A folder opened by the walking thread that takes the task (its parent's
    // thread only found it), and what the opening told: passed over
    // (compressed), or why it is not listed.
    std::unique_ptr<platform::LaterFolder> later;
    bool openedLater = false;
    bool stepFirst = false;  // an entry of the drive root: its progress step comes first
    bool passedOver = false;
    int error = 0;
    std::string path;
    bool isRoot = false;
    int depth = 0;  // levels below the drive root
    std::vector<Note> notes;
    std::atomic<bool> done{false};  // the notes are complete
  };
  struct InWalkOrder {
    bool operator()(const Task* a, const Task* b) const { return a->order < b->order; }
  };
  // A task the merge is going through.
  struct Frame {
    std::unique_ptr<Task> task;
    size_t at;
    size_t pathLength;  // of the path before the task's folder was entered
  };

  void work() {
    FileVersionInfo info;
    info.setSource(scan_.sources_.versionBlocks);
    std::vector<Task*> made, taken;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      idle_.fetch_add(1);
      workCv_.wait(lock, [this] { return quit_ || mayTake(); });
      idle_.fetch_sub(1);
      if (quit_) return;
      // Where many wait, a few at once, in walk order: the lock is taken
      // once for them.
      const size_t many =
          std::clamp<size_t>(pending_.size() / (2 * static_cast<size_t>(threads_)), 1, kBatch);
      do {
        taken.push_back(*pending_.begin());
        pending_.erase(pending_.begin());
      } while (taken.size() < many && mayTake());
      waiting_.fetch_sub(static_cast<int>(taken.size()));
      lock.unlock();
      for (Task* task : taken) {
        walk(*task, info, made);
        // Until the scan's thread goes through it, a task holds its notes
        // (and its place in walk order) only.
        task->notes.shrink_to_fit();
        std::string().swap(task->path);
        // The scan's thread looks for this now and then; it is not woken.
        task->done.store(true);
      }
      taken.clear();
      lock.lock();
    }
  }

  // Makes `sub`, the subfolder `name` at `depth`, a task of its own, noted
  // in `task`, to be handed on with `made`.
  void hand(Task& task, std::unique_ptr<Task> sub, int depth, const std::string& name,
            std::vector<Task*>& made) {
    sub->order = task.order;
    sub->order.push_back(static_cast<uint32_t>(task.notes.size()));
    sub->depth = depth;
    made.push_back(sub.get());
    note(task, Note::Kind::Child, name);
    task.notes.back().child = std::move(sub);
    waiting_.fetch_add(1);
    unmerged_.fetch_add(1);
    const int idle = idle_.load();
    if (made.size() >= kBatch || (idle > 0 && made.size() >= static_cast<size_t>(idle))) queue(made);
  }

  // Hands the tasks of `made` to the walking threads.
  void queue(std::vector<Task*>& made) {
    if (made.empty()) return;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.insert(made.begin(), made.end());
      wake = idle_.load() > 0;
    }
    if (wake) {
      if (made.size() > 1)
        workCv_.notify_all();
      else
        workCv_.notify_one();
    }
    made.clear();
  }

  // Under the lock. Past the bound on the notes, only the task that the
  // scan's thread waits for and the folders below it are taken: they are
  // what it needs next. (A task's place in walk order never changes.)
  bool mayTake() const {
    if (pending_.empty()) return false;
    if (unmerged_.load() < maxUnmerged_) return true;
    if (awaitedByMerge_ == nullptr || awaitedByMerge_->done.load()) return false;
    const std::vector<uint32_t>& next = (*pending_.begin())->order;
    const std::vector<uint32_t>& awaited = awaitedByMerge_->order;
    return next.size() >= awaited.size() && std::equal(awaited.begin(), awaited.end(), next.begin());
  }

  void note(Task& task, Note::Kind kind, const std::string& name = std::string()) {
    task.notes.push_back(Note{kind, false, 0, name, std::string(), nullptr});
  }

  // What scanFolder() does, for the folder of `task` and the subfolders it
  // keeps, as notes. The subfolders that become tasks of their own are
  // handed on in batches (`made`): when a thread is idle, at the end of each
  // listing, and before a subfolder is walked within this task.
  void walk(Task& task, FileVersionInfo& info, std::vector<Task*>& made) {
    struct Level {
      std::unique_ptr<platform::FileFinder> finder;
      size_t pathLength;
      bool lent = false;  // the listing's handle is held for subfolders opened later
    };
    if (task.later) {
      task.finder = task.later->open(task.passedOver, task.error);
      task.later.reset();
      if (!task.finder) return;
    }
    std::vector<Level> levels;
    std::string path = task.path;
    levels.push_back({std::move(task.finder), path.size(), false});
    while (!levels.empty() && scan_.isRunning()) {
      const size_t folderLength = levels.back().pathLength;
      path.resize(folderLength);
      platform::FileFinder& finder = *levels.back().finder;
      if (!finder.next()) {
        queue(made);
        levels.pop_back();
        if (!levels.empty()) note(task, Note::Kind::Leave);
        continue;
      }
      if (finder.isDots()) continue;
      const bool isRoot = task.isRoot && levels.size() == 1;
      const std::string& name = finder.name();
      const bool isFolder = finder.isFolder();
      const int depth = task.depth + static_cast<int>(levels.size());  // a subfolder's
      // A subfolder goes to another thread before anything of it is looked
      // at, where the listing can lend it. (An excluded folder in the drive
      // root still makes its progress step: it goes the other way.)
      // Subfolders opened later hold no handle of their own, only their
      // parent's, shared: past the bound on the tasks waiting for a thread
      // they are still made where the listing's handle is held already.
      // Tasks are made only while not too many wait to be gone through.
      if (isFolder && depth <= kSplitDepth && (waiting_.load() < maxWaiting_ || levels.back().lent) &&
          unmerged_.load() < 2 * maxUnmerged_ && finder.childrenAreIndependent()) {
        std::string childPath = path;
        append(childPath, name);
        const bool excluded = scan_.isExcludedFolder(childPath);
        if (excluded && !isRoot) continue;
        std::unique_ptr<platform::LaterFolder> later = excluded ? nullptr : finder.laterFolder();
        if (later) {
          levels.back().lent = true;
          auto sub = std::make_unique<Task>();
          sub->later = std::move(later);
          sub->openedLater = true;
          sub->stepFirst = isRoot;
          sub->path = std::move(childPath);
          hand(task, std::move(sub), depth, name, made);
          continue;
        }
      }
      const bool isProgram = !isFolder && finder.isFile() && sameNoCase(AppUtil::fileExtension(name), ".exe");
      if ((isRoot || isFolder || isProgram) && (finder.isCompressed() || finder.isTemporary())) continue;
      if (isRoot) note(task, Note::Kind::Step);
      if (!isFolder && !isProgram) continue;
      if (path.empty() || !platform::path::isSeparator(path.back())) path += platform::path::separator();
      path += name;
      if (isFolder) {
        if (scan_.isExcludedFolder(path)) continue;
        std::unique_ptr<platform::FileFinder> child = finder.openFolder();
        if (!child) {
          if (finder.openFolderError() != 0) {
            note(task, Note::Kind::Unlisted, name);
            task.notes.back().error = finder.openFolderError();
          } else {
            note(task, Note::Kind::Enter, name);
            note(task, Note::Kind::Leave);
          }
        } else if (finder.childrenAreIndependent() && depth <= kSplitDepth && waiting_.load() < maxWaiting_ &&
                   unmerged_.load() < 2 * maxUnmerged_) {
          auto sub = std::make_unique<Task>();
          sub->finder = std::move(child);
          sub->path = path;
          hand(task, std::move(sub), depth, name, made);
        } else {
          queue(made);
          note(task, Note::Kind::Enter, name);
          levels.push_back({std::move(child), path.size(), false});
        }
      } else {
        Note program{Note::Kind::Program, false, 0, name, std::string(), nullptr};
        program.key = scan_.lookAtProgram(info, finder, name, path, program.unexamined);
        task.notes.push_back(std::move(program));
      }
    }
    queue(made);  // after a stop
    // The folders of the task close here, not when the notes are gone through.
  }

  // Goes through the notes depth first on the scan's thread. The tasks
  // gone through are freed on the way; those still held when the scan is
  // stopped stay in frames_ and awaited_ until the walkers are joined.
  void merge(std::unique_ptr<Task> root, const std::string& rootPath) {
    std::vector<Frame>& frames = frames_;
    std::vector<size_t> entered;  // path lengths before each Enter
    std::string path = rootPath;
    awaited_ = std::move(root);
    if (!awaitDone(*awaited_)) return;
    frames.push_back({std::move(awaited_), 0, path.size()});
    ScanProgress& progress = *scan_.progressDialog_;
    // A stop is heeded between entries, as scanFolder() heeds it: a root
    // entry's step and the note of its folder or file are one entry.
    bool entryGoesOn = false;
    while (!frames.empty() && (entryGoesOn || scan_.isRunning())) {
      Frame& frame = frames.back();
      if (frame.at == frame.task->notes.size()) {
        entryGoesOn = false;
        path.resize(frame.pathLength);
        frames.pop_back();
        merged();
        continue;
      }
      Note& n = frame.task->notes[frame.at];
      if (entryGoesOn && n.kind == Note::Kind::Step && !scan_.isRunning()) break;
      ++frame.at;
      entryGoesOn = n.kind == Note::Kind::Step;
      switch (n.kind) {
        case Note::Kind::Step:
          progress.step();
          break;
        case Note::Kind::Enter:
          entered.push_back(path.size());
          append(path, n.name);
          progress.folderText(codepage::nativeToCp949(path));
          break;
        case Note::Kind::Leave:
          path.resize(entered.back());
          entered.pop_back();
          break;
        case Note::Kind::Unlisted: {
          const size_t length = path.size();
          append(path, n.name);
          progress.folderText(codepage::nativeToCp949(path));
          logUnlisted(path, n.error);
          path.resize(length);
          break;
        }
        case Note::Kind::Program: {
          progress.fileText(codepage::nativeToCp949(n.name));
          if (n.unexamined)
            logUnexamined(path + (path.empty() || !platform::path::isSeparator(path.back())
                                      ? platform::path::separator() + n.name
                                      : n.name));
          if (!n.key.empty()) scan_.recordProgram(n.key, path);
          break;
        }
        case Note::Kind::Child: {
          const size_t length = path.size();
          append(path, n.name);
          // A folder opened by its own task is known only once the task is
          // done: passed over without a trace, or entered (and logged when
          // it cannot be listed) as scanFolder() does.
          const bool openedLater = n.child->openedLater;
          if (!openedLater) progress.folderText(codepage::nativeToCp949(path));
          awaited_ = std::move(n.child);
          if (!awaitDone(*awaited_)) return;
          if (openedLater && !awaited_->passedOver) {
            if (awaited_->stepFirst) progress.step();
            progress.folderText(codepage::nativeToCp949(path));
            if (awaited_->error != 0) logUnlisted(path, awaited_->error);
          }
          frames.push_back({std::move(awaited_), 0, length});
          break;
        }
      }
    }
  }

  static void append(std::string& path, const std::string& name) {
    if (path.empty() || !platform::path::isSeparator(path.back())) path += platform::path::separator();
    path += name;
  }

  // A task is gone through: when that lets the walking threads take any
  // task again, the idle ones are woken.
  void merged() {
    if (unmerged_.fetch_sub(1) != maxUnmerged_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.load() > 0) workCv_.notify_all();
  }

  // False when the scan was stopped first. The walking threads do not wake
  // the scan's thread for each task they finish (in a large tree that costs
  // more than it gains): it looks again every kPoll.
  bool awaitDone(const Task& task) {
    if (task.done.load()) return true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      awaitedByMerge_ = &task;
      // Idle threads may be held back by the bound on the notes.
      if (idle_.load() > 0) workCv_.notify_all();
    }
    bool done = true;
    while (!task.done.load()) {
      if (!scan_.isRunning()) {
        done = false;
        break;
      }
      std::this_thread::sleep_for(kPoll);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    awaitedByMerge_ = nullptr;
    return done;
  }

  CSearchThread& scan_;
  const int threads_;
  const int maxWaiting_, maxUnmerged_;
  std::mutex mutex_;
  std::condition_variable workCv_;
  std::set<Task*, InWalkOrder> pending_;
  std::atomic<int> waiting_{0};   // tasks in pending_
  std::atomic<int> unmerged_{0};  // tasks made and not gone through
  std::atomic<int> idle_{0};      // walking threads waiting for a task
  const Task* awaitedByMerge_ = nullptr;
  bool quit_ = false;
  std::vector<Frame> frames_;      // the merge's
  std::unique_ptr<Task> awaited_;  // the task the merge waits for
};

void CSearchThread::scanFolderInParallel(std::unique_ptr<platform::FileFinder> root,
                                         const std::string& rootPath, int threads) {
  ParallelWalk(*this, threads).run(std::move(root), rootPath);
}
