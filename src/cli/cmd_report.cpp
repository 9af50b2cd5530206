// quorvanta-cli report RST: the report pages of a result file, as the print
// dialog writes them.
#include <cstdio>

#include "appcore/CQuorvanta5Doc.h"
#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "report/GroupCounts.h"
#include "report/ReportPages.h"
#include "report/RoundCompare.h"
#include "result/ResultPaths.h"
#include "result/RstFile.h"
#include "result/RstHistory.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli report RST [--page check|check-prices|sw|pc|groups|all] [--pc-part N]\n"
    "                                [-o DIR] [--home DIR]\n"
    "       quorvanta-cli report RST|TLS --by-group [--home DIR]\n"
    "\n"
    "Writes report pages (HTML, cp949) of the result file RST and prints their\n"
    "paths: check (the confirmation table), check-prices (the same with consumer\n"
    "prices), sw (usage per program), pc (usage per PC), groups (부서별 현황: per\n"
    "department) or all of them (the default). The pages go into DIR, by default the folder of the program\n"
    "folder's CheckOut/RST named after RST (CheckOut/RST/r1 for r1.rst), so\n"
    "that the pages of two results never replace each other; an existing page\n"
    "of the same result is replaced.\n"
    "The usage per PC of a result of more than N PCs (--pc-part, default 1000;\n"
    "0: never) is written in parts of N PCs, each a page of its own with its\n"
    "total, and the page itself becomes an index linking them; the parts' paths\n"
    "are printed before it.\n"
    "--by-group prints per group (GROUP_NAME of the PCs) and program the installs\n"
    "on standard output; for a result also the licensed counts and illegal copies\n"
    "of each group where they are known per group: all of a program's PCs in one\n"
    "group, or a result made by rollup from department results (its licences per\n"
    "department kept beside it as RST.groups). Otherwise '-' and a line saying\n"
    "that those licences are counted for the whole organisation.\n";

// --by-group: the departments table of a totals or result file.
int printByGroup(const std::string& path, const ProgramContext& context) {
  // Here the name alone decides; a file whose name does not tell its kind is refused without a
  // look at its content.
  FileKind kind = kindOf(path);
  if (kind != FileKind::kTls && kind != FileKind::kRst) {
    std::fprintf(stderr, "quorvanta-cli report: %s: not a totals (.tls) or result (.rst) file\n",
                 codepage::controlsShown(path).c_str());
    return kUsageError;
  }
  if (kind == FileKind::kRst) {
    // A result's history is read in pieces, as for the pages.
    RstFile rst;
    {
      // The capture lives only in this block, around the load whose failure it explains; reading
      // the history below reports through history.error() instead.
      LogCapture capture;
      if (!rst.loadWithoutHistory(path)) {
        showLoadFailure(capture.lines(), kind, path, context.masterKey);
        message(msg::text(msg::kDamagedFile));
        return kFailure;
      }
    }
    RstHistory history;
    ReportPages pages(rst);
    // The order of the tests matters. A history that was loaded with the result needs no second
    // reading, and readHistory() runs only after open() has succeeded. Either failure is explained
    // by history.error().
    if (rst.historyLeftOut() && (!history.open(rst) || !pages.readHistory(history))) {
      message(codepage::nativeToCp949(path) + ": " + history.error());
      return kFailure;
    }
    out(pages.groupCounts().text());
    return kOk;
  }
  // Only a totals file gets this far, since results returned above. The cast to TlsFile below
  // depends on that, so a further kind let through the first check would need a branch of its own.
  auto file = makeFile(kind);
  LogCapture capture;
  if (!file->load(path)) {
    showLoadFailure(capture.lines(), kind, path, context.masterKey);
    message(msg::text(msg::kDamagedFile));
    return kFailure;
  }
  out(groupCounts(roundOf(static_cast<TlsFile&>(*file)), nullptr).text());
  return kOk;
}

}  // namespace

// Settles the pages and the part size first, then loads the result without its history, reads that
// history in pieces, and writes the pages one by one. Wrong options are thus refused before the
// result is opened.
int runReport(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli report: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "quorvanta-cli report: %s\n",
                 args.positional().empty() ? "RST is missing" : "one RST at a time");
    return usage(kUsageText, false);
  }
  // Branches off before --page and --pc-part are looked at, so their values are not checked
  // together with --by-group.
  if (args.has("--by-group")) return printByGroup(args.positional()[0], setUpHome(args));
  const std::string page = args.value("--page", "all");
  // Each test also accepts "all", so "pc" selects one page and "all" five. The order of these
  // lines is the order in which the pages are written and their paths printed. A name that matches
  // none leaves the list empty, which is how an unknown page is noticed.
  std::vector<ReportPage> pages;
  if (page == "check" || page == "all") pages.push_back(ReportPage::kCheckTable);
  if (page == "check-prices" || page == "all") pages.push_back(ReportPage::kCheckTableWithPrices);
  if (page == "sw" || page == "all") pages.push_back(ReportPage::kSwUsage);
  if (page == "pc" || page == "all") pages.push_back(ReportPage::kPcUsage);
  if (page == "groups" || page == "all") pages.push_back(ReportPage::kGroups);
  if (pages.empty()) {
    std::fprintf(stderr, "quorvanta-cli report: unknown page %s\n", codepage::controlsShown(page).c_str());
    return usage(kUsageText, false);
  }
  int partSize = ReportPages::kPcsPerPart;
  if (args.has("--pc-part")) {
    // Kept in the wide type until the range is checked, so that a huge number is refused instead
    // of being cut to a wrong int. The upper bound fits a 32-bit int, and 0 passes because it
    // means that the page is never split.
    const long long n = AppUtil::toInt(args.value("--pc-part"));
    if (n < 0 || n > 1000000000) {
      std::fprintf(stderr, "quorvanta-cli report: --pc-part takes a number of PCs from 0 to 1000000000\n");
      return usage(kUsageText, false);
    }
    partSize = static_cast<int>(n);
  }
  const ProgramContext context = setUpHome(args);

  CQuorvanta5Doc doc(context);
  // The result is held by doc, and writer below refers to it, so doc has to outlive writer. The
  // early returns after a failed load or history give it up through releaseRst().
  RstFile* rst = doc.rst();
  {
    // The history, nearly all of a large result, is read again in pieces
    // by the pages that need it instead of being held.
    LogCapture capture;
    if (!rst->loadWithoutHistory(args.positional()[0])) {
      showLoadFailure(capture.lines(), FileKind::kRst, args.positional()[0], context.masterKey);
      message(msg::text(msg::kDamagedFile));
      doc.releaseRst();
      return kFailure;
    }
  }

  std::string folder = args.value("-o");
  // Only the default folder is created here; one given with -o goes to the writer as it is.
  if (folder.empty()) {
    folder = reportFolderFor(args.positional()[0]);
    AppUtil::createFolderPath(folder);  // a failure shows when the first page cannot be written
  }
  RstHistory history;
  ReportPages writer(*rst, folder);
  // Done once before the page loop, so an unreadable history stops the command before any page is
  // written.
  if (rst->historyLeftOut() && (!history.open(*rst) || !writer.readHistory(history))) {
    message(codepage::nativeToCp949(args.positional()[0]) + ": " + history.error());
    message(msg::text(msg::kReportFailed));
    doc.releaseRst();
    return kFailure;
  }
  // One failed page does not stop the others: the loop goes on, and the exit code stays kFailure
  // even when later pages succeed.
  int exit = kOk;
  for (ReportPage p : pages) {
    std::vector<std::string> parts;
    // Only the usage per PC can come in parts. For the other pages parts stays empty, and the
    // lines that deal with it do nothing.
    const std::string path =
        p == ReportPage::kPcUsage ? writer.makePcUsagePages(partSize, parts) : writer.makePage(p);
    // Printed before the path is tested, so that parts already written are still named when the
    // page itself fails.
    for (const std::string& part : parts) out(codepage::nativeToCp949(part) + "\n");
    // An empty path is the sign of a failed page; the writer's own reason, if it has one, is shown
    // before the general message.
    if (path.empty()) {
      if (!writer.error().empty()) message(codepage::nativeToCp949(writer.folder()) + ": " + writer.error());
      message(msg::text(msg::kReportFailed));
      exit = kFailure;
      continue;
    }
    out(codepage::nativeToCp949(path) + "\n");
    // Parts exist only when the page was split. With a part size of 1000 and three parts the
    // message is given "PC 1000대씩 3개 파일".
    if (!parts.empty()) {
      message(msg::format(msg::kPcPageInParts, "PC " + AppUtil::intToText(partSize) + codepage::ko("대씩 ") +
                                                   AppUtil::intToText(static_cast<long long>(parts.size())) +
                                                   codepage::ko("개 파일")));
    }
  }
  return exit;
}

}  // namespace cli
