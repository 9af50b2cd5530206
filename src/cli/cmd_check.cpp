// quorvanta-cli check FILE: load a data file or master list and tell how it
// went: each section's row count, or the damage and the log line behind it.
#include <cerrno>
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/MasterList.h"
#include "platform/Platform.h"

namespace cli {

namespace {
// Works out what kind of file a path names, by its name first and by its sections when the name
// tells nothing, then has the object for that kind count its rows. The home folder is set up
// before either step, because its context carries the master key that content detection and master
// lists need. Log lines are captured around the count alone: they explain a failed load, or follow
// the counts of a good one.
const char* const kUsageText =
    "usage: quorvanta-cli check FILE [--home DIR]\n"
    "\n"
    "Loads an audit (.ipt), totals (.tls) or result (.rst) file, or a master list\n"
    "(checklist, filter or package with .dat, .bak or .tmp), and prints each\n"
    "section's row count. A file whose name tells no kind (bad.dat, a totals\n"
    "file without .tls) is taken for the kind its sections show. A file that\n"
    "does not load prints the log lines that explain why, and for a damaged\n"
    "file the marker at fault with its line, and exits 1.\n";
}

int runCheck(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli check: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1)
    return usageError("check", args.positional().empty() ? "FILE is missing" : "one FILE at a time",
                      kUsageText);
  const ProgramContext context = setUpHome(args);
  const std::string& path = args.positional()[0];
  FileKind kind = kindOf(path);
  if (kind == FileKind::kUnknown) {
    std::string data;
    // The bytes read are not used again. The read separates a file that cannot be opened, which
    // ends here with the system's reason, from one that opens but shows no known sections.
    if (!readWholeFile(path, data)) {
      message(msg::text(msg::kCannotRead) + codepage::nativeToCp949(path) + " (" +
              datainput::failureText(errno) + ")");
      return kFailure;
    }
    kind = kindOfContent(path, context.masterKey);
    // Indexed by the numeric value of FileKind, so the entries must keep the enum's order; a kind
    // added there needs its name at the same position here.
    static const char* const kKindNames[] = {"",
                                             "an audit file",
                                             "a totals file",
                                             "a result file",
                                             "a checklist",
                                             "a filter list",
                                             "a package list"};
    if (kind != FileKind::kUnknown)
      message(codepage::nativeToCp949(path) + ": read as " + kKindNames[static_cast<int>(kind)] +
              " by its sections");
  }
  auto file = makeFile(kind);
  // makeFile may give null; dynamic_cast of a null pointer yields null, so this is harmless ahead
  // of the test below. The key has to be set before countRows reads the list.
  if (auto* list = dynamic_cast<MasterList*>(file.get())) list->setKey(context.masterKey);
  if (file == nullptr) {
    std::fprintf(stderr, "quorvanta-cli check: %s: not a data file or master list this program knows\n",
                 path.c_str());
    return kUsageError;
  }
  LogCapture capture;
  // Large kinds are counted in one pass without keeping their rows.
  std::vector<int> counts;
  bool loaded = file->countRows(path, counts);
  if (!loaded) {
    showLoadFailure(capture.lines(), kind, path, context.masterKey);
    message(msg::text(msg::kDamagedFile));
    return kFailure;
  }
  std::string text;
  const std::vector<DataTable*> tables = file->sections();
  // Names and counts are paired by position, and the loop ends with the shorter of the two.
  for (size_t i = 0; i < tables.size() && i < counts.size(); ++i)
    text += tables[i]->name() + "\t" + std::to_string(counts[i]) + "\n";
  out(text);
  // Refused rows do not stop a load, but the maintainer wants to see them.
  for (const auto& l : capture.lines()) message(l);
  return kOk;
}

}  // namespace cli
