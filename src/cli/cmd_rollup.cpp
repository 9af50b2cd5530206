// quorvanta-cli rollup -o ORG.rst DEPT.rst ...: the organisation's result
// rolled up from department results.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "platform/Path.h"
#include "report/GroupCounts.h"
#include "report/ResultRollup.h"

namespace cli {

namespace {

// Checks the names given, then leaves the reading, adding up and writing to rollUpResults and
// turns its outcome into messages and an exit code. Everything that can be refused from the names
// alone is refused before the program folder is set up or an output folder made. The log is
// captured around the rollup, so its lines are shown only when the rollup fails.
const char* const kUsageText =
    "usage: quorvanta-cli rollup -o ORG.rst RST... [--home DIR]\n"
    "\n"
    "Rolls department results (.rst, each built from the department's own totals\n"
    "with its licences entered there) up into the organisation's result ORG.rst:\n"
    "installs and licensed counts add up per program, the PCs and installations\n"
    "are kept with each department's group names, the particulars are the first\n"
    "result's (with the number of PCs of all). Each department's licences are\n"
    "kept beside it in ORG.rst.groups, so that the departments page (report\n"
    "--page groups, report --by-group) shows each department's illegal copies.\n"
    "A PC found in two departments is refused with its name; a program whose\n"
    "names or price differ between departments (results made with different\n"
    "master lists) is warned about.\n";

}  // namespace

int runRollup(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli rollup: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.value("-o").empty()) return usageError("rollup", "-o ORG.rst is missing", kUsageText);
  if (args.positional().empty())
    return usageError("rollup", "RST is missing: name department results", kUsageText);
  const std::string target = args.value("-o");
  const std::vector<std::string>& departments = args.positional();
  // One wrong name stops the whole command, so no rollup is made from just some of the
  // departments.
  for (const std::string& d : departments)
    if (kindOf(d) != FileKind::kRst)
      return usageError("rollup", codepage::controlsShown(d) + ": not a result (.rst) file", kUsageText);
  std::vector<std::string> inputs = departments;
  // Each department brings two inputs, its result and the licences file beside it, and the rollup
  // has two outputs of the same kinds. With a.rst and b.rst the list holds four paths, and both
  // outputs are compared with all four.
  for (const std::string& d : departments) inputs.push_back(groupLicencesPath(d));
  if (datainput::replacesInput(target, inputs) ||
      datainput::replacesInput(groupLicencesPath(target), inputs)) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(target)));
    return kUsageError;
  }
  const ProgramContext context = setUpHome(args);

  makeOutputFolder(target);
  LogCapture capture;
  const RollupOutcome outcome = rollUpResults(departments, target);
  // Shown before the outcome is tested, so warnings gathered ahead of a failure are not lost.
  for (const std::string& w : outcome.warnings) message("warning: " + w);
  if (!outcome.ok) {
    // Three failures are told apart: a path without an error text is a department file that did
    // not load, a path with a text is explained by that text, and no path at all means the output
    // could not be created.
    if (!outcome.failedPath.empty() && outcome.error.empty()) {
      showLoadFailure(capture.lines(), FileKind::kRst, outcome.failedPath, context.masterKey);
      message(msg::text(msg::kDamagedFile));
    } else {
      for (const auto& l : capture.lines()) message(l);
      if (outcome.failedPath.empty())
        message(msg::text(msg::kCannotCreate) + outcome.error);
      else
        message(outcome.error);
    }
    return kFailure;
  }
  message(msg::format(msg::kCreated, codepage::nativeToCp949(platform::path::fileNameOf(target))));
  out(codepage::nativeToCp949(target) + "\n");
  return kOk;
}

}  // namespace cli
