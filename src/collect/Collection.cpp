#include "collect/Collection.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"

namespace {

// Number of cells that cutting `line` at tabs gives (an empty piece counts, a
// trailing empty piece does not). A tab is never part of a double-byte
// character, so every tab cuts.
size_t cellCount(std::string_view line) {
  if (line.empty()) return 0;
  const size_t tabs = static_cast<size_t>(std::count(line.begin(), line.end(), '\t'));
  return line.back() == '\t' ? tabs : tabs + 1;
}

std::string withoutCr(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\r') out += c;
  return out;
}

// True when loading the audit file at `path` will succeed without writing a
// single log line: it opens for reading and writing, its sections are all
// there in order and every row of a list has the list's width. Loading such a
// file on another thread cannot change what the log shows or in which order.
bool loadsQuietly(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  if (f == nullptr) return false;
  std::string data;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;

  IptFile shape;
  const std::vector<DataTable*> tables = shape.sections();
  std::vector<std::string> starts, ends;
  for (DataTable* t : tables) {
    starts.push_back(DataFile::startMarker(t->name()));
    ends.push_back(DataFile::endMarker(t->name()));
  }
  std::vector<size_t> start(tables.size(), std::string::npos), end(tables.size(), std::string::npos);
  auto nextLine = [&data](size_t pos, std::string_view& line) {
    size_t lf = data.find('\n', pos);
    if (lf == std::string::npos) {
      line = std::string_view(data).substr(pos);
      return data.size();
    }
    line = std::string_view(data).substr(pos, lf - pos);
    return lf + 1;
  };
  // Marker places as the loader records them: the position after the line,
  // the last occurrence winning.
  for (size_t pos = 0; pos < data.size();) {
    std::string_view line;
    const size_t after = nextLine(pos, line);
    if (!line.empty() && line[0] == '#') {
      const std::string clean = withoutCr(line);
      bool found = false;
      for (size_t i = 0; i < tables.size() && !found; ++i)
        if (clean == starts[i]) start[i] = after, found = true;
      for (size_t i = 0; i < tables.size() && !found; ++i)
        if (clean == ends[i]) end[i] = after, found = true;
    }
    pos = after;
  }
  for (size_t i = 0; i < tables.size(); ++i)
    if (start[i] == std::string::npos || end[i] == std::string::npos || start[i] >= end[i]) return false;
  for (size_t i = 0; i < tables.size(); ++i) {
    // One-row tables take any line.
    if (dynamic_cast<MultiTable*>(tables[i]) == nullptr) continue;
    const size_t width = tables[i]->header().size();
    for (size_t pos = start[i]; pos < data.size();) {
      std::string_view line;
      const size_t after = nextLine(pos, line);
      if (after >= end[i]) break;
      if (cellCount(line.find('\r') == std::string_view::npos ? line : withoutCr(line)) != width)
        return false;
      pos = after;
    }
  }
  return true;
}

// Loads the audit files ahead of the collection on worker threads, a bounded
// number of files ahead. A file that would write to the log while loading is
// left for the collection to load itself, so that the log keeps its order.
class Preloader {
 public:
  Preloader(const std::vector<std::string>& paths, unsigned threads, size_t window)
      : paths_(paths), loaded_(paths.size()), ready_(paths.size(), 0), window_(window) {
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

  // The loaded audit of paths[i] (nullptr: the caller loads it). Called for
  // i = 0, 1, 2, ... in turn.
  std::unique_ptr<IptFile> take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    consumerWaiting_ = true;
    readyCv_.wait(lock, [&] { return ready_[i] != 0; });
    consumerWaiting_ = false;
    consumed_ = i + 1;
    // Workers wait for room in the window; wake them once a batch is free.
    if (consumed_ % kBatch == 0 && waiting_ > 0) workCv_.notify_all();
    return std::move(loaded_[i]);
  }

  // An audit that the collection is done with, destroyed on a worker.
  void discard(std::unique_ptr<IptFile> audit) {
    std::lock_guard<std::mutex> lock(mutex_);
    trash_.push_back(std::move(audit));
    if (trash_.size() >= kBatch && waiting_ > 0) workCv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::vector<std::unique_ptr<IptFile>> trash;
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
      if (!trash.empty()) continue;  // destroyed here, outside the lock
      std::unique_ptr<IptFile> audit;
      if (loadsQuietly(paths_[i])) {
        audit = std::make_unique<IptFile>();
        if (!audit->load(paths_[i])) audit.reset();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        loaded_[i] = std::move(audit);
        ready_[i] = 1;
        if (!consumerWaiting_) continue;
      }
      readyCv_.notify_all();
    }
  }

  const std::vector<std::string>& paths_;
  std::vector<std::unique_ptr<IptFile>> loaded_;
  std::vector<char> ready_;
  std::vector<std::unique_ptr<IptFile>> trash_;
  static constexpr size_t kBatch = 16;
  size_t window_;
  int waiting_ = 0;
  bool consumerWaiting_ = false;
  size_t next_ = 0;
  size_t consumed_ = 0;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable workCv_, readyCv_;
  std::vector<std::thread> threads_;
};

}  // namespace

CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink, int threads) {
  CollectOutcome outcome;
  // The package list may have been replaced since the last collection.
  tls.dropIndexes();
  tls.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  if (threads < 0)
    threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()) - 1));
  if (paths.size() < 2) threads = 0;
  std::unique_ptr<Preloader> preloader;
  if (threads > 0) preloader = std::make_unique<Preloader>(paths, static_cast<unsigned>(threads), 64);

  for (size_t i = 0; i < paths.size(); ++i) {
    std::unique_ptr<IptFile> audit = preloader ? preloader->take(i) : nullptr;
    bool added;
    if (audit) {
      added = tls.addAudit(*audit, &package);
      preloader->discard(std::move(audit));
    } else {
      added = tls.AddIPT(paths[i], &package);
    }
    if (!added) {
      ++outcome.failed;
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
