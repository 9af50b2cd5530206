// What one run of the master-list update hands back to the thread that owns
// the document: the lists that were downloaded, checked and installed in the
// program folder, loaded and ready to replace the document's lists. The
// worker never touches the document; the owner installs these after the
// worker's last report.
#pragma once

#include <memory>

#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/PackageFile.h"

struct UpdateOutcome {
  bool allSucceeded = false;  // every stage that ran succeeded
  // The new lists; nullptr where the stage did not run or failed (the list
  // in use then stays).
  std::unique_ptr<ChecklistFile> checklist;
  std::unique_ptr<PackageFile> package;
  std::unique_ptr<FilterFile> filter;
};
