// quorvanta-cli compare OLD NEW [-o FILE.xls|.xlsx] [--html DIR]: what changed
// between two audit rounds, per program and per PC.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "appcore/RoundFiles.h"
#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "core/SafeFile.h"
#include "core/XlsxFile.h"
#include "data/IptFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "report/RoundCompare.h"
#include "result/RstFile.h"

namespace cli {

namespace {

// Loads two rounds of the same kind, compares them once and sends that one comparison to standard
// output, a spreadsheet file, an HTML page or both files. Arguments and kinds are checked before
// the home folder is set up and anything is loaded, so a wrong call costs no reading. Kinds are
// told by file name alone here. Once loaded, the two file outputs are independent: a failure of
// one is reported and kept for the exit code while the other is still written.
const char* const kUsageText =
    "usage: quorvanta-cli compare OLD NEW [-o FILE.xls|FILE.xlsx] [--html DIR] [--home DIR]\n"
    "\n"
    "Compares two audit rounds: two audit files (.ipt), two totals files (.tls) or\n"
    "two result files (.rst). Programs are matched by the identity the totals\n"
    "count them by, PCs by group and PC name, else by PC name. Two tables:\n"
    "  per program: installed before and after and the change (with result files\n"
    "  the licensed counts, copies and illegal-copy rates too), and whether it is\n"
    "  신규 (new), 없어짐 (gone), 변경 (changed) or 같음 (the same);\n"
    "  per PC: the programs added (추가) and removed (삭제) with their folders, PCs\n"
    "  that appear (PC 추가) or disappear (PC 삭제), a group changed (그룹 변경).\n"
    "Without -o and --html the tables go to standard output, aligned. -o writes\n"
    "them as spreadsheet text (.xls, .txt: cp949, tab-separated) or, for .xlsx, as a\n"
    "workbook; --html DIR writes the page \"점검결과 비교.html\" into DIR.\n";

// Text for the terminal, a run of whole lines at a time.
bool toStandardOutput(void*, std::string_view cp949Lines) {
  // The converted text can differ in length from the cp949 lines, so the write is measured against
  // the converted size; a short write returns false.
  const std::string text = codepage::shownOnTerminal(std::string(cp949Lines));
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int runCompare(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli compare: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 2)
    return usageError("compare",
                      args.positional().size() < 2 ? "OLD and NEW are needed" : "two files at a time",
                      kUsageText);
  const std::string& before = args.positional()[0];
  const std::string& after = args.positional()[1];
  const FileKind kind = kindOf(before);
  if (!comparableKind(kind))
    return usageError("compare", codepage::controlsShown(before) + ": not an .ipt, .tls or .rst file",
                      kUsageText);
  if (kindOf(after) != kind)
    return usageError("compare",
                      codepage::controlsShown(after) + ": not of the kind of " +
                          codepage::controlsShown(before) +
                          " (compare two audit, two totals or two result files)",
                      kUsageText);
  // Both empty means the tables go to standard output; either one given turns that off.
  const std::string sheetPath = args.value("-o"), htmlFolder = args.value("--html");
  if (!sheetPath.empty() && datainput::replacesInput(sheetPath, {before, after})) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(sheetPath)));
    return kUsageError;
  }
  setUpHome(args);

  // Declared outside the block below because the comparison is built from both rounds and makes
  // its PC rows during the writes. They have to stay alive until the last output is done.
  LoadedRound old, now;
  {
    // The capture covers the loading only and ends with this block, so lines logged by the writers
    // later are not held back in it.
    LogCapture capture;
    const int failed = loadRounds(before, after, old, now);
    if (failed != 0) {
      // loadRounds answers 0 for success and 1 when the old file failed; other values are taken as
      // the new file, so the message names the right one.
      const std::string& path = failed == 1 ? before : after;
      showLoadFailure(capture.lines(), filekinds::kindOf(path), path, "");
      message(msg::text(msg::kDamagedFile));
      return kFailure;
    }
  }
  // The PC rows are made as each output is written, never all held.
  const RoundComparison comparison = compareRounds(old.round, now.round);
  if (sheetPath.empty() && htmlFolder.empty()) {
    TextStream stream(toStandardOutput, nullptr);
    // The flush is part of the test: fwrite may only fill the buffer, and a full disk or closed
    // pipe can show up first when it is emptied. A failed writeText skips the flush.
    if (!comparison.writeText(stream) || std::fflush(stdout) != 0) {
      message(msg::text(msg::kCannotCreate) + "standard output (" + platform::errorText(errno) + ")");
      return kFailure;
    }
    return kOk;
  }
  // Holds the worst outcome so far. If the sheet fails and the page succeeds, the page's path is
  // still printed and the command ends with kFailure.
  int exit = kOk;
  if (!sheetPath.empty()) {
    makeOutputFolder(sheetPath);
    std::string reason;
    // This writer returns 0 for success, the reverse of the bool writers, and puts its explanation
    // into reason.
    if (comparison.writeSheet(sheetPath, reason) != 0) {
      message(msg::text(msg::kCannotCreate) + codepage::nativeToCp949(sheetPath) + " (" + reason + ")");
      exit = kFailure;
    } else {
      out(codepage::nativeToCp949(sheetPath) + "\n");
    }
  }
  if (!htmlFolder.empty()) {
    std::string reason;
    const std::string path = writeComparisonPage(comparison, htmlFolder, codepage::nativeToCp949(before),
                                                 codepage::nativeToCp949(after), reason);
    // An empty path is the failure signal; otherwise it is the page that was written, printed so
    // that a script can pick it up.
    if (path.empty()) {
      message(msg::text(msg::kCannotCreate) + codepage::nativeToCp949(htmlFolder) + " (" + reason + ")");
      message(msg::text(msg::kReportFailed));
      exit = kFailure;
    } else {
      out(codepage::nativeToCp949(path) + "\n");
    }
  }
  return exit;
}

}  // namespace cli
