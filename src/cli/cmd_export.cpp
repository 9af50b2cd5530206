// quorvanta-cli export FILE -o OUT [--xlsx]: the spreadsheet text or workbook of a data file.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "result/RstFile.h"

namespace cli {

namespace {
// Loads one audit, totals or result file and has it write its own rows as spreadsheet text or as a
// workbook. The kind comes from the input's name, the format from --xlsx or the output's
// extension. Arguments, the output path and the kind are all settled before loading, and the
// output folder is made only once the load has succeeded, so bad input leaves nothing behind.
const char* const kUsageText =
    "usage: quorvanta-cli export FILE -o OUT [--xlsx] [--home DIR]\n"
    "\n"
    "Writes the tab-separated spreadsheet text (cp949, CR LF) of an audit (.ipt),\n"
    "totals (.tls) or result (.rst) file, chosen by the file's extension.\n"
    "With --xlsx, or when OUT ends in .xlsx, an .xlsx workbook of the same rows\n"
    "instead (Korean text as text, counts as numbers).\n";

// Loads what the export prints: the lists of a totals or result file without
// its PCs and history.
bool loadForExport(DataFile& file, FileKind kind, const std::string& path) {
  // The static casts have no check at run time: file must be the object makeFile returned for this
  // same kind.
  if (kind == FileKind::kTls) return static_cast<TlsFile&>(file).loadLists(path);
  if (kind == FileKind::kRst) return static_cast<RstFile&>(file).loadPrograms(path);
  return file.load(path);
}

}  // namespace

int runExport(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli export: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().size() != 1)
    return usageError("export", args.positional().empty() ? "FILE is missing" : "one FILE at a time",
                      kUsageText);
  if (args.value("-o").empty()) return usageError("export", "-o OUT is missing", kUsageText);
  const ProgramContext context = setUpHome(args);
  const std::string& path = args.positional()[0];
  // Writing over the input would destroy the data being exported, so the same file under both
  // names is refused before anything is opened for output.
  if (datainput::replacesInput(args.value("-o"), {path})) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(args.value("-o"))));
    return kUsageError;
  }
  FileKind kind = kindOf(path);
  if (kind != FileKind::kIpt && kind != FileKind::kTls && kind != FileKind::kRst) {
    std::fprintf(stderr, "quorvanta-cli export: %s: not an .ipt, .tls or .rst file\n",
                 codepage::controlsShown(path).c_str());
    return kUsageError;
  }
  auto file = makeFile(kind);
  LogCapture capture;
  // The null test comes first because loadForExport takes a reference.
  if (file == nullptr || !loadForExport(*file, kind, path)) {
    showLoadFailure(capture.lines(), kind, path, context.masterKey);
    message(msg::text(msg::kDamagedFile));
    return kFailure;
  }
  const std::string& target = args.value("-o");
  // The extension is lowered before comparing, so OUT.XLSX gives a workbook too. With --xlsx the
  // name does not matter: "-o list.txt --xlsx" writes a workbook into list.txt.
  const bool workbook = args.has("--xlsx") || codepage::toLower(AppUtil::fileExtension(target)) == ".xlsx";
  makeOutputFolder(target);
  if (!file->exportTo(target, workbook)) {
    // The captured log lines come first, as the cause, followed by the file concerned and the
    // general failure text.
    for (const auto& l : capture.lines()) message(l);
    message(msg::text(msg::kCannotCreate) + codepage::nativeToCp949(target));
    message(msg::text(msg::kSaveFailed));
    return kFailure;
  }
  return kOk;
}

}  // namespace cli
