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
// to collect without one).
CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink);
