// quorvanta-cli result TLS -o OUT.rst: a result built from a totals file, its
// counts edited through the grid's rules, saved with the audit's particulars,
// as the aggregation view's "결과작성" and the result view's save do it.
#include <cstdio>
#include <random>

#include "appcore/CQuorvanta5Doc.h"
#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "platform/Files.h"
#include "result/CompanyInfo.h"
#include "result/ResultBuilder.h"
#include "result/ResultGrid.h"
#include "result/ResultPaths.h"
#include "result/StreamedResult.h"

namespace cli {

namespace {

// Turns a totals file into a saved result in stages that all work on the one RstFile held by the
// document: build it from the selected programs, edit its counts through the grid, take the
// particulars from it, save it. The order matters, since the edits need a filled grid and the
// particulars are read after the edits. One random source serves both the grid and the save. No
// output name is claimed or written until every count and all four required names are accepted, so
// an earlier refusal leaves no result behind.
const char* const kUsageText =
    "usage: quorvanta-cli result TLS --check-dept TEXT --checker TEXT\n"
    "         --confirm-dept TEXT --confirmer TEXT [-o OUT.rst]\n"
    "         [--select default|all|N,N,...] [--memo TEXT]\n"
    "         [--installed N=COUNT]... [--licensed N=COUNT]... [--seed N] [--home DIR]\n"
    "\n"
    "Builds a result from the totals file TLS and saves it as OUT.rst, by\n"
    "default as CheckOut/RST/<name of TLS>.rst in the program folder (with _2,\n"
    "_3 ... when that name is taken); prints the path.\n"
    "  --select   which programs of the totals' program list go into the result:\n"
    "             default (all but the registered programs), all, or the\n"
    "             numbers (\"순번\") of the program list, e.g. 1,3,4\n"
    "             (quorvanta-cli list TLS shows them)\n"
    "  --installed N=COUNT, --licensed N=COUNT\n"
    "             set the install or licensed count of the row numbered N in the\n"
    "             result's program list, in the order given, by the rules of the\n"
    "             result view's grid (quorvanta-cli list OUT.rst shows the numbers);\n"
    "             a refused count names its option and prints the grid's message\n"
    "             and exits 1. Lowering an install count sets installations\n"
    "             aside at random (--seed N makes the choice repeatable).\n"
    "  --check-dept, --checker, --confirm-dept, --confirmer\n"
    "             the checking department, the checker, the confirming department\n"
    "             and the confirmer: all four are required\n"
    "  --memo     other notes (line breaks are kept)\n";

bool allDigits(std::string_view text) {
  // Without this test the loop would pass an empty text, and "=5" would count as an edit with a
  // row number.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The count edits in the order in which they stand on the command line:
// (grid column, "N=COUNT").
std::vector<std::pair<int, std::string>> countEdits(const std::vector<std::string>& argv) {
  std::vector<std::pair<int, std::string>> edits;
  // The argument list is walked again here because the edits of both options must stay in one
  // common order. Knowing which options take a value lets the walk skip those values: in "--memo
  // --installed=1=2" the second word is the memo's text and yields no edit.
  const std::vector<std::string> valueOptions = optionsOf(kUsageText).values;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--") break;
    std::string name = a, value;
    bool inlineValue = false;
    // Only the first '=' splits option from value: "--installed=3=12" gives the name "--installed"
    // and the value "3=12". Written as two words, "--installed 3=12", the name stays whole and the
    // value is the next argument.
    const size_t eq = a.find('=');
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    bool takesValue = name == "--home";
    for (const std::string& o : valueOptions) takesValue = takesValue || name == o;
    if (!takesValue) continue;
    // Stepping i over the value keeps it from being looked at as an option. When the option is the
    // last word the value stays empty, and the N=COUNT check in runResult refuses it.
    if (!inlineValue && i + 1 < argv.size()) value = argv[++i];
    if (name == "--installed") edits.emplace_back(ResultGrid::kInstall, value);
    if (name == "--licensed") edits.emplace_back(ResultGrid::kLicensed, value);
  }
  return edits;
}

// A name typed on the terminal as a cell of the particulars: cp949, one line.
std::string typedName(const std::string& text) {
  // The memo does not pass through here, which is how it keeps its line breaks.
  return AppUtil::flattenLineBreaks(codepage::terminalToCp949(text));
}

int fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "quorvanta-cli result: %s%s\n", what, detail.c_str());
  return kUsageError;
}

}  // namespace

// Returns kUsageError for a fault in what was typed, which includes a row or program number that
// is not in the list, and kFailure when loading, building, a grid rule, the particulars or the
// save refuses.
int runResult(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli result: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "quorvanta-cli result: %s\n",
                 args.positional().empty() ? "TLS is missing" : "one TLS at a time");
    return usage(kUsageText, false);
  }
  // An empty target means "choose the default path" further down, so an -o given with an empty
  // name has to be caught here.
  if (args.has("-o") && args.value("-o").empty()) return fail("-o needs a file name", "");
  const std::string seedText = args.value("--seed");
  if (args.has("--seed") && !allDigits(seedText)) return fail("--seed needs a number: ", seedText);
  const auto edits = countEdits(argv);
  // The form of every edit is checked before the totals are opened. Only N is looked at: "=5" and
  // "x=5" are refused, while "3=" passes and its empty count is left to the grid.
  for (const auto& [column, edit] : edits) {
    const size_t eq = edit.find('=');
    if (eq == std::string::npos || !allDigits(edit.substr(0, eq)))
      return fail(
          column == ResultGrid::kInstall ? "--installed needs N=COUNT: " : "--licensed needs N=COUNT: ",
          edit);
  }
  const ProgramContext context = setUpHome(args);

  CQuorvanta5Doc doc(context);
  const std::string& source = args.positional()[0];
  // Tested before the load, so that an -o naming the totals file is refused while that file is
  // still untouched.
  if (datainput::replacesInput(args.value("-o"), {source})) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(args.value("-o"))));
    return kUsageError;
  }
  // The totals' history is read a piece at a time and the result's is
  // written straight into its file: neither is held.
  StreamedResult streamed(*doc.tls());
  {
    // The block ends this capture once the totals are loaded; the save opens one of its own, so
    // its failure does not repeat lines from the load.
    LogCapture capture;
    if (!streamed.loadTotals(source)) {
      showLoadFailure(capture.lines(), FileKind::kTls, source, context.masterKey);
      message(msg::text(msg::kDamagedFile));
      return kFailure;
    }
  }

  // The default selection is the starting point, and selectPrograms changes it in place according
  // to --select. On failure badPiece holds the part of the list that matched no program.
  std::vector<ProgramListItem> items = defaultProgramList(*doc.tls());
  std::string badPiece;
  if (!selectPrograms(items, args.value("--select", "default"), badPiece))
    return fail("--select: no such number in the totals' program list: ", badPiece);

  doc.releaseRst();
  // Fetched after the release, since a pointer taken before it could refer to the released result.
  RstFile* rst = doc.rst();
  std::string text;
  if (!streamed.build(items, *rst, text)) {
    message(text);
    return kFailure;
  }

  // Stays an empty function when no seed is given; the grid and the save both receive it in that
  // state.
  ResultGrid::Random random;
  if (args.has("--seed")) {
    // The engine sits behind a shared pointer so that copies of the function draw from one
    // sequence. The save then continues where the count edits stopped; an engine held by value
    // would start again in each copy.
    auto engine = std::make_shared<std::mt19937>(static_cast<uint32_t>(std::stoul(seedText)));
    random = [engine] { return static_cast<uint32_t>((*engine)()); };
  }
  ResultGrid grid([&doc] { return doc.rst(); }, random);
  grid.setRemark(streamed.remark());
  // The rows must exist before the loop below can look them up by number.
  grid.fill();
  for (const auto& [column, edit] : edits) {
    const size_t eq = edit.find('=');
    const int number = AppUtil::toInt(edit.substr(0, eq));
    // The number shown in the program list is not the row index, so it is looked up for each edit.
    // Edits take effect one after another: with "--installed 3=10 --licensed 3=8" the licensed
    // count is judged after the install count is stored. A later refusal returns before the save,
    // so the earlier edits reach no file.
    const int row = grid.rowOfNumber(number);
    if (row < 0) return fail("no row with this number in the result's program list: ", edit.substr(0, eq));
    const std::string count = codepage::terminalToCp949(edit.substr(eq + 1));
    // The grid's editor takes digits only.
    if (!count.empty() && !allDigits(count)) return fail("a count is digits only: ", edit);
    if (!grid.validateAndStore(row, column, count, text)) {
      std::fprintf(stderr, "quorvanta-cli result: %s %s refused\n",
                   column == ResultGrid::kInstall ? "--installed" : "--licensed", edit.c_str());
      message(text);
      return kFailure;
    }
  }

  CompanyInfo info;
  // Comes before the typed values, which replace what the result supplied.
  info.fillFromResult(*rst);
  info.checkDept = typedName(args.value("--check-dept"));
  info.checkerName = typedName(args.value("--checker"));
  info.confirmDept = typedName(args.value("--confirm-dept"));
  info.confirmName = typedName(args.value("--confirmer"));
  // Without --memo the memo stays as fillFromResult left it.
  if (args.has("--memo")) info.memo = codepage::terminalToCp949(args.value("--memo"));
  CompanyInfo::Box focus = CompanyInfo::kNoBox;
  if (!info.checkRequired(text, focus)) {
    // The check reports the failing field as a dialog box to focus; here that box is translated
    // into the option that fills it.
    const char* option = focus == CompanyInfo::kCheckDeptBox     ? "--check-dept"
                         : focus == CompanyInfo::kCheckerBox     ? "--checker"
                         : focus == CompanyInfo::kConfirmDeptBox ? "--confirm-dept"
                                                                 : "--confirmer";
    std::fprintf(stderr, "quorvanta-cli result: %s is missing or blank\n", option);
    message(text);
    return kFailure;
  }

  std::string target = args.value("-o");
  // Remembers who chose the name. A default name is held by a file made for it, which a failed
  // save must remove; a path given with -o is not removed.
  const bool claimed = target.empty();
  if (claimed) target = claimDefaultResultPath(source);
  if (target.empty()) {
    message(msg::text(msg::kCannotMakeFolder) + codepage::nativeToCp949(RstFile::folder()));
    return kFailure;
  }
  makeOutputFolder(target);
  LogCapture capture;
  // The writer passed in is the streamed save, because the history is not held in the RstFile. The
  // text argument carries the message for either ending.
  if (!saveResultFile(*rst, info, target, text,
                      [&](RstFile& r, const std::string& path) { return streamed.save(r, path, random); })) {
    // The name held for the save is given back.
    if (claimed) platform::removeFile(target);
    // The log lines come first, then the path that could not be made, then the save's own message.
    for (const auto& l : capture.lines()) message(l);
    message(msg::text(msg::kCannotCreate) + codepage::nativeToCp949(target));
    message(text);
    return kFailure;
  }
  message(text);
  // Only the path goes through out(), apart from the message, so a caller can pick it up as it is.
  out(codepage::nativeToCp949(target) + "\n");
  return kOk;
}

}  // namespace cli
