#include "collect/Collection.h"

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "data/PackageFile.h"

CollectOutcome collectAuditFiles(TlsFile& tls, PackageFile& package, const std::vector<std::string>& paths,
                                 CollectSink& sink) {
  CollectOutcome outcome;
  // The package list may have been replaced since the last collection.
  tls.dropIndexes();
  tls.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  for (const std::string& path : paths) {
    if (!tls.AddIPT(path, &package)) {
      ++outcome.failed;
      if (sink.stopAfterFailure(path)) {
        outcome.stopped = true;
        return outcome;
      }
    }
    sink.advance();
  }
  tls.orderByVendor();
  return outcome;
}
