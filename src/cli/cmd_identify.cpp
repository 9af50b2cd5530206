// quorvanta-cli identify FILE...: the identity of program files as the audit
// reads it, one line each, in the order a checklist row begins: company,
// product, major version, original file name and the file's own name.
#include <cstdio>

#include "audit/FileVersionInfo.h"
#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace cli {

namespace {
const char* const kUsageText =
    "usage: quorvanta-cli identify FILE... [--home DIR]\n"
    "\n"
    "Prints for each program file one tab-separated line: company, product, major\n"
    "version, original file name and the file's own name, as the audit reads them\n"
    "from the version resource (\"-\" for a missing field). A file without version\n"
    "information gets the line \"FILE<tab>no version information\". Exits 1 when a\n"
    "file cannot be read.\n";

}  // namespace

int runIdentify(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli identify: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty()) return usageError("identify", "FILE is missing", kUsageText);
  setUpHome(args);
  int exitCode = kOk;
  FileVersionInfo info;
  for (const std::string& path : args.positional()) {
    const std::string name = codepage::nativeToCp949(platform::path::fileNameOf(path));
    if (!platform::pathExists(path) || platform::isDirectory(path)) {
      std::fprintf(stderr, "quorvanta-cli identify: %s: no such file\n",
                   codepage::controlsShown(path).c_str());
      exitCode = kFailure;
      continue;
    }
    if (!info.load(path)) {
      out(codepage::nativeToCp949(path) + "\tno version information\n");
      continue;
    }
    out(info.companyName() + "\t" + info.productName() + "\t" + AppUtil::majorVersion(info.productVersion()) +
        "\t" + info.originalFilename() + "\t" + name + "\n");
    info.release();
  }
  return exitCode;
}

}  // namespace cli
