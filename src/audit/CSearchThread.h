// The scan of this PC: on a worker thread of its own it puts the
// operating-system row into "#SWLIST", walks every fixed drive depth first,
// records each checklist product found once, then looks at the registered
// applications and records in "#KEYLIST" those that neither the filter nor
// the tables hold. It reports through a ScanProgress and can be stopped. It
// never touches the document: its owner hands it the lists and the audit
// file, and reads the file again only after the end report.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "audit/FileVersionInfo.h"
#include "audit/ScanProgress.h"
#include "platform/Drives.h"

class ChecklistFile;
class MultiTable;
class FilterFile;
class IptFile;

namespace platform {
class FileFinder;
class FileSystem;
class RegisteredApps;
}  // namespace platform

// What the scan looks at. Paths are native.
class VersionBlockSource;
class DiskPaths;

struct ScanSources {
  std::vector<platform::Drive> drives;  // only the fixed ones are walked
  std::string windowsDir;               // without trailing separator; "" when there is none
  platform::FileSystem* fileSystem = nullptr;
  platform::RegisteredApps* registeredApps = nullptr;
  // Why there are no registered applications to look at, or only those
  // read before the list's damage (cp949; the log line "RegSearch : " and
  // this, and the progress shows that the list was not read); "": a
  // missing list is logged as "RegSearch" alone.
  std::string registryNote;
  // A disk of another PC (nullptr: this PC): the drive letters that its
  // paths are written with, its Windows folder as it writes it, and the
  // environment its registered applications' paths name.
  std::shared_ptr<const DiskPaths> disk;
  // Detailed audit (every program file's version resource is read) or the
  // ordinary one; the owner resolves it from the setting "DetailSearch".
  bool detailSearch = false;
  // The operating system of the audited machine for the row the scan puts
  // first (cp949); "": this machine's (AppUtil::osName()).
  std::string osName;
  // Where program files' version blocks are read from; nullptr: the
  // system's default (defaultVersionBlockSource()). Must outlive the scan.
  VersionBlockSource* versionBlocks = nullptr;
  // How many threads walk the folders and read the program files: 1 walks
  // on the scan's own thread; 0 (the default) one per processor core. Every
  // count gives the same audit and the same reports in the same order.
  int walkThreads = 0;
  // About how many folders the walk on several threads holds as tasks of
  // their own, waiting for a thread and waiting to be gone through; 0: its
  // defaults. A smaller bound changes nothing in what the scan does.
  int walkTaskBound = 0;

  // This computer's drives, Windows directory, file system and registered
  // applications (the last owned by the returned object's `ownedApps`).
  static ScanSources system();
  std::shared_ptr<platform::RegisteredApps> ownedApps;
};

// The profiles folder that goes with a Windows directory: "Documents and
// Settings" in the root of the drive that holds it (the longest root of
// `drives` that contains it; else the part of `windowsDir` up to its first
// separator). "" when `windowsDir` is "".
std::string profilesFolderFor(const std::string& windowsDir, const std::vector<platform::Drive>& drives);

// The number of progress steps a scan of `sources` is expected to make: the
// entries of each fixed drive's root folder that are neither "." nor ".."
// nor system, compressed or temporary, plus the registered applications; the
// count modulo 65536, as a progress bar's range holds it.
int expectedScanSteps(const ScanSources& sources);

class CSearchThread {
 public:
  // The scan fills `audit` and looks products up in `checklist`; `filter`
  // (may be nullptr: no registered application is passed over) serves the
  // registry search. The three must outlive the worker and nobody else may
  // touch `audit` until the end report; the lists are only read.
  CSearchThread(IptFile& audit, const ChecklistFile& checklist, const FilterFile* filter,
                ScanSources sources);
  // Stops the scan and waits for the worker.
  ~CSearchThread();
  CSearchThread(const CSearchThread&) = delete;
  CSearchThread& operator=(const CSearchThread&) = delete;

  // Where the reports go; set once before start().
  void setProgress(ScanProgress* progress) { progressDialog_ = progress; }

  // Starts the worker thread; false when it runs already or ran.
  bool start();
  // Asks the scan to stop after the entry it is on. Any thread may call it.
  void stop() { running_.store(0); }
  // Waits for the worker thread to end.
  void wait();

  // The whole scan on the calling thread (what the worker thread runs):
  // drive scan, registry search, then the end report.
  ScanResult run();

 private:
  void scanDrives();
  // Walks the drive root listed by `root` (its path `rootPath`).
  void scanFolder(std::unique_ptr<platform::FileFinder> root, const std::string& rootPath);
  // The same on `threads` threads, merged in the order of scanFolder().
  void scanFolderInParallel(std::unique_ptr<platform::FileFinder> root, const std::string& rootPath,
                            int threads);
  // The program file `name` (native) at `path`, the current entry of
  // `finder`: its identity key ("" when it is not recorded) and whether it
  // could not be examined at all. Reads only the lists; any thread may call
  // it, each with its own `info`.
  std::string lookAtProgram(FileVersionInfo& info, platform::FileFinder& finder, const std::string& name,
                            const std::string& path, bool& unexamined, int& error) const;
  // Records the product of `key` found in `folder` unless it is recorded.
  void recordProgram(const std::string& key, const std::string& folder);
  class ParallelWalk;
  void searchAppPaths();
  void auditAppPath(const std::string& name);
  bool isExcludedFolder(const std::string& path) const;
  bool recordedIn(const IptFile& file, const char* table, const std::string& key) const;
  void reportRow(const MultiTable& table, int row);
  bool isRunning() const { return running_.load() != 0; }
  // A native path as the audited PC writes it (cp949, as a cell).
  std::string pathCell(const std::string& native) const;

  std::atomic<int> running_{1};
  std::string windowsDir_;   // native
  std::string profilesDir_;  // native
  FileVersionInfo versionInfo_;
  ScanProgress* progressDialog_ = nullptr;
  IptFile* audit_;
  const ChecklistFile* checklist_;
  const FilterFile* filter_;

  ScanSources sources_;
  bool detail_ = false;
  std::unordered_set<std::string> recordedIds_;  // DB_IDs of "#SWLIST"
  std::thread thread_;
  bool started_ = false;
};
