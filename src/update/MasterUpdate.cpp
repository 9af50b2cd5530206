#include "update/MasterUpdate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/PackageFile.h"
#include "platform/FileFinder.h"
#include "platform/Platform.h"

namespace {

void log(const std::string& line) { Logger::instance().write(line); }

// A name part that no other run of any process uses: the time in
// nanoseconds and a counter of this process.
std::string runToken() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::to_string(static_cast<unsigned long long>(now)) + "-" + std::to_string(++counter);
}

// True when the file at `path` decodes and loads as the list kind `List`.
template <typename List>
bool loadsAs(const std::string& path, const std::string& key, std::string* version = nullptr) {
  StringList lines;
  List check;
  if (!MasterFile::decode(path, key, lines) || !check.loadLines(lines, path)) return false;
  if (version != nullptr) *version = check.version();
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && codepage::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// Size of a file in bytes, -1 when it cannot be had.
long long fileSize(const std::string& path) {
  uint64_t size = 0;
  return platform::fileSize(path, size) ? static_cast<long long>(size) : -1;
}

// What sets one list's stage apart from the others.
struct Stage {
  const char* name;        // file name without ".dat"
  const char* word;        // the list's word in log lines
  const char* failLine;    // UTF-8; the report's line when the stage fails
  const char* heading;     // UTF-8; followed by the version and " ===\r\n"
  const char* table;       // the rows to list as new, or nullptr
  const char* columns[3];  // their cells, joined by " "
  bool closingLine;
  bool replaceReport;  // the stage's text replaces the report instead of extending it
};

const Stage kChecklistStage = {"checklist",
                               "CHECKLIST",
                               "========= 체크리스트 갱신실패 =========\r\n",
                               "=== 체크리스트 버젼 : ",
                               "#CHECKLIST",
                               {"DISP_COMPANY", "DISP_PRODUCT", "VERSION"},
                               true,
                               true};
const Stage kPackageStage = {"package",
                             "PACKAGE",
                             "========= PACKAGE 갱신실패 =========\r\n",
                             "=== PACKAGE 버젼 : ",
                             "#PACKAGE",
                             {"COMPANY", "PRODUCT", nullptr},
                             true,
                             false};
const Stage kFilterStage = {"filter",
                            "FILTER",
                            "========= FILTER 갱신실패 =========\r\n",
                            "=== FILTER 버젼 : ",
                            nullptr,
                            {nullptr, nullptr, nullptr},
                            false,
                            false};

class StageRun {
 public:
  StageRun(const UpdateJob& job, const Stage& stage, std::string& report, UpdateObserver& observer)
      : job_(job), stage_(stage), report_(report), observer_(observer) {
    const std::string& folder = job.folder;
    dat_ = folder + stage.name + ".dat";
    // Unique per run, so that no two runs ever share a download.
    tmp_ = folder + stage.name + "." + runToken() + ".tmp";
    bak_ = folder + stage.name + ".bak";
  }

  // On success `installed` holds the new list, loaded from its installed
  // file; `lastId` is the DB_ID of the last row of the list in use (-1: every
  // row is new).
  template <typename List>
  bool run(int lastId, const std::string& announced, std::unique_ptr<List>& installed) {
    const std::string fileName = std::string(stage_.name) + ".dat";
    const std::string word = stage_.word;

    std::string error;
    if (job_.downloader->timeLimit() < 0) {
      log("UPDATE TIME LIMIT : the update took longer than " + std::to_string(job_.updateTimeLimitSeconds) +
          " seconds; " + fileName + " is not downloaded");
      return fail(word + " DOWNLOAD FAIL");
    }
    if (!job_.downloader->download(job_.baseUrl + fileName, tmp_, kMaxListBytes, error)) {
      log("DOWNLOAD FAIL : " + fileName + " : " + error);
      return fail(word + " DOWNLOAD FAIL");
    }
    if (fileSize(tmp_) <= 0) {
      platform::removeFile(tmp_);
      log("DOWNLOAD FAIL : " + fileName + " : the answer is empty");
      return fail(word + " DOWNLOAD FAIL");
    }
    // The download must load as its kind of list before it may replace the
    // list in use; the loader's own log lines tell why it does not.
    std::string version;
    if (!loadsAs<List>(tmp_, job_.masterKey, &version)) {
      platform::removeFile(tmp_);
      return fail(word + " NULL");
    }
    // A list of another version than "ver.dat" announced (an older copy
    // on a mirror, a publish that stopped half way) would be fetched again
    // on every run, or go back to an older list.
    if (!announced.empty() && version != announced) {
      platform::removeFile(tmp_);
      log(word + " VERSION MISMATCH : ver.dat announced " + announced + ", the list is " + version);
      return fail(word + " DOWNLOAD FAIL");
    }

    bool backedUp = false;
    std::string previous;
    if (!install(backedUp, previous)) return fail("");
    auto fresh = std::make_unique<List>();
    fresh->setKey(job_.masterKey);
    if (!fresh->load(dat_)) {
      log(word + " NULL");
      if (backedUp) {
        // Put back in one step: the list in use is never missing.
        int err = SafeFile::writeAll(dat_, previous);
        log(err == 0 ? word + " RESTORED FROM BACKUP" : word + " RESTORE FAIL : " + platform::errorText(err));
      }
      return fail("");
    }

    std::string text = codepage::ko(stage_.heading) + fresh->version() + " ===\r\n";
    if (stage_.table != nullptr) {
      DataTable* rows = fresh->table(stage_.table);
      for (int i = 0; rows != nullptr && i < rows->rowCount(); ++i) {
        if (AppUtil::toInt(rows->cell(i, "DB_ID")) <= lastId) continue;
        for (size_t c = 0; c < 3 && stage_.columns[c] != nullptr; ++c)
          text += (c == 0 ? "" : " ") + rows->cell(i, stage_.columns[c]);
        text += "\r\n";
      }
    }
    if (stage_.closingLine) text += "======================================\r\n";
    setReport(text);
    installed = std::move(fresh);
    return true;
  }

 private:
  // X.bak becomes a copy of X.dat (`previous` receives its bytes), then the
  // download replaces X.dat in one step: whenever the run is killed, X.dat
  // is there, the old list or the new. Without a local X.dat the earlier
  // X.bak stays. On failure the list in use is as it was and the download
  // is gone.
  bool install(bool& backedUp, std::string& previous) {
    const std::string word = stage_.word;
    backedUp = false;
    if (platform::pathExists(dat_)) {
      int err = 0;
      if (!datainput::readWhole(dat_, previous, err) || (err = SafeFile::writeAll(bak_, previous)) != 0) {
        log(word + " BACKUP FAIL : " + datainput::failureText(err));
        platform::removeFile(tmp_);
        return false;
      }
      backedUp = true;
    }
    int err = platform::replaceFile(tmp_, dat_);
    if (err != 0) {
      log(word + " INSTALL FAIL : " + platform::errorText(err));
      backedUp = false;
      platform::removeFile(tmp_);
      return false;
    }
    return true;
  }

  bool fail(const std::string& logLine) {
    if (!logLine.empty()) log(logLine);
    setReport(codepage::ko(stage_.failLine));
    return false;
  }

  void setReport(const std::string& text) {
    if (stage_.replaceReport)
      report_ = text;
    else
      report_ += text;
    observer_.reportText(report_);
  }

  const UpdateJob& job_;
  const Stage& stage_;
  std::string& report_;
  UpdateObserver& observer_;
  std::string dat_, tmp_, bak_;
};

// The list kinds by their file names, for the repair.
struct ListFile {
  const char* name;
  bool (*loads)(const std::string& path, const std::string& key);
};
const ListFile kListFiles[] = {
    {"checklist", [](const std::string& p, const std::string& k) { return loadsAs<ChecklistFile>(p, k); }},
    {"package", [](const std::string& p, const std::string& k) { return loadsAs<PackageFile>(p, k); }},
    {"filter", [](const std::string& p, const std::string& k) { return loadsAs<FilterFile>(p, k); }},
};

// True for a name part that runToken() makes: digits, "-", digits.
bool isRunToken(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != dash && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

// The temporary downloads of updates in `folder` for `list` (names
// X.<token>.tmp, and X.tmp of earlier versions), and for "ver" the version
// files of runs that were killed (ver.<token>.dat). Only names that an
// update makes: a user's "checklist.old.tmp" stays.
std::vector<std::string> leftDownloads(const std::string& folder, const std::string& list) {
  std::vector<std::string> names;
  auto finder = platform::localFileSystem().openFolder(folder);
  if (!finder) return names;
  const std::string prefix = list + ".";
  const std::string suffix = list == "ver" ? ".dat" : ".tmp";
  while (finder->next()) {
    const std::string& name = finder->name();
    if (!finder->isFile()) continue;
    if (list != "ver" && name == list + ".tmp") {
      names.push_back(name);
    } else if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
               isRunToken(std::string_view(name).substr(prefix.size(),
                                                        name.size() - prefix.size() - suffix.size()))) {
      names.push_back(name);
    }
  }
  return names;
}

// repairMasterLists with the update lock held.
int repairLocked(const std::string& folder, const std::string& key) {
  int repaired = 0;
  for (const ListFile& list : kListFiles) {
    const std::string dat = folder + list.name + ".dat";
    const std::string bak = folder + list.name + ".bak";
    std::vector<std::string> left = leftDownloads(folder, list.name);
    if (!platform::pathExists(dat)) {
      // A complete download that a killed run had checked is the newer list;
      // else the backup.
      for (const std::string& name : left) {
        if (list.loads(folder + name, key) && platform::replaceFile(folder + name, dat) == 0) {
          log(std::string(list.name) + ".dat REPAIRED FROM " + codepage::nativeToCp949(name));
          ++repaired;
          break;
        }
      }
      std::string bytes;
      int err = 0;
      if (!platform::pathExists(dat) && platform::pathExists(bak)) {
        if (datainput::readWhole(bak, bytes, err) && (err = SafeFile::writeAll(dat, bytes)) == 0) {
          log(std::string(list.name) + ".dat REPAIRED FROM " + list.name + ".bak");
          ++repaired;
        } else {
          log(std::string(list.name) + ".dat REPAIR FAIL : " + datainput::failureText(err));
        }
      }
    }
    for (const std::string& name : left)
      if (platform::pathExists(folder + name)) platform::removeFile(folder + name);
  }
  for (const std::string& name : leftDownloads(folder, "ver")) platform::removeFile(folder + name);
  return repaired;
}

std::string localVersion(MasterList* list) { return list != nullptr ? list->version() : std::string(); }

int lastDbId(MasterList* list, const char* tableName) {
  if (list == nullptr) return -1;
  DataTable* rows = list->table(tableName);
  if (rows == nullptr || rows->rowCount() == 0) return -1;
  return AppUtil::toInt(rows->cell(rows->rowCount() - 1, "DB_ID"));
}

}  // namespace

std::string updateLockPath(const std::string& folder) { return folder + kUpdateLockFile; }

int repairMasterLists(const std::string& folder, const std::string& masterKey) {
  // Most start-ups find nothing to repair: they leave the folder as it is and
  // take no lock.
  bool needed = false;
  for (const ListFile& list : kListFiles)
    if (!platform::pathExists(folder + list.name + ".dat") || !leftDownloads(folder, list.name).empty())
      needed = true;
  if (!leftDownloads(folder, "ver").empty()) needed = true;
  if (!needed) return 0;
  platform::FileLock lock(updateLockPath(folder));
  if (!lock.acquired()) return 0;
  return repairLocked(folder, masterKey);
}

bool isHttpUrl(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (startsWithNoCase(url, scheme) && url.size() > scheme.size()) return true;
  return false;
}

std::string updateBaseUrl(const std::string& setting, const std::string& override) {
  std::string url = override.empty() ? setting : override;
  const char* blanks = " \t\r\n";
  size_t first = url.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  url = url.substr(first, url.find_last_not_of(blanks) - first + 1);
  if (url.back() != '/') url += '/';
  return url;
}

bool isVersionText(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F || c == '|' || c == '<' || c == '>') return false;
  return true;
}

bool versionLineOf(std::string_view content, std::string& line) {
  line.clear();
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::string_view first = content.substr(0, content.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (first.empty() || first.size() > kMaxVersionLineBytes) return false;
  bool anyVersion = false;
  size_t start = 0;
  while (start <= first.size()) {
    size_t bar = first.find('|', start);
    std::string_view field =
        first.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (!field.empty()) {
      if (!isVersionText(field)) return false;
      anyVersion = true;
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (!anyVersion) return false;
  line.assign(first);
  return true;
}

bool onUpdate(const ProgramContext& context, Downloader& downloader, UpdateUi& ui,
              const std::string& baseUrl) {
  ui.waitCursor(true);
  const VersionCheck check = checkServerVersions(context, downloader, baseUrl);
  return decideUpdate(context, check, downloader, ui);
}

VersionCheck checkServerVersions(const ProgramContext& context, Downloader& downloader,
                                 const std::string& baseUrl) {
  VersionCheck check;
  const std::string base = updateBaseUrl(context.updateUrl, baseUrl);
  check.baseUrl = base;
  if (base.empty() || !isHttpUrl(base)) {
    log(base.empty() ? "UPDATE URL NONE" : "UPDATE URL INVALID");
    check.failure = codepage::ko(base.empty() ? "업데이트 서버 주소가 설정되어 있지 않습니다.\n"
                                                "InsSetting.ini의 [Setting]에 UpdateURL을 적어 주세요."
                                              : "업데이트 서버 주소가 올바르지 않습니다.\n"
                                                "InsSetting.ini의 UpdateURL은 http:// 또는 https://로 "
                                                "시작해야 합니다.");
    return check;
  }

  // One update of a folder at a time; its ver.dat is this run's own.
  platform::FileLock lock(updateLockPath(context.folder));
  if (!lock.acquired()) {
    log(lock.error() == 0 ? "UPDATE LOCKED" : "UPDATE LOCK FAIL : " + platform::errorText(lock.error()));
    check.failure = codepage::ko("다른 업데이트가 진행 중입니다. 끝난 뒤에 다시 시도해 주세요.");
    return check;
  }
  repairLocked(context.folder, context.masterKey);
  const std::string verPath = context.folder + "ver." + runToken() + ".dat";
  std::string error;
  downloader.setTimeLimit(kListTimeLimitSeconds);
  const bool downloaded = downloader.download(base + "ver.dat", verPath, kMaxVersionFileBytes, error);
  downloader.setTimeLimit(0);
  if (!downloaded) {
    // Logged first, so that a front end showing the log with the message
    // shows the download's reason too.
    log("DOWNLOAD FAIL : ver.dat : " + error);
    log("VER DOWNLOAD FAIL");
    check.failure = codepage::ko("인터넷 연결 상태를 확인해 주세요.");
    return check;
  }
  int openErr = 0;
  std::FILE* f = platform::openFile(verPath, "rb", openErr);
  if (f == nullptr) {
    log("VER File Open : " + platform::errorText(openErr));
    platform::removeFile(verPath);
    check.failure = codepage::ko("업데이트 실패. 종료 후 다시 시도해 주세요");
    return check;
  }
  std::string content(static_cast<size_t>(kMaxVersionLineBytes) + 8, '\0');
  content.resize(std::fread(content.data(), 1, content.size(), f));
  std::fclose(f);
  platform::removeFile(verPath);
  std::string line;
  if (!versionLineOf(content, line)) {
    log("VER DAMAGED");
    check.failure = codepage::ko("업데이트 실패. 종료 후 다시 시도해 주세요");
    return check;
  }
  StringList fields;
  AppUtil::split(line, "|", fields);
  for (size_t i = 0; i < 3; ++i) check.server[i] = i < fields.size() ? fields[i] : "";
  check.ok = true;
  return check;
}

bool decideUpdate(const ProgramContext& context, const VersionCheck& check, Downloader& downloader,
                  UpdateUi& ui) {
  if (!check.ok) {
    ui.waitCursor(false);
    ui.message(check.failure, true);
    return false;
  }
  const LocalLists lists = ui.localLists();
  std::string local[3];
  local[0] = localVersion(lists.checklist);
  local[1] = localVersion(lists.package);
  local[2] = localVersion(lists.filter);
  ui.waitCursor(false);

  int flags[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    flags[i] = local[i].empty() || check.server[i].compare(local[i]) > 0 ? 1 : 0;
    any = any || flags[i] == 1;
  }
  if (!any) {
    ui.message(codepage::ko("업데이트 할 파일이 없습니다."), false);
    return true;
  }
  UpdateJob job;
  job.downloader = &downloader;
  job.baseUrl = check.baseUrl;
  job.folder = context.folder;
  job.masterKey = context.masterKey;
  job.lastChecklistId = lastDbId(lists.checklist, "#CHECKLIST");
  job.lastPackageId = lastDbId(lists.package, "#PACKAGE");
  job.updateChecklist = flags[0];
  job.updatePackage = flags[1];
  job.updateFilter = flags[2];
  job.checklistVersion = check.server[0];
  job.packageVersion = check.server[1];
  job.filterVersion = check.server[2];
  // The worker takes the lock itself (it may run on another thread).
  ui.openUpdateDialog(job);
  return true;
}

UpdateOutcome runUpdate(const UpdateJob& job, UpdateObserver& observer) {
  UpdateOutcome outcome;
  std::string report;
  bool ok = true;
  observer.step();
  platform::FileLock lock(updateLockPath(job.folder));
  if (!lock.acquired()) {
    log(lock.error() == 0 ? "UPDATE LOCKED" : "UPDATE LOCK FAIL : " + platform::errorText(lock.error()));
    report = codepage::ko("========= 다른 업데이트가 진행 중입니다 =========\r\n");
    observer.reportText(report);
    for (int i = 1; i < kUpdateSteps; ++i) observer.step();
    observer.statusText(codepage::ko("업데이트를 하지 못했습니다."));
    observer.finished(false);
    return outcome;
  }
  repairLocked(job.folder, job.masterKey);
  // Each download gets the list's limit, or what is left of the run's when
  // that is less: a slow server ends the run within its limit.
  const auto started = std::chrono::steady_clock::now();
  auto limitDownloads = [&] {
    const long spent = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
    const long left = job.updateTimeLimitSeconds - spent;
    job.downloader->setTimeLimit(left <= 0 ? -1 : std::min(job.listTimeLimitSeconds, left));
  };
  limitDownloads();
  if (job.updateChecklist == 1)
    ok = StageRun(job, kChecklistStage, report, observer)
             .run(job.lastChecklistId, job.checklistVersion, outcome.checklist) &&
         ok;
  observer.step();
  limitDownloads();
  if (job.updatePackage == 1)
    ok = StageRun(job, kPackageStage, report, observer)
             .run(job.lastPackageId, job.packageVersion, outcome.package) &&
         ok;
  observer.step();
  limitDownloads();
  if (job.updateFilter == 1)
    ok = StageRun(job, kFilterStage, report, observer).run(-1, job.filterVersion, outcome.filter) && ok;
  job.downloader->setTimeLimit(0);
  observer.step();
  outcome.allSucceeded = ok;
  observer.statusText(codepage::ko("업데이트를 완료했습니다...."));
  observer.finished(ok);
  return outcome;
}
