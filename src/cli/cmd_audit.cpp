// quorvanta-cli audit: the whole audit of this PC as the audit view runs it
// after the user-information dialog: header row, scan, user row, vendor
// order, save as CheckOut/IPT/<group>_<name>.ipt.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/Document.h"
#include "audit/CSearchThread.h"
#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "data/IptFile.h"
#include "platform/Console.h"
#include "platform/FileFinder.h"
#include "platform/Platform.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli audit --group NAME --pc-kind brand|assembled [--name RESULTNAME]\n"
    "                           [--detail] [--root DIR]... [--windows-dir DIR] [--home DIR]\n"
    "\n"
    "Audits this PC: walks the fixed drives (or each --root DIR as a drive root),\n"
    "records the checklist's products and the registered applications, and saves\n"
    "the audit as CheckOut/IPT/<group>_<name>.ipt in the program folder.\n"
    "\n"
    "  --group NAME        company or group name (at most 200 bytes in cp949)\n"
    "  --pc-kind KIND      brand (a brand PC) or assembled (an assembled PC)\n"
    "  --name RESULTNAME   result name; default: computer name, \"_\", today's date\n"
    "  --detail            detailed audit for this run (read every program file)\n"
    "  --root DIR          walk DIR instead of the fixed drives (repeatable)\n"
    "  --windows-dir DIR   the folder that plays the Windows directory: it is left\n"
    "                      out of the walk, and \"Documents and Settings\" in the root\n"
    "                      that holds it too\n"
    "\n"
    "Ctrl+C stops the scan; the audit is then not saved (exit 1).\n";

std::atomic<int> interrupted{0};

void onInterrupt() { interrupted.store(1); }

// The live progress line on a terminal (standard error), at most ten times a
// second; called on the scan's worker thread.
class TerminalProgress : public ScanProgress {
 public:
  TerminalProgress(const IptFile& audit, bool live) : audit_(audit), live_(live) {}

  void folderText(const std::string& text) override {
    folder_ = text;
    show(false);
  }
  void fileText(const std::string&) override {
    ++files_;
    show(false);
  }
  void step() override {}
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
    const int products = const_cast<IptFile&>(audit_).swList().rowCount() - 1;
    std::string folder = codepage::cp949ToTerminal(folder_);
    constexpr size_t kWidth = 60;
    if (folder.size() > kWidth) folder = "..." + folder.substr(folder.size() - kWidth + 3);
    std::fprintf(stderr, "\r\033[K%lld program files, %d products  %s", files_, products < 0 ? 0 : products,
                 folder.c_str());
    std::fflush(stderr);
  }

  const IptFile& audit_;
  bool live_;
  std::string folder_;
  long long files_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
  ScanResult result_ = ScanResult::Cancel;
  std::atomic<bool> done_{false};
};

std::string absoluteFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(dir, ec);
  if (ec) return dir;
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool hasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

int runAudit(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, {"--group", "--pc-kind", "--name", "--root", "--windows-dir"}, {"--detail"}, error)) {
    std::fprintf(stderr, "quorvanta-cli audit: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (!args.positional().empty()) return usage(kUsageText, false);

  // The user-information dialog's checks, in its order.
  const std::string group = codepage::terminalToCp949(args.value("--group"));
  if (group.empty()) {
    message(codepage::ko("회사(그룹)명을 입력해 주세요"));
    return kUsageError;
  }
  if (group.size() > 200 || hasControlCharacter(group)) {
    std::fprintf(
        stderr,
        "quorvanta-cli audit: the group name must be at most 200 bytes, without control characters\n");
    return kUsageError;
  }
  const std::string kind = args.value("--pc-kind");
  if (kind != "brand" && kind != "assembled") {
    message(codepage::ko("PC 종류를 선택해 주세요"));
    return kUsageError;
  }
  const int pcKind = kind == "brand" ? 0 : 1;
  const std::string computer = codepage::nativeToCp949(platform::computerName());
  const std::string user = codepage::nativeToCp949(platform::userName());
  std::string resultName = computer + "_" + AppUtil::dateStamp(false);
  if (args.has("--name")) {
    resultName = codepage::terminalToCp949(args.value("--name"));
    if (resultName.empty()) {
      message(codepage::ko("파일명을 입력하세요"));
      return kUsageError;
    }
  }
  const std::string fileName = group + "_" + resultName + ".ipt";
  if (!AppUtil::isPlainFileName(fileName) || hasControlCharacter(resultName)) {
    std::fprintf(stderr, "quorvanta-cli audit: %s: not a plain file name\n",
                 codepage::cp949ToTerminal(fileName).c_str());
    return kUsageError;
  }

  ScanSources sources = ScanSources::system();
  if (args.has("--root")) {
    sources.drives.clear();
    for (const std::string& root : args.values("--root")) {
      if (!platform::isDirectory(root)) {
        std::fprintf(stderr, "quorvanta-cli audit: %s: not a folder\n", root.c_str());
        return kUsageError;
      }
      sources.drives.push_back({absoluteFolder(root), platform::DriveType::Fixed});
    }
  }
  if (args.has("--windows-dir")) {
    if (args.value("--windows-dir").empty()) return usage(kUsageText, false);
    sources.windowsDir = absoluteFolder(args.value("--windows-dir"));
  }
  if (args.has("--detail")) sources.detailSearch = 1;

  setUpHome(args);
  CQuorvanta5Doc document;
  if (document.checklist() == nullptr) {
    message(codepage::ko("체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)"));
    return kFailure;
  }
  document.releaseIpt();
  IptFile* audit = document.ipt();
  audit->headerTable().addRowText(
      AppUtil::instance().loadText(61447) + "\t" + AppUtil::dateStamp(true) + "\t-", "\t");

  TerminalProgress progress(*audit, platform::isTerminal(stderr));
  ScanResult result = ScanResult::Cancel;
  {
    CSearchThread worker(document, sources);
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
  if (result == ScanResult::Cancel) {
    document.releaseIpt();
    message(codepage::ko("점검을 완료하지 못했습니다."));
    return kFailure;
  }

  char userRow[64];
  std::snprintf(userRow, sizeof userRow, "\t%d\t-", pcKind);
  // Names the system reports go into cells: no tab or line break may shift them.
  auto cell = [](const std::string& text) { return AppUtil::flattenLineBreaks(text); };
  audit->userInfo().addRowText(group + "\t" + cell(computer) + "\t" + cell(user) + "\t" + cell(AppUtil::cpuName()) +
                                   "\t" + cell(AppUtil::osName()) + userRow,
                               "\t");
  audit->orderByVendor();
  if (!audit->save(fileName)) {
    message(codepage::ko("파일저장실패"));
    return kFailure;
  }
  message(codepage::ko("점검을 완료했습니다."));
  out(codepage::nativeToCp949(audit->path()) + "\n");
  char summary[160];
  std::snprintf(summary, sizeof summary,
                "%lld program files considered, %d products, %d registered applications\n", progress.files(),
                audit->swList().rowCount() - 1, audit->keyList().rowCount());
  out(summary);
  return kOk;
}

}  // namespace cli
