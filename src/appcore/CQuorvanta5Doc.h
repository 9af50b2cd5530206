// The one document of the program: it owns the three master lists (loaded
// from the program folder on first use with the context's key, cached until
// released or replaced by an install) and the current audit, totals and
// result files (created empty on first use, replaced only through a release).
// Used on the thread that owns it only; workers get what they need from the
// owner and hand their outcome back to it.
#pragma once

#include <cstdint>
#include <memory>

#include "collect/TlsFile.h"
#include "core/ProgramContext.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "result/RstFile.h"
#include "update/UpdateOutcome.h"

class CQuorvanta5Doc {
 public:
  // Keeps a copy of `context` (the program folder and the master key).
  explicit CQuorvanta5Doc(const ProgramContext& context);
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
  // Replace the held list with a loaded one (nullptr keeps the held list).
  // Pointers to the replaced list are no longer valid afterwards.
  void installChecklist(std::unique_ptr<ChecklistFile> list);
  void installFilter(std::unique_ptr<FilterFile> list);
  void installPackage(std::unique_ptr<PackageFile> list);
  // Installs each list of an update's outcome (taken out of it).
  void install(UpdateOutcome& outcome);

  const ProgramContext& context() const { return context_; }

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
  // Replace the current totals or result with one a worker made (nullptr
  // keeps the held file). Pointers to the replaced file are no longer valid.
  void installTls(std::unique_ptr<TlsFile> file);
  void installRst(std::unique_ptr<RstFile> file);
  // Changes whenever the current result object is replaced, released or
  // made (what views that keep facts about it compare).
  uint64_t rstGeneration() const { return rstGeneration_; }

 private:
  ProgramContext context_;
  std::unique_ptr<ChecklistFile> checklist_;
  std::unique_ptr<FilterFile> filter_;
  std::unique_ptr<PackageFile> package_;
  std::unique_ptr<IptFile> ipt_;
  std::unique_ptr<TlsFile> tls_;
  std::unique_ptr<RstFile> rst_;
  uint64_t rstGeneration_ = 0;
};
