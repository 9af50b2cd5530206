// quorvanta-cli merge -o ALL.tls A.tls B.tls ...: totals files merged into the
// totals file that one collection of all their audit files would have written.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/TotalsMerge.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "platform/Path.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli merge -o ALL.tls TLS... [--home DIR]\n"
    "\n"
    "Merges totals files (.tls) into ALL.tls: the totals file that one collection\n"
    "of all their audit files would have written, the first file's audits in\n"
    "their order, then the second's, and so on. Each office collects its own\n"
    "audit files; head office merges the offices' totals files (merged files can\n"
    "be merged again). A PC found with the same user row and the same\n"
    "installations in two files is reported: the same audit collected twice?\n"
    "Nothing is written when a file cannot be read or is damaged.\n";

}  // namespace

// All checks of the command line come before the first change on disk, so a refused command leaves
// neither a folder nor a file behind.
int runMerge(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli merge: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  // Testing the value instead of has() also refuses an -o with an empty name.
  if (args.value("-o").empty()) return usageError("merge", "-o ALL.tls is missing", kUsageText);
  if (args.positional().empty()) return usageError("merge", "TLS is missing: name totals files", kUsageText);
  const std::string target = args.value("-o");
  const std::vector<std::string>& parts = args.positional();
  setUpHome(args);
  // Every part is judged before any is merged, so a wrong name at the end of a long list costs no
  // work.
  for (const std::string& part : parts) {
    if (kindOf(part) != FileKind::kTls) {
      std::fprintf(stderr, "quorvanta-cli merge: %s: not a totals (.tls) file\n",
                   codepage::controlsShown(part).c_str());
      return kUsageError;
    }
  }
  // Guards the sources: -o A.tls with the parts A.tls and B.tls would overwrite one of the files
  // being merged.
  if (datainput::replacesInput(target, parts)) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(target)));
    return kUsageError;
  }

  makeOutputFolder(target);
  // Has to be in place before the merge, as both failure branches below show what was logged
  // during it.
  LogCapture capture;
  const MergeOutcome outcome = mergeTotals(parts, target);
  // Shown whether or not the merge succeeded.
  for (const std::string& warning : outcome.warnings) message("warning: " + warning);
  if (!outcome.ok) {
    // A failedPath means that one input could not be taken, and the message names it. Without one
    // the failure lies elsewhere and the log lines are shown as they are.
    if (!outcome.failedPath.empty()) {
      showLoadFailure(capture.lines(), FileKind::kTls, outcome.failedPath, "");
      message(msg::format(msg::kCannotCollect, codepage::nativeToCp949(outcome.failedPath)));
    } else {
      for (const auto& l : capture.lines()) message(l);
    }
    if (!outcome.error.empty()) message(outcome.error);
    message(msg::text(msg::kSaveFailed));
    return kFailure;
  }
  // Repeats are only reported: the merged file stands and the exit code stays kOk. Rows count from
  // 0 but are shown from 1, so row 0 repeating row 4 reads as PC 1 and PC 5.
  for (const RepeatedPc& r : outcome.repeated)
    message("warning: " + codepage::nativeToCp949(r.path) + " PC " + std::to_string(r.row + 1) + " (" +
            r.pcName + ") has the same user row and installations as PC " + std::to_string(r.earlierRow + 1) +
            " of " + codepage::nativeToCp949(r.earlierPath) + ": the same audit collected twice?");
  message(msg::format(msg::kCreated, codepage::nativeToCp949(platform::path::fileNameOf(target))));
  out(codepage::nativeToCp949(target) + "\n");
  return kOk;
}

}  // namespace cli
