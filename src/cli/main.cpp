// quorvanta-cli: the audit, collection, result, report and master-list jobs
// without a display.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "platform/Console.h"

namespace {

void printOverview(std::FILE* to) {
  std::fprintf(to, "usage: quorvanta-cli [--home DIR] <command> [options]\n\ncommands:\n");
  for (const cli::Command& c : cli::commands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(
      to, "\nEvery command takes --home DIR (the program folder; before or after the command) and --help.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Data files go to standard output byte for byte.
  platform::useBinaryStandardStreams();
  std::vector<std::string> args = platform::commandLineArguments(argc, argv);
  // "--home DIR" (or "--home=DIR") may stand before the command too; it goes
  // to the command as if it stood after it.
  std::vector<std::string> home;
  while (!args.empty() && (args[0] == "--home" || args[0].rfind("--home=", 0) == 0)) {
    if (args[0] == "--home") {
      if (args.size() < 2) {
        std::fprintf(stderr, "quorvanta-cli: option --home needs a value\n\n");
        printOverview(stderr);
        return cli::kUsageError;
      }
      home.insert(home.end(), {args[0], args[1]});
      args.erase(args.begin(), args.begin() + 2);
    } else {
      home.push_back(args[0]);
      args.erase(args.begin());
    }
  }
  if (args.empty()) {
    printOverview(stderr);
    return cli::kUsageError;
  }
  std::string name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printOverview(stdout);
    return cli::kOk;
  }
  // Options after the command come later and win, as a repeated option does.
  std::vector<std::string> rest = home;
  rest.insert(rest.end(), args.begin() + 1, args.end());
  for (const cli::Command& c : cli::commands()) {
    if (name != c.name) continue;
    // Every command reads or writes cp949 text: without the converter it
    // would write "?" for every Korean character, so none runs.
    if (!codepage::available()) {
      std::fprintf(stderr, "quorvanta-cli %s: %s\n", c.name, msg::kNoCodec);
      return cli::kFailure;
    }
    return c.run(rest);
  }
  std::fprintf(stderr, "quorvanta-cli: unknown command '%s'\n\n", codepage::controlsShown(name).c_str());
  printOverview(stderr);
  return cli::kUsageError;
}
