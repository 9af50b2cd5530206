// The collection of audit files into a fresh totals file, as the aggregation
// view and the command line run it: the format version into "#HEADER", each
// file added in turn, the programs ordered by vendor. Saving is the caller's.
#pragma once

#include <string>
#include <vector>

class PackageFile;
class TlsFile;

// What the one who runs a collection decides and sees.
class CollectSink {
 public:
  virtual ~CollectSink() = default;
  // The file at `path` (native) could not be added. True ends the collection
  // there (the totals keep the files added so far and are not ordered).
  virtual bool stopAfterFailure(const std::string& path) = 0;
  // One file was handled (added or not).
  virtual void advance() {}
};

struct CollectOutcome {
  bool stopped = false;  // ended by stopAfterFailure
  int failed = 0;        // files that could not be added
};

// Collects `paths` (native, in order) into `tls`, which should be fresh and
// empty. `package` is the package list; it must be present (the callers refuse
// to collect without one). The files are added one after the other on the
// calling thread, where the sink is called too; `threads` worker threads (-1:
// as many as the machine has cores, up to 8; 0: none) read the files ahead.
// A file whose reading would write to the log is read in its turn on the
// calling thread, so the totals and the log are the same whatever `threads`.
CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink, int threads = -1);
