// quorvanta-cli add IPT FILE...: program files added by hand to a saved audit
// file's "#ADDLIST", as the audit view's "목록추가" does it.
#include <cstdio>
#include <filesystem>

#include "audit/AddToList.h"
#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/IptFile.h"
#include "platform/Platform.h"

namespace cli {

namespace {

// Also the option declaration: Args::parse() reads the first line, up to the empty one. An option
// added only to the paragraph below would be rejected as unknown.
const char* const kUsageText =
    "usage: quorvanta-cli add IPT FILE... [--home DIR]\n"
    "\n"
    "Adds each program FILE to the \"#ADDLIST\" of the saved audit file IPT, with\n"
    "the company, product, major version and original file name of its version\n"
    "information, its file name and its full path, and rewrites that section of\n"
    "IPT. A file that the audit file lists already (the same four fields, in any\n"
    "letter case) is reported and passed over. Exits 1 when IPT does not load, a\n"
    "file has no version information, or IPT cannot be rewritten.\n";

// Resolves "." and ".." by text alone, without following links: "/a/x/../b.exe" becomes
// "/a/b.exe". If the absolute path cannot be formed, the path is returned as given.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

int runAdd(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli add: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  // Tested before the positional words are counted, so that "add --help" works without IPT or
  // FILE.
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty()) return usageError("add", "IPT is missing", kUsageText);
  if (args.positional().size() < 2)
    return usageError("add", "FILE is missing: name the program files to add", kUsageText);
  // Comes after the argument checks, so a usage error opens no log and triggers no clean-up.
  const ProgramContext context = setUpHome(args);

  const std::string& target = args.positional()[0];
  IptFile audit;
  {
    // Must exist before load() runs, since showLoadFailure() needs the lines logged during it. The
    // inner block ends this capture before the loop starts its own.
    LogCapture capture;
    if (!audit.load(target)) {
      showLoadFailure(capture.lines(), FileKind::kIpt, target, context.masterKey);
      message(msg::text(msg::kDamagedFile));
      return kFailure;
    }
  }

  // Once set to kFailure it is not reset, so one bad file makes the command exit 1 although later
  // files are still added.
  int exitCode = kOk;
  for (size_t i = 1; i < args.positional().size(); ++i) {
    const std::string& file = args.positional()[i];
    if (!platform::pathExists(file) || platform::isDirectory(file)) {
      std::fprintf(stderr, "quorvanta-cli add: %s: no such file\n", codepage::controlsShown(file).c_str());
      exitCode = kFailure;
      continue;
    }
    // A fresh capture for each file keeps the lines of earlier files out of a failure report.
    LogCapture capture;
    const AddOutcome outcome = addProgramFile(audit, absolutePath(file));
    switch (outcome.result) {
      case AddResult::kAdded:
        out(audit.addList().rowText(outcome.row) + "\n");
        break;
      // Reported but not counted as a failure: the exit code stays as it was, so repeating the
      // same command can still exit 0.
      case AddResult::kAlreadyRegistered:
        message(codepage::nativeToCp949(file) + ": " + outcome.message);
        break;
      case AddResult::kNotOpen:
      case AddResult::kNoVersionInfo:
        message(codepage::nativeToCp949(file) + ": " + outcome.message);
        exitCode = kFailure;
        break;
      // Here the trouble lies with the audit file and not with one program file, so the loop ends
      // and the remaining files are not tried.
      case AddResult::kInsertFailed:
      case AddResult::kUpdateFailed:
        for (const auto& l : capture.lines()) message(l);
        if (!outcome.message.empty()) message(outcome.message);
        return kFailure;
    }
  }
  return exitCode;
}

}  // namespace cli
