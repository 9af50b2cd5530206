// Where the scan reports while it runs. Every call comes on the scan's worker
// thread; an implementation that drives windows must hand the calls over to
// the window thread (queued), the command line may print directly.
#pragma once

#include <string>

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
  // The scan's last report: Ok when it ran to the end, Cancel when stopped.
  // The audit tables are no longer touched after this call.
  virtual void finished(ScanResult result) = 0;
};
