// The master-list update: the command that compares the update server's
// "ver.dat" with the local lists, and the worker that downloads each list
// that is out of date, keeps the previous file as X.bak, installs the new one
// and hands it back loaded (the owner of the document installs it there).
// Failures go to the log and to the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ProgramContext.h"
#include "update/Downloader.h"
#include "update/UpdateObserver.h"
#include "update/UpdateOutcome.h"

// A run always advances the progress bar by this many steps.
inline constexpr int kUpdateSteps = 4;
// Downloads larger than these never reach the program folder's lists.
inline constexpr std::int64_t kMaxListBytes = 64LL * 1024 * 1024;
inline constexpr std::int64_t kMaxVersionFileBytes = 64LL * 1024;
// The longest first line of "ver.dat" that counts as a version line.
inline constexpr size_t kMaxVersionLineBytes = 1024;
// The longest one download may take ("ver.dat" or a list), and the longest
// the worker's downloads may take in all, whatever the server sends: a server
// that drips just fast enough for the downloader's low-speed limit still
// fails within them.
inline constexpr long kListTimeLimitSeconds = 300;
inline constexpr long kUpdateTimeLimitSeconds = 600;

// What one update run works on (the update dialog's state). It holds no
// pointer into the document.
struct UpdateJob {
  Downloader* downloader = nullptr;
  std::string baseUrl;    // ends in "/"
  std::string folder;     // the program folder (native, ends in "/")
  std::string masterKey;  // the key of the master lists
  int updateChecklist = 0;
  int updatePackage = 0;
  int updateFilter = 0;
  // DB_ID of the last row of the lists in use: rows above it are listed as
  // new in the report (-1: every row).
  int lastChecklistId = -1;
  int lastPackageId = -1;
  // The versions that "ver.dat" announced: a downloaded list of another
  // version is refused ("" takes any).
  std::string checklistVersion;
  std::string packageVersion;
  std::string filterVersion;
  // The time limits of one list's download and of the whole run.
  long listTimeLimitSeconds = kListTimeLimitSeconds;
  long updateTimeLimitSeconds = kUpdateTimeLimitSeconds;
};

// The lists in use, as the document holds them (nullptr: none loads).
struct LocalLists {
  ChecklistFile* checklist = nullptr;
  PackageFile* package = nullptr;
  FilterFile* filter = nullptr;
};

// The base URL in force: `override` when it is not empty, else `setting`
// (string 61448, UpdateURL in InsSetting.ini); surrounding blanks dropped and
// a final "/" added. "" when neither is set.
std::string updateBaseUrl(const std::string& setting, const std::string& override = "");

// True for a URL that starts with "http://" or "https://" (any case) and has
// something after it.
bool isHttpUrl(std::string_view url);

// True when `text` can stand as one version in "ver.dat": not empty, no
// "|", only visible characters (no blank, no control byte) and neither "<"
// nor ">".
bool isVersionText(std::string_view text);

// The first line of a "ver.dat" content (a leading UTF-8 byte-order mark and
// the line end dropped) in `line`. False when it is not a version line: empty,
// longer than kMaxVersionLineBytes, holding a byte that no version has, or
// no version in it at all (an error page, for example).
bool versionLineOf(std::string_view content, std::string& line);

// The update command. Downloads "ver.dat" into the context's folder from the
// base URL (`baseUrl`, or the context's UpdateURL when it is ""), compares its
// versions with those of ui.localLists() as texts, and either tells the user that
// nothing is newer or opens the update dialog with the lists to fetch. False
// when the check could not be made (no or a bad base URL, the download
// failed, "ver.dat" unreadable or not a version line): the user was told and
// the log says why. Call on the thread that owns the document. It is
// checkServerVersions() followed by decideUpdate(); a window runs the first
// on a worker, so that it keeps painting while "ver.dat" downloads.
bool onUpdate(const ProgramContext& context, Downloader& downloader, UpdateUi& ui,
              const std::string& baseUrl = "");

// What the server's "ver.dat" said.
struct VersionCheck {
  bool ok = false;        // the versions are in `server`
  std::string baseUrl;    // the base URL in force
  std::string server[3];  // checklist, package, filter
  std::string failure;    // when not ok: the message for the user (cp949)
};

// The first half of the update command, on any thread: the base URL, the
// update lock, the repair of the folder, "ver.dat" downloaded (within
// kListTimeLimitSeconds) and read. Failures are logged; the user is told by
// decideUpdate().
VersionCheck checkServerVersions(const ProgramContext& context, Downloader& downloader,
                                 const std::string& baseUrl = "");

// The second half, on the thread that owns the document: tells the user why
// the check failed, or compares the versions with ui.localLists() and tells
// that nothing is newer or opens the update dialog. The return as onUpdate's.
bool decideUpdate(const ProgramContext& context, const VersionCheck& check, Downloader& downloader,
                  UpdateUi& ui);

// The lock file that one update of the program folder `folder` holds
// (platform::FileLock on folder + "update.lock"): the desktop program and the
// command line of every user take the same one, so two updates of one folder
// never run at once.
inline constexpr const char* kUpdateLockFile = "update.lock";
std::string updateLockPath(const std::string& folder);

// Repairs the program folder `folder` after an update that was killed: each
// list X whose X.dat is missing is put back from a temporary download of an
// update (X.<token>.tmp) that loads as its kind of list, else from X.bak,
// with a log line; temporary downloads that were left behind are removed,
// and so are the version files of killed runs (ver.<token>.dat). Does
// nothing while an update of the folder runs (it holds the lock). Returns
// the number of lists put back. Call at start-up and before an update.
int repairMasterLists(const std::string& folder, const std::string& masterKey);

// The worker: the checklist, package and filter stages that `job` asks for,
// in this order, reporting through `observer`. A download that fails, is
// empty, too large or does not load as its kind of list never replaces the
// list in use, and neither does one whose version is not the one "ver.dat"
// announced. The list in use is replaced in one step (its backup X.bak is a
// copy made before), so X.dat is there at every moment. While it runs the
// worker holds the update lock; a second run fails with "UPDATE LOCKED".
// The outcome holds each list that was installed, loaded, and
// whether every stage that ran succeeded; the document is not touched (its
// owner installs the outcome after the last report). Runs on the calling
// thread.
UpdateOutcome runUpdate(const UpdateJob& job, UpdateObserver& observer);
