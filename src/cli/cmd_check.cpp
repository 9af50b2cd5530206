// quorvanta-cli check FILE: load a data file or master list and tell how it
// went: each section's row count, or the damage and the log line behind it.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "core/AppUtil.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/MasterList.h"

namespace cli {

namespace {
const char* const kUsageText =
    "usage: quorvanta-cli check FILE [--home DIR]\n"
    "\n"
    "Loads an audit (.ipt), totals (.tls) or result (.rst) file, or a master list\n"
    "(checklist, filter or package with .dat, .bak or .tmp), and prints each\n"
    "section's row count. A file that does not load prints the log lines that\n"
    "explain why and exits 1.\n";
}

int runCheck(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, {}, {}, error)) {
    std::fprintf(stderr, "quorvanta-cli check: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1) return usage(kUsageText, false);
  const ProgramContext context = setUpHome(args);
  const std::string& path = args.positional()[0];
  FileKind kind = kindOf(path);
  auto file = makeFile(kind);
  if (auto* list = dynamic_cast<MasterList*>(file.get())) list->setKey(context.masterKey);
  if (file == nullptr) {
    std::fprintf(stderr, "quorvanta-cli check: %s: not a data file or master list this program knows\n",
                 path.c_str());
    return kUsageError;
  }
  LogCapture capture;
  bool loaded = file->load(path);
  if (!loaded) {
    for (const auto& l : capture.lines()) message(l);
    message(msg::text(msg::kDamagedFile));
    return kFailure;
  }
  std::string text;
  for (DataTable* t : file->sections()) text += t->name() + "\t" + std::to_string(t->rowCount()) + "\n";
  out(text);
  // Refused rows do not stop a load, but the maintainer wants to see them.
  for (const auto& l : capture.lines()) message(l);
  return kOk;
}

}  // namespace cli
