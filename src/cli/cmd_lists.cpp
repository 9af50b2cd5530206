// quorvanta-cli lists decode|encode: the scrambled master lists.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "data/ListSource.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace cli {

// Prints the problems and warnings of a list source, each with its file and line.
void printFindings(const std::string& source, const listsource::PreparedList& list);
// Keeps a master list that `target` names (checklist.dat, filter.dat,
// package.dat) as X.bak before it is replaced; `bak` is then its path ("" when
// nothing was there to keep). False (with the reason shown) when the copy fails.
bool keepReplacedList(const std::string& target, std::string& bak);

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli lists decode FILE.dat [--home DIR]\n"
    "       quorvanta-cli lists encode PLAIN -o FILE.dat [--from-utf8] [--kind KIND] [--home DIR]\n"
    "       quorvanta-cli lists publish SRC_DIR -o OUT_DIR [--from-utf8] [--home DIR]\n"
    "\n"
    "decode   writes the plain lines of a scrambled master list to standard output\n"
    "         (cp949 bytes, each line ended by CR LF)\n"
    "encode   scrambles a plain master list with the master-list key. The text\n"
    "         is cp949 with LF or CR LF line ends, or UTF-8 with --from-utf8 (the\n"
    "         form of the sources in lists/); it must load as its kind of list\n"
    "         (KIND checklist, filter or package; without --kind the name of\n"
    "         FILE.dat, else the sections tell). Nothing is written when it does\n"
    "         not; each problem names its line. A list that FILE.dat replaces\n"
    "         (checklist.dat, filter.dat, package.dat) is kept as X.bak.\n"
    "publish  writes the files of an update server into OUT_DIR: checklist.dat,\n"
    "         package.dat and filter.dat scrambled from the plain sources in SRC_DIR\n"
    "         (checklist.txt, package.txt, filter.txt, or the same names without\n"
    "         .txt; cp949 with LF or CR LF line ends, or UTF-8 with --from-utf8),\n"
    "         then ver.dat with their #HEADER versions joined by \"|\". Nothing is\n"
    "         written when a source is missing, damaged or has a refused row.\n"
    "The key is QUORVANTA_MASTER_KEY, else MasterKey in InsSetting.ini [Setting],\n"
    "else the key of the shipped lists.\n";

// The verb itself is positional 0, so one file makes two positionals; the same count holds for
// encode and publish.
int decodeCommand(const Args& args, const ProgramContext& context) {
  if (args.positional().size() != 2)
    return usageError("lists decode",
                      args.positional().size() < 2 ? "FILE.dat is missing" : "one FILE.dat at a time",
                      kUsageText);
  const std::string& path = args.positional()[1];
  StringList lines;
  // Capturing starts before the decoding, so that the logged reasons can be shown ahead of the
  // general message.
  LogCapture capture;
  if (!MasterFile::decode(path, context.masterKey, lines)) {
    for (const auto& l : capture.lines()) message(l);
    message(codepage::ko("파일을 열 수 없습니다: ") + codepage::nativeToCp949(path));
    return kFailure;
  }
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  // Written by length, so a zero byte inside a line does not cut the output short.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kOk;
}

// Reads the source, settles the kind of list, checks the text as that kind, keeps the old list and
// only then writes. Each step returns on failure, so up to the final write the target is still as
// it was.
int encodeCommand(const Args& args, const ProgramContext& context) {
  if (args.positional().size() != 2 || !args.has("-o")) {
    std::fprintf(stderr, "quorvanta-cli lists encode: %s\n",
                 args.positional().size() < 2   ? "PLAIN is missing"
                 : args.positional().size() > 2 ? "only one PLAIN source is encoded at a time"
                                                : "-o FILE.dat is missing");
    return usage(kUsageText, false);
  }
  const std::string& source = args.positional()[1];
  const std::string target = args.value("-o");
  std::string bytes;
  if (!readWholeFile(source, bytes)) {
    // errno belongs to the failed read and has to be used before further calls can change it.
    Logger::instance().write("LISTS ENCODE READ FAIL : " + platform::errorText(errno));
    message(codepage::ko("파일을 읽을 수 없습니다: ") + codepage::nativeToCp949(source));
    return kFailure;
  }
  // Three ways to settle the kind, strongest first: --kind, the target's name, the sections in the
  // text. A --kind that names no list is refused even when the target's name would have told, so a
  // typing error never falls back silently.
  listsource::ListKind kind = listsource::kindFromName(target);
  if (args.has("--kind")) {
    kind = listsource::kindFromName(args.value("--kind"));
    if (kind == listsource::ListKind::kUnknown) {
      std::fprintf(stderr, "quorvanta-cli lists encode: --kind %s: not checklist, filter or package\n",
                   args.value("--kind").c_str());
      return usage(kUsageText, false);
    }
  }
  // This looks at the raw bytes, before prepare() deals with --from-utf8. That works because the
  // section names are ASCII and have the same bytes in cp949 and UTF-8.
  if (kind == listsource::ListKind::kUnknown) kind = listsource::kindFromText(bytes);
  if (kind == listsource::ListKind::kUnknown) {
    message(codepage::nativeToCp949(source) +
            ": no #CHECKLIST, #SWLIST or #PACKAGE section tells which list this is; give --kind");
    return kFailure;
  }
  listsource::PreparedList list = listsource::prepare(bytes, args.has("--from-utf8"), kind);
  // Printed before the ok() test, so that the warnings of an accepted list are shown too.
  printFindings(source, list);
  if (!list.ok()) {
    message(codepage::nativeToCp949(target) + ": not written");
    return kFailure;
  }
  std::string bak;
  // The copy comes before the write: if the old list cannot be kept, it is not replaced either.
  if (!keepReplacedList(target, bak)) return kFailure;
  int err = SafeFile::writeAll(target, MasterFile::scramble(list.plain, context.masterKey),
                               datainput::maxFileBytes());
  if (err != 0) {
    Logger::instance().write("LISTS ENCODE CREATE FAIL : " + datainput::failureText(err));
    message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(target) + " (" +
            datainput::failureText(err) + ")");
    return kFailure;
  }
  if (!bak.empty()) message("the replaced list is kept as " + codepage::nativeToCp949(bak));
  return kOk;
}

}  // namespace

void printFindings(const std::string& source, const listsource::PreparedList& list) {
  const std::string shown = codepage::nativeToCp949(source);
  for (const auto& f : list.errors)
    message(shown + (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) + ": " + f.text);
  for (const auto& f : list.warnings)
    message(shown + (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) + ": warning: " + f.text);
}

// True means that the caller may write, not that a copy was made: a target that is no known list,
// has another extension or does not exist yet returns true with bak empty.
bool keepReplacedList(const std::string& target, std::string& bak) {
  bak.clear();
  const std::string name = platform::path::fileNameOf(target);
  // The extension is compared in lower case, so CHECKLIST.DAT is kept as well. This test also
  // guarantees the four-character ending that is cut off below.
  if (listsource::kindFromName(name) == listsource::ListKind::kUnknown ||
      codepage::toLower(AppUtil::fileExtension(name)) != ".dat" || !platform::pathExists(target))
    return true;
  std::string old;
  if (!readWholeFile(target, old)) {
    Logger::instance().write("LISTS ENCODE READ FAIL : " + platform::errorText(errno));
    message(codepage::ko("파일을 읽을 수 없습니다: ") + codepage::nativeToCp949(target));
    return false;
  }
  // "lists/checklist.dat" has 19 characters; the first 15 and ".bak" give "lists/checklist.bak". A
  // backup from an earlier run is replaced, so just the latest list is kept.
  const std::string candidate = target.substr(0, target.size() - 4) + ".bak";
  int err = SafeFile::writeAll(candidate, old);
  if (err != 0) {
    Logger::instance().write("LISTS ENCODE CREATE FAIL : " + datainput::failureText(err));
    message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(candidate) + " (" +
            datainput::failureText(err) + ")");
    return false;
  }
  // Set only once the copy is written, because encodeCommand announces any path it finds here.
  bak = candidate;
  return true;
}

// Defined in cmd_lists_publish.cpp. Its parameters must be changed in both places, or the call
// below no longer links.
int runListsPublish(const Args& args, const ProgramContext& context);

int runLists(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli lists: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty())
    return usageError("lists", "decode, encode or publish is missing", kUsageText);
  // Set up once for all three verbs, which take the master key from this context.
  const ProgramContext context = setUpHome(args);
  const std::string& verb = args.positional()[0];
  if (verb == "decode") return decodeCommand(args, context);
  if (verb == "encode") return encodeCommand(args, context);
  if (verb == "publish") return runListsPublish(args, context);
  return usageError("lists", verb + ": not decode, encode or publish", kUsageText);
}

}  // namespace cli
