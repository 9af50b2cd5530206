// quorvanta-cli: the audit, collection, result, report and master-list jobs
// without a display.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace {

void printOverview(std::FILE* to) {
  std::fprintf(to, "usage: quorvanta-cli <command> [options]\n\ncommands:\n");
  for (const cli::Command& c : cli::commands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(to, "\nEvery command takes --home DIR (the program folder) and --help.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc < 2) {
    printOverview(stderr);
    return cli::kUsageError;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printOverview(stdout);
    return cli::kOk;
  }
  std::vector<std::string> rest(argv + 2, argv + argc);
  for (const cli::Command& c : cli::commands())
    if (name == c.name) return c.run(rest);
  std::fprintf(stderr, "quorvanta-cli: unknown command '%s'\n\n", name.c_str());
  printOverview(stderr);
  return cli::kUsageError;
}
