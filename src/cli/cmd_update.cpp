// quorvanta-cli update [--base-url URL]: the master-list update without
// windows. Messages go to standard error (the notice that nothing is newer to
// standard output), the update's report to standard output.
#include <cstdio>

#include "appcore/CQuorvanta5Doc.h"
#include "cli/Cli.h"
#include "core/Logger.h"
#include "update/DefaultDownloader.h"
#include "update/MasterUpdate.h"

namespace cli {

namespace {

// One object stands in for both the main window and the update dialog. onUpdate decides whether
// there is anything to fetch and, if so, calls openUpdateDialog, which runs the whole job before
// returning and hands the outcome to the document. The report and status texts are stored as they
// arrive and printed when the job finishes. Log lines are held in a shared capture and shown with
// errors, and the exit code comes from what the object remembers of the run.
const char* const kUsageText =
    "usage: quorvanta-cli update [--base-url URL] [--home DIR]\n"
    "\n"
    "Downloads ver.dat from the update server and compares its versions with those\n"
    "of checklist.dat, package.dat and filter.dat in the program folder (as texts).\n"
    "Each list that is newer on the server (or missing here) is downloaded, checked,\n"
    "and replaces the local one, which is kept as checklist.bak, package.bak or\n"
    "filter.bak; the report of what is new goes to standard output.\n"
    "The server's base URL is URL, else UpdateURL in section [Setting] of\n"
    "InsSetting.ini in the program folder; it must start with http:// or https://\n"
    "(the usual form ends in file/keyfile/). There is no built-in server.\n"
    "Exits 0 when nothing was newer or every list that was fetched is installed,\n"
    "1 otherwise (the log lines that tell why go to standard error).\n";

// Keeps references to the capture and the document, so both must outlive it. The flags are not
// reset, so one object serves one command.
class TerminalUpdate : public UpdateUi, public UpdateObserver {
 public:
  TerminalUpdate(LogCapture& capture, CQuorvanta5Doc& document) : capture_(capture), document_(document) {}

  void waitCursor(bool) override {}
  void message(const std::string& text, bool error) override {
    if (error) {
      // The log lines go out ahead of the message, so the reasons stand above the error they
      // explain.
      showLog();
      cli::message(text);
    } else {
      out(text + "\n");
    }
  }
  LocalLists localLists() override {
    return LocalLists{document_.checklist(), document_.package(), document_.filter()};
  }
  void openUpdateDialog(const UpdateJob& job) override {
    // Set before the job runs, so that a job that fails still counts as run and is not mistaken
    // for "nothing newer".
    ran_ = true;
    capture_.clear();  // the local lists' load failures are known already
    UpdateOutcome outcome = runUpdate(job, *this);
    succeeded_ = outcome.allSucceeded;
    // Called whether or not every list succeeded; the outcome itself tells the document what was
    // fetched.
    document_.install(outcome);
  }

  void step() override {}
  // Each text replaces the one before, so only the last report is printed.
  void reportText(const std::string& text) override { report_ = text; }
  void statusText(const std::string& text) override { status_ = text; }
  void finished(bool allSucceeded) override {
    out(report_);
    // Standard output may be buffered while the messages go to standard error; the flush keeps the
    // report ahead of them when both reach the same terminal.
    std::fflush(stdout);
    if (!allSucceeded) showLog();
    cli::message(status_);
  }

  bool ran() const { return ran_; }
  bool succeeded() const { return succeeded_; }

 private:
  void showLog() {
    for (const auto& line : capture_.lines()) cli::message(line);
    // Cleared after printing so that a later error does not show the same lines again.
    capture_.clear();
  }

  LogCapture& capture_;
  CQuorvanta5Doc& document_;
  std::string report_;
  std::string status_;
  bool ran_ = false;
  bool succeeded_ = false;
};

}  // namespace

int runUpdateCommand(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli update: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (!args.positional().empty())
    return usageError("update",
                      args.positional()[0] + ": unexpected argument (the server is given with --base-url)",
                      kUsageText);
  // An empty address is what onUpdate receives when the option is absent, so an option given with
  // an empty value is refused here instead of passing for a missing one.
  if (args.has("--base-url") && args.value("--base-url").empty()) {
    std::fprintf(stderr, "quorvanta-cli update: --base-url needs a URL\n");
    return usage(kUsageText, false);
  }
  // A bad address from the option is named as the option's; the setting's
  // is named by the update's own message.
  if (args.has("--base-url") && !isHttpUrl(args.value("--base-url"))) {
    std::fprintf(stderr, "quorvanta-cli update: --base-url %s: not an http:// or https:// address\n",
                 args.value("--base-url").c_str());
    return usage(kUsageText, false);
  }
  const ProgramContext context = setUpHome(args);

  // Made before the document, so that log lines written while its lists load are captured too.
  LogCapture capture;
  CQuorvanta5Doc document(context);
  const std::unique_ptr<Downloader> downloader = defaultDownloader();
  TerminalUpdate terminal(capture, document);
  if (!onUpdate(context, *downloader, terminal, args.value("--base-url"))) return kFailure;
  // An update that went through without opening the dialog had nothing to install, which counts as
  // success.
  if (!terminal.ran()) return kOk;
  return terminal.succeeded() ? kOk : kFailure;
}

}  // namespace cli
