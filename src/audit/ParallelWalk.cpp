#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "audit/CSearchThread.h"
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

using namespace walkstep;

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
    // Broken: the listing of the folder the notes are in failed part way.
    enum class Kind : unsigned char { Step, Enter, Leave, Unlisted, Program, Child, Broken };
    Kind kind;
    bool unexamined = false;  // Program
    int error = 0;            // Unlisted, Broken; Program: why it could not be examined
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
        if (finder.listingError() != 0) {
          note(task, Note::Kind::Broken);
          task.notes.back().error = finder.listingError();
        }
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
        program.key = scan_.lookAtProgram(info, finder, name, path, program.unexamined, program.error);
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
        case Note::Kind::Broken:
          logUnlisted(path, n.error);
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
                                      : n.name),
                          n.error);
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
