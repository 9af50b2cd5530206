// The one document of the program: it owns the three master lists (loaded
// from the program folder on first use, cached until released) and the
// current audit, totals and result files (created empty on first use,
// replaced only through a release). Used on one thread at a time.
#pragma once

#include <memory>

#include "collect/TlsFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "result/RstFile.h"

class CQuorvanta5Doc {
 public:
  CQuorvanta5Doc();
  ~CQuorvanta5Doc();
  CQuorvanta5Doc(const CQuorvanta5Doc&) = delete;
  CQuorvanta5Doc& operator=(const CQuorvanta5Doc&) = delete;

  // Master lists: the held list, or a freshly loaded one; nullptr when the
  // file does not load (logged; the next call tries again).
  ChecklistFile* checklist();
  FilterFile* filter();
  PackageFile* package();
  void releaseChecklist();
  void releaseFilter();
  void releasePackage();
  bool holdsChecklist() const { return checklist_ != nullptr; }
  bool holdsFilter() const { return filter_ != nullptr; }
  bool holdsPackage() const { return package_ != nullptr; }

  // Current files: the held object, or a new empty one.
  IptFile* ipt();
  void releaseIpt();
  bool holdsIpt() const { return ipt_ != nullptr; }
  TlsFile* tls();
  void releaseTls();
  bool holdsTls() const { return tls_ != nullptr; }
  RstFile* rst();
  void releaseRst();
  bool holdsRst() const { return rst_ != nullptr; }

 private:
  std::unique_ptr<ChecklistFile> checklist_;
  std::unique_ptr<FilterFile> filter_;
  std::unique_ptr<PackageFile> package_;
  std::unique_ptr<IptFile> ipt_;
  std::unique_ptr<TlsFile> tls_;
  std::unique_ptr<RstFile> rst_;
};
