// quorvanta-cli audit: the whole audit of this PC as the audit view runs it
// after the user-information dialog: header row, scan, user row, vendor
// order, save as CheckOut/IPT/<group>_<name>.ipt.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "appcore/CQuorvanta5Doc.h"
#include "audit/AuditRun.h"
#include "audit/CSearchThread.h"
#include "audit/DiskSources.h"
#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/IptFile.h"
#include "platform/Console.h"
#include "platform/FileFinder.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli audit --group NAME --pc-kind brand|assembled [--name RESULTNAME]\n"
    "                           [--detail] [--overwrite] [--root [X:=]DIR]... [--windows-dir DIR]\n"
    "                           [--pc-name T] [--user-name T] [--cpu-name T] [--os-name T]\n"
    "                           [--manage-no T] [--threads N] [--home DIR]\n"
    "\n"
    "Audits this PC: walks the fixed drives (or each --root DIR as a drive root),\n"
    "records the checklist's products and the registered applications, and saves\n"
    "the audit as CheckOut/IPT/<group>_<name>.ipt in the program folder. An audit\n"
    "file of that name stays: the new one is saved as <group>_<name>_2.ipt (_3, ...)\n"
    "and the output says so.\n"
    "\n"
    "  --group NAME        company or group name (at most 200 bytes in cp949)\n"
    "  --pc-kind KIND      brand (a brand PC) or assembled (an assembled PC)\n"
    "  --name RESULTNAME   result name; default: computer name, \"_\", today's date\n"
    "  --detail            detailed audit for this run (read every program file)\n"
    "  --overwrite         replace an audit file of the same name\n"
    "  --root DIR          walk DIR instead of the fixed drives (repeatable): a disk\n"
    "                      of another PC mounted here. This PC's registry is not\n"
    "                      read; a Windows installation on the disk gives its own\n"
    "                      registered applications, OS, computer and user names\n"
    "  --root C:=DIR       the same, DIR being drive C: of that PC: paths are\n"
    "                      written as that PC writes them (C:\\Program Files\\...)\n"
    "  --windows-dir DIR   the folder that plays the Windows directory: it is left\n"
    "                      out of the walk, and \"Documents and Settings\" in the root\n"
    "                      that holds it too\n"
    "  --pc-name, --user-name, --cpu-name, --os-name, --manage-no TEXT\n"
    "                      the audited machine's computer name, user, processor,\n"
    "                      operating system and management number, for a disk of\n"
    "                      another PC mounted here (--root): they go into the user\n"
    "                      row, and --os-name into the operating-system row too.\n"
    "                      Without them the disk's registry's values stand, else\n"
    "                      this machine's (MANAGE_NO \"-\");\n"
    "                      the output says which were used.\n"
    "  --threads N         walk the folders and read the program files on N threads\n"
    "                      (at most 64; default 0: one per core, at most 16); the\n"
    "                      audit and its progress are the same whatever N\n"
    "\n"
    "Ctrl+C stops the scan; the audit is then not saved (exit 1).\n";

std::atomic<int> interrupted{0};

void onInterrupt() { interrupted.store(1); }

// The live progress line on a terminal (standard error), at most ten times a
// second; called on the scan's worker thread.
class TerminalProgress : public ScanProgress {
 public:
  // `expectedSteps`: the progress dialog's bar range (expectedScanSteps).
  TerminalProgress(bool live, int expectedSteps) : live_(live), expected_(expectedSteps) {}

  void folderText(const std::string& text) override {
    folder_ = text;
    show(false);
  }
  void fileText(const std::string&) override {
    ++files_;
    show(false);
  }
  void step() override { ++steps_; }
  void productFound(const std::string& table, const StringList&) override {
    if (table == "#SWLIST") ++swRows_;
  }
  void finished(ScanResult result) override {
    result_ = result;
    show(true);
    if (live_ && shown_) std::fprintf(stderr, "\n");
    done_.store(true);
  }
  bool done() const { return done_.load(); }
  // Valid once done() is true.
  ScanResult result() const { return result_; }
  long long files() const { return files_; }

 private:
  void show(bool force) {
    if (!live_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    // Counted from the scan's reports: the audit file is the worker's now.
    const int products = swRows_ - 1;  // the operating-system row is no product
    std::string folder = codepage::shownOnTerminal(folder_);
    constexpr size_t kWidth = 60;
    if (folder.size() > kWidth) folder = "..." + folder.substr(folder.size() - kWidth + 3);
    // The share of the expected steps, as the progress dialog's bar shows it:
    // a full bar stays full when the walk makes more steps than counted.
    std::string share;
    if (expected_ > 0) share = std::to_string(std::min(100LL, steps_ * 100 / expected_)) + "% ";
    std::fprintf(stderr, "\r\033[K%s%s program files, %d products  %s", share.c_str(),
                 AppUtil::withThousands(static_cast<double>(files_)).c_str(), products < 0 ? 0 : products,
                 folder.c_str());
    std::fflush(stderr);
  }

  bool live_;
  long long expected_;
  long long steps_ = 0;
  int swRows_ = 0;
  std::string folder_;
  long long files_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
  ScanResult result_ = ScanResult::Cancel;
  std::atomic<bool> done_{false};
};

// Native paths are UTF-8 on every system, so they go through u8 strings
// (a plain string would be taken in Windows' ANSI code page).
std::string absoluteFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::u8string(dir.begin(), dir.end()), ec);
  if (ec) return dir;
  const std::u8string normal = p.lexically_normal().u8string();
  std::string text(normal.begin(), normal.end());
  while (text.size() > 1 && platform::path::isSeparator(text.back()) && text[text.size() - 2] != ':')
    text.pop_back();
  return text;
}

}  // namespace

int runAudit(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli audit: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (!args.positional().empty())
    return usageError("audit", args.positional()[0] + ": unexpected argument (audit takes only options)",
                      kUsageText);

  int walkThreads = 0;
  if (args.has("--threads")) {
    const std::string& n = args.value("--threads");
    const bool digits = !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos;
    walkThreads = digits ? std::stoi(n) : -1;
    if (walkThreads < 0 || walkThreads > 64)
      return usageError("audit", "--threads takes a number from 0 to 64", kUsageText);
  }

  std::string windowsDir;
  if (args.has("--windows-dir")) {
    if (args.value("--windows-dir").empty()) return usageError("audit", "--windows-dir is empty", kUsageText);
    windowsDir = absoluteFolder(args.value("--windows-dir"));
  }
  ScanSources sources;
  if (args.has("--root")) {
    // A disk of another PC: this PC's registry is not read; the disk's own
    // is, where it holds a Windows installation.
    std::vector<AuditRoot> roots;
    for (const std::string& value : args.values("--root")) {
      AuditRoot root;
      std::string error;
      if (!parseAuditRoot(value, roots, root, error)) return usageError("audit", error, kUsageText);
      if (!platform::isDirectory(root.folder)) {
        std::fprintf(stderr, "quorvanta-cli audit: %s: not a folder\n",
                     codepage::shownOnTerminal(codepage::nativeToCp949(root.folder)).c_str());
        return kUsageError;
      }
      root.folder = absoluteFolder(root.folder);
      roots.push_back(root);
    }
    sources = scanSourcesForRoots(roots, windowsDir);
  } else {
    sources = ScanSources::system();
    if (!windowsDir.empty()) sources.windowsDir = windowsDir;
  }

  // The user-information dialog's checks, in its order. The audited
  // machine's names: an option given, else what the disk's registry tells,
  // else this machine's.
  AuditRun::UserInfo info = AuditRun::initialUserInfo();
  info.groupName = codepage::terminalToCp949(args.value("--group"));
  const std::string kind = args.value("--pc-kind");
  info.pcKind = kind == "brand" ? 0 : kind == "assembled" ? 1 : -1;
  const AuditRun::AuditedMachine typed = {codepage::terminalToCp949(args.value("--pc-name")),
                                          codepage::terminalToCp949(args.value("--user-name")),
                                          codepage::terminalToCp949(args.value("--cpu-name")),
                                          codepage::terminalToCp949(args.value("--os-name")),
                                          codepage::terminalToCp949(args.value("--manage-no"))};
  const AuditRun::AuditedMachine disk = auditedMachineOf(sources);
  const AuditRun::AuditedMachine machine = AuditRun::overAuditedMachine(typed, disk);
  const std::vector<bool> given = AuditRun::applyAuditedMachine(info, machine);
  const std::vector<bool> typedGiven = {!typed.pcName.empty(), !typed.userName.empty(),
                                        !typed.cpuName.empty(), !typed.osName.empty(),
                                        !typed.manageNo.empty()};
  if (args.has("--name")) info.resultName = codepage::terminalToCp949(args.value("--name"));
  {
    std::string refusal;
    AuditRun::Field focus = AuditRun::Field::kNone;
    if (!AuditRun::checkUserInfo(info, refusal, focus)) {
      message(refusal);
      return kUsageError;
    }
  }

  if (args.has("--detail")) sources.detailSearch = true;
  if (!typed.osName.empty()) sources.osName = info.osText;
  sources.walkThreads = walkThreads;

  const ProgramContext context = setUpHome(args);
  if (!args.has("--detail")) sources.detailSearch = context.detailSearch;
  CQuorvanta5Doc document(context);
  const ChecklistFile* checklist = document.checklist();
  if (checklist == nullptr) {
    message(msg::text(msg::kNoChecklist));
    return kFailure;
  }
  // The registry search passes over what the filter lists (none: nothing).
  const FilterFile* filter = document.filter();
  document.releaseIpt();
  IptFile* audit = document.ipt();
  AuditRun::begin(*audit);

  {
    // Which machine the user and operating-system rows describe.
    const char* const options[] = {"--pc-name", "--user-name", "--cpu-name", "--os-name", "--manage-no"};
    const std::string values[] = {info.computerName, info.userName, info.pcModel, info.osText, info.manageNo};
    const char* const names[] = {"PC", "user", "processor", "OS", "MANAGE_NO"};
    // A "-" from the disk is what its registry did not tell.
    const std::string fromDisk[] = {disk.pcName, disk.userName, disk.cpuName, disk.osName, disk.manageNo};
    std::string line = "audited machine:";
    for (size_t i = 0; i < 5; ++i)
      line += std::string(i == 0 ? " " : ", ") + names[i] + " \"" + values[i] + "\" (" +
              (typedGiven[i]        ? options[i]
               : fromDisk[i] == "-" ? "not in the disk's registry"
               : given[i]           ? "the disk's registry"
               : i == 4             ? "none"
                                    : "this machine") +
              ")";
    message(line);
    // A disk whose registry cannot be read is audited without its
    // registered applications, or with those read before the damage.
    if (!sources.registryNote.empty()) message("registered applications not read: " + sources.registryNote);
  }
  // The share of the expected steps is shown on a terminal only; counting
  // them looks at every entry of each drive root once more.
  const bool live = platform::isTerminal(stderr);
  TerminalProgress progress(live, live ? expectedScanSteps(sources) : 0);
  ScanResult result = ScanResult::Cancel;
  {
    CSearchThread worker(*audit, *checklist, filter, sources);
    worker.setProgress(&progress);
    interrupted.store(0);
    platform::InterruptHandler ctrlC(onInterrupt);
    worker.start();
    // Ctrl+C does what the stop button does: the worker ends after its
    // current entry and reports Cancel.
    while (!progress.done()) {
      if (interrupted.load() != 0) worker.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.wait();
    result = progress.result();
  }
  document.releaseFilter();
  if (result == ScanResult::Cancel) {
    document.releaseIpt();
    message(msg::text(msg::kAuditNotDone));
    return kFailure;
  }

  std::string done;
  if (!AuditRun::finish(
          *audit, info, done,
          args.has("--overwrite") ? AuditRun::Existing::kReplace : AuditRun::Existing::kKeepBoth)) {
    message(done);
    return kFailure;
  }
  message(done);
  out(codepage::nativeToCp949(audit->path()) + "\n");
  char summary[160];
  std::snprintf(summary, sizeof summary,
                "%lld program files considered, %d products, %d registered applications\n", progress.files(),
                audit->swList().rowCount() - 1, audit->keyList().rowCount());
  out(summary);
  return kOk;
}

}  // namespace cli
