// The collection of audit files into a fresh totals file, as the aggregation
// view and the command line run it: the format version into "#HEADER", each
// file added in turn, the programs ordered by vendor. Saving is the caller's.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class PackageFile;
class TlsFile;
struct AuditStamp;

// What the one who runs a collection decides and sees.
class CollectSink {
 public:
  virtual ~CollectSink() = default;
  // The file at `path` (native) could not be added. True ends the collection
  // there (the totals keep the files added so far and are not ordered).
  virtual bool stopAfterFailure(const std::string& path) = 0;
  // One file was handled (added or not).
  virtual void advance() {}
  // Asked before each file: true ends the collection there, as a stop after
  // a failure does.
  virtual bool cancelled() { return false; }
};

struct CollectOutcome {
  bool stopped = false;    // ended by stopAfterFailure or cancelled
  bool cancelled = false;  // ended by cancelled()
  int failed = 0;          // files that could not be added
};

// Collects `paths` (native, in order) into `tls`, which should be fresh and
// empty. `package` is the package list; it must be present (the callers refuse
// to collect without one). The files are added one after the other on the
// calling thread, where the sink is called too; `threads` worker threads (-1:
// one fewer than the processors the process may use, at least two and up to
// 8, none on one processor; 0: none) read the files ahead.
// A file whose reading would write to the log is read in its turn on the
// calling thread, so the totals and the log are the same whatever `threads`.
// With `stamps`, it receives the stamp (RepeatedAudits.h) of each file that a
// worker read, from the bytes read, so that looking for repeated audits
// afterwards need not read those files again; a file that could not be
// added gets a stamp that names no audit, so it is never taken for a repeat.
CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink, int threads = -1,
                                 std::vector<AuditStamp>* stamps = nullptr);

// The native path of a new totals file when the user names none: the date
// and time stamp with ".tls" in CheckOut/TLS (made when missing), or in the
// program folder itself when that folder cannot be made; "_2", "_3", ...
// after the stamp when that name is taken. The file is made, empty, to hold
// the name (SafeFile::claimFreeName): the save replaces it, and a caller
// that does not save removes it. "" when no file can be made.
std::string claimDefaultTotalsPath();

// A collection on a worker thread of its own, for a window that keeps
// painting meanwhile. Every callback is called on the worker; the question
// "go on after this failure?" may block there until a window has answered
// it (the window thread must not wait() for the worker while the question is
// open). `tls` and `package` belong to the worker from start() until
// finished() has been called: nobody else may touch them meanwhile.
class CollectionThread {
 public:
  struct Callbacks {
    // The file at the path could not be added: true ends the collection.
    // Unset: the collection goes on.
    std::function<bool(const std::string& path)> stopAfterFailure;
    // One file was handled; the argument counts the files handled so far.
    std::function<void(size_t handled)> advance;
    // The last call, with the outcome; the worker touches nothing afterwards.
    std::function<void(const CollectOutcome& outcome)> finished;
  };

  CollectionThread(TlsFile& tls, PackageFile& package, std::vector<std::string> paths, Callbacks callbacks,
                   int threads = -1);
  // Cancels the collection and waits for the worker.
  ~CollectionThread();
  CollectionThread(const CollectionThread&) = delete;
  CollectionThread& operator=(const CollectionThread&) = delete;

  // Starts the worker; false when it was started before or no thread can be
  // made.
  bool start();
  // Asks the worker to end before the next file. Any thread may call it.
  void cancel() { cancel_.store(true); }
  // Waits for the worker to end.
  void wait();
  // The outcome, once the worker has ended.
  const CollectOutcome& outcome() const { return outcome_; }

 private:
  TlsFile& tls_;
  PackageFile& package_;
  std::vector<std::string> paths_;
  Callbacks callbacks_;
  int threads_;
  std::atomic<bool> cancel_{false};
  CollectOutcome outcome_;
  std::thread thread_;
  bool started_ = false;
};
