// Where the scan reports while it runs. Every call comes on the scan's worker
// thread; an implementation that drives windows must hand the calls over to
// the window thread (queued), the command line may print directly.
#pragma once

#include <string>

#include "core/StringList.h"

enum class ScanResult { Ok = 1, Cancel = 2 };

class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // The folder the walk enters (cp949 full path), or the registry notice.
  virtual void folderText(const std::string& text) = 0;
  // The program file considered (cp949 name), or a registry entry's name.
  virtual void fileText(const std::string& text) = 0;
  // One unit of the expected steps (a root entry or a registry entry).
  virtual void step() = 0;
  // A row the scan has just recorded in `table` ("#SWLIST", the
  // operating-system row included, or "#KEYLIST"): a copy of its cells, for a
  // live list that must not read the audit file while the worker appends.
  virtual void productFound(const std::string& table, const StringList& row) {
    (void)table;
    (void)row;
  }
  // The scan's last report: Ok when it ran to the end, Cancel when stopped.
  // The audit tables are no longer touched after this call.
  virtual void finished(ScanResult result) = 0;
};
