#include "collect/Collection.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "collect/PreparedAudit.h"
#include "collect/RepeatedAudits.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/DataFile.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace {

// Loads the audit files ahead of the collection on worker threads, a bounded
// number of files ahead. A file that writes to the log while loading (its
// lines are held back) is left for the collection to load itself, so that the
// log keeps its order.
class Preloader {
 public:
  // An audit read ahead, with its rows prepared for the totals.
  struct Loaded {
    // A copy of a blank audit costs fewer allocations than making the
    // tables' headers again.
    explicit Loaded(const IptFile& blank) : audit(blank) {}
    IptFile audit;
    PreparedAudit prepared;
  };

  // `suites`, when not null, is the package list's: the suites of each
  // Windows audit are matched on the worker.
  Preloader(const std::vector<std::string>& paths, unsigned threads, size_t window, bool stamps,
            std::shared_ptr<const TlsFile::SuiteIndex> suites)
      : paths_(paths),
        loaded_(paths.size()),
        ready_(paths.size(), 0),
        window_(window),
        suites_(std::move(suites)) {
    if (stamps) stamps_.resize(paths.size());
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~Preloader() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    workCv_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // The loaded audit of paths[i] (nullptr: the caller loads it), and its
  // stamp when asked for. Called for i = 0, 1, 2, ... in turn.
  std::unique_ptr<Loaded> take(size_t i, AuditStamp* stamp) {
    std::unique_lock<std::mutex> lock(mutex_);
    consumerWaiting_ = true;
    readyCv_.wait(lock, [&] { return ready_[i] != 0; });
    consumerWaiting_ = false;
    consumed_ = i + 1;
    // Workers wait for room in the window; wake them once a batch is free.
    if (consumed_ % kBatch == 0 && waiting_ > 0) workCv_.notify_all();
    if (stamp != nullptr && i < stamps_.size()) *stamp = std::move(stamps_[i]);
    return std::move(loaded_[i]);
  }

  // An audit that the collection is done with, destroyed on a worker.
  void discard(std::unique_ptr<Loaded> audit) {
    std::lock_guard<std::mutex> lock(mutex_);
    trash_.push_back(std::move(audit));
    if (trash_.size() >= kBatch && waiting_ > 0) workCv_.notify_one();
  }

 private:
  void work() {
    // Kept for the worker's life (not as thread_local objects: a MinGW build
    // destroys those at the thread's end in a way that crashes).
    std::vector<PreparedAudit> spare;
    const IptFile blank;
    for (;;) {
      std::vector<std::unique_ptr<Loaded>> trash;
      size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        workCv_.wait(lock, [&] {
          return stop_ || trash_.size() >= kBatch || (next_ < paths_.size() && next_ < consumed_ + window_);
        });
        --waiting_;
        if (stop_) return;
        if (trash_.size() >= kBatch) {
          trash.swap(trash_);
        } else {
          i = next_++;
        }
      }
      // Destroyed here, outside the lock; their prepared rows' room is kept
      // for the next audits.
      for (std::unique_ptr<Loaded>& done : trash)
        if (spare.size() < kSpare) spare.push_back(std::move(done->prepared));
      if (!trash.empty()) continue;
      std::unique_ptr<Loaded> audit;
      std::string data;
      int err = 0;
      // Read once, as the audit file's reader reads it.
      AuditStamp stamp;
      if (sectioned::readWhole(paths_[i], false, data, err)) {
        if (!stamps_.empty()) stamp = auditStamp(data);
        auto bytes = std::make_shared<std::string>(std::move(data));
        audit = std::make_unique<Loaded>(blank);
        if (!spare.empty()) {
          audit->prepared = std::move(spare.back());
          spare.pop_back();
        }
        // Most files are read and cut in one pass; the others are read as
        // the audit file's reader reads them.
        if (!TlsFile::prepareBytes(bytes, audit->audit, audit->prepared)) {
          PreparedAudit prepared = std::move(audit->prepared);
          audit = std::make_unique<Loaded>(blank);
          audit->prepared = std::move(prepared);
          LogHold hold;
          if (audit->audit.loadText(std::string_view(*bytes), paths_[i]) && hold.held() == 0)
            TlsFile::prepare(audit->audit, audit->prepared);
          else
            audit.reset();
        }
      }
      // The suites, from the audit and the package list alone.
      if (audit && suites_ && audit->prepared.ready &&
          audit->audit.headerTable().cell(0, "QuorvantaVer") != "6")
        TlsFile::matchSuites(*suites_, audit->audit, audit->prepared);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stamps_.empty()) stamps_[i] = std::move(stamp);
        loaded_[i] = std::move(audit);
        ready_[i] = 1;
        if (!consumerWaiting_) continue;
      }
      readyCv_.notify_all();
    }
  }

  const std::vector<std::string>& paths_;
  std::vector<std::unique_ptr<Loaded>> loaded_;
  std::vector<char> ready_;
  std::vector<AuditStamp> stamps_;
  std::vector<std::unique_ptr<Loaded>> trash_;
  static constexpr size_t kBatch = 16;
  static constexpr size_t kSpare = 2 * kBatch;
  size_t window_;
  int waiting_ = 0;
  bool consumerWaiting_ = false;
  size_t next_ = 0;
  size_t consumed_ = 0;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable workCv_, readyCv_;
  std::shared_ptr<const TlsFile::SuiteIndex> suites_;
  std::vector<std::thread> threads_;
};

}  // namespace

CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink, int threads, std::vector<AuditStamp>* stamps) {
  CollectOutcome outcome;
  // The package list may have been replaced since the last collection.
  tls.dropIndexes();
  tls.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  if (threads < 0) {
    // On two processors one worker leaves the collecting thread waiting
    // whenever it waits on a file itself; a second one fills those gaps.
    const unsigned usable = platform::usableProcessors();
    threads = usable <= 1 ? 0 : static_cast<int>(std::clamp(usable - 1, 2u, 8u));
  }
  if (paths.size() < 2) threads = 0;
  std::unique_ptr<Preloader> preloader;
  if (threads > 0)
    preloader = std::make_unique<Preloader>(paths, static_cast<unsigned>(threads), 64, stamps != nullptr,
                                            TlsFile::suiteIndex(package));
  if (stamps != nullptr) {
    stamps->clear();
    stamps->resize(paths.size());
  }

  for (size_t i = 0; i < paths.size(); ++i) {
    if (sink.cancelled()) {
      outcome.stopped = true;
      outcome.cancelled = true;
      return outcome;
    }
    std::unique_ptr<Preloader::Loaded> audit =
        preloader ? preloader->take(i, stamps != nullptr ? &(*stamps)[i] : nullptr) : nullptr;
    bool added;
    if (audit) {
      added = tls.addAudit(audit->audit, &package, audit->prepared);
      preloader->discard(std::move(audit));
    } else {
      added = tls.AddIPT(paths[i], &package);
    }
    if (!added) {
      ++outcome.failed;
      // A file left out of the totals repeats no audit in them.
      if (stamps != nullptr) (*stamps)[i] = AuditStamp{true, false, {}, {}};
      if (sink.stopAfterFailure(paths[i])) {
        outcome.stopped = true;
        return outcome;
      }
    }
    sink.advance();
  }
  tls.orderByVendor();
  return outcome;
}

std::string claimDefaultTotalsPath() {
  const std::string stamp = AppUtil::dateStamp(true);
  const std::string folder = TlsFile::folder();
  const std::string base = AppUtil::createFolder(folder) ? platform::path::withTrailingSeparator(folder)
                                                         : AppUtil::instance().appFolder();
  // Two collections in the same second get two files: a counter follows the
  // stamp of the second one. The name is taken by making the file, so that
  // of several collections at once each gets a name of its own.
  int err = 0;
  return SafeFile::claimFreeName(base + stamp, ".tls", err);
}

namespace {

class CallbackSink : public CollectSink {
 public:
  CallbackSink(const CollectionThread::Callbacks& callbacks, std::atomic<bool>& cancel)
      : callbacks_(callbacks), cancel_(cancel) {}
  bool stopAfterFailure(const std::string& path) override {
    return callbacks_.stopAfterFailure ? callbacks_.stopAfterFailure(path) : false;
  }
  void advance() override {
    ++handled_;
    if (callbacks_.advance) callbacks_.advance(handled_);
  }
  bool cancelled() override { return cancel_.load(); }

 private:
  const CollectionThread::Callbacks& callbacks_;
  std::atomic<bool>& cancel_;
  size_t handled_ = 0;
};

}  // namespace

CollectionThread::CollectionThread(TlsFile& tls, PackageFile& package, std::vector<std::string> paths,
                                   Callbacks callbacks, int threads)
    : tls_(tls),
      package_(package),
      paths_(std::move(paths)),
      callbacks_(std::move(callbacks)),
      threads_(threads) {}

CollectionThread::~CollectionThread() {
  cancel();
  wait();
}

bool CollectionThread::start() {
  if (started_) return false;
  started_ = true;
  try {
    thread_ = std::thread([this] {
      CallbackSink sink(callbacks_, cancel_);
      outcome_ = collectAuditFiles(tls_, package_, paths_, sink, threads_);
      if (callbacks_.finished) callbacks_.finished(outcome_);
    });
  } catch (const std::system_error&) {
    Logger::instance().write("COLLECT : THREAD NULL");
    return false;
  }
  return true;
}

void CollectionThread::wait() {
  if (thread_.joinable()) thread_.join();
}
