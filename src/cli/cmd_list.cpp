// quorvanta-cli list FILE.tls|FILE.rst: the numbered program list of a totals
// file as the aggregation view shows it, or of a result file as the result
// view's grid shows it. The numbers are those that result's --select and
// --installed/--licensed take.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/ProgramList.h"
#include "collect/TlsFile.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "result/ResultBuilder.h"
#include "result/ResultGrid.h"
#include "result/RstFile.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli list FILE.tls|FILE.rst [--home DIR]\n"
    "\n"
    "Prints the program list of a totals or result file on standard output, one\n"
    "tab-separated line per program under a line of column titles.\n"
    "  FILE.tls  the aggregation view's list: 선택 ([x] when result --select\n"
    "            default takes it), 순번, 저작권사, 프로그램명, 버전, 원본파일명,\n"
    "            설치갯수, 구분 (0 package, 1 checklist program, 2 registered\n"
    "            program, 3 added by hand), 비고. result --select N,N,... takes\n"
    "            these numbers.\n"
    "  FILE.rst  the result view's list: 순번, 저작권사, 프로그램명, 버젼,\n"
    "            원본파일명, 설치수량, 정품수량, 복제수량, 불법복제율(%), 구분, 비고.\n"
    "            --installed N=COUNT and --licensed N=COUNT take these numbers.\n";

// Titles in the order in which grid.text(r, c) numbers its columns, as runList matches titles and
// cells by position alone. The bound lets no extra title compile, but a larger
// ResultGrid::kColumns would leave null pointers at the end for the title loop to pass on.
const char* const kResultTitles[ResultGrid::kColumns] = {
    "순번",     "저작권사", "프로그램명",    "버젼", "원본파일명", "설치수량",
    "정품수량", "복제수량", "불법복제율(%)", "구분", "비고"};

// Puts tabs between cells and none after the last, so an empty cell still holds its column: "1",
// "" and "A" give 1, two tabs, A and a line feed.
std::string line(const StringList& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += '\t';
    text += cells[i];
  }
  return text + "\n";
}

// Takes the base class so that totals and result files fail in the same way. The capture must
// exist before file.load() runs, since showLoadFailure is given the lines logged meanwhile.
bool load(DataFile& file, FileKind kind, const std::string& path, const ProgramContext& context) {
  LogCapture capture;
  if (file.load(path)) return true;
  showLoadFailure(capture.lines(), kind, path, context.masterKey);
  message(msg::text(msg::kDamagedFile));
  return false;
}

}  // namespace

int runList(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli list: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "quorvanta-cli list: %s\n",
                 args.positional().empty() ? "FILE is missing" : "one FILE at a time");
    return usage(kUsageText, false);
  }
  const ProgramContext context = setUpHome(args);
  const std::string& path = args.positional()[0];
  FileKind kind = kindOf(path);
  // The content is consulted only when the name tells nothing, and that look needs the key from
  // setUpHome. A name that tells some other kind is refused below, whatever the file holds.
  if (kind == FileKind::kUnknown) kind = kindOfContent(path, context.masterKey);
  if (kind != FileKind::kTls && kind != FileKind::kRst) {
    std::fprintf(stderr, "quorvanta-cli list: %s: not a totals (.tls) or result (.rst) file\n",
                 codepage::controlsShown(path).c_str());
    return kUsageError;
  }

  std::string text;
  if (kind == FileKind::kTls) {
    TlsFile tls;
    if (!load(tls, kind, path, context)) return kFailure;
    StringList titles = {codepage::ko("선택")};
    for (const char* t : programlist::kTitles) titles.push_back(codepage::ko(t));
    text = line(titles);
    // items gives the check marks and rows the cell texts. They are paired by index, so both must
    // list the programs in the same order; a row past the end of items is shown unchecked.
    const std::vector<ProgramListItem> items = defaultProgramList(tls);
    const std::vector<StringList> rows = programlist::rowsOf(tls);
    for (size_t i = 0; i < rows.size(); ++i) {
      StringList cells = {i < items.size() && items[i].checked ? "[x]" : "[ ]"};
      cells.insert(cells.end(), rows[i].begin(), rows[i].end());
      text += line(cells);
    }
  } else {
    RstFile rst;
    if (!load(rst, kind, path, context)) return kFailure;
    // The grid reaches its file through this callback, which holds rst by reference, so rst has to
    // outlive the grid.
    ResultGrid grid([&rst] { return &rst; });
    grid.fill();
    StringList titles;
    for (const char* t : kResultTitles) titles.push_back(codepage::ko(t));
    text = line(titles);
    for (int r = 0; r < grid.rowCount(); ++r) {
      StringList cells;
      for (int c = 0; c < ResultGrid::kColumns; ++c) cells.push_back(grid.text(r, c));
      text += line(cells);
    }
  }
  // Written in one go at the end, so a file that fails to load leaves no lone title line on the
  // output.
  out(text);
  return kOk;
}

}  // namespace cli
