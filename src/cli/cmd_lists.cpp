// quorvanta-cli lists decode|encode: the scrambled master lists.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "platform/Platform.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli lists decode FILE.dat [--home DIR]\n"
    "       quorvanta-cli lists encode PLAIN -o FILE.dat [--from-utf8] [--home DIR]\n"
    "       quorvanta-cli lists publish SRC_DIR -o OUT_DIR [--from-utf8] [--home DIR]\n"
    "\n"
    "decode   writes the plain lines of a scrambled master list to standard output\n"
    "         (cp949 bytes, each line ended by CR LF)\n"
    "encode   scrambles a plain sectioned text with the master-list key; with\n"
    "         --from-utf8 the text is UTF-8 and its lines are converted to cp949\n"
    "         with CR LF first (the form of the sources in lists/)\n"
    "publish  writes the files of an update server into OUT_DIR: checklist.dat,\n"
    "         package.dat and filter.dat scrambled from the plain sources in SRC_DIR\n"
    "         (checklist.txt, package.txt, filter.txt, or the same names without\n"
    "         .txt; cp949 with LF or CR LF line ends, or UTF-8 with --from-utf8),\n"
    "         then ver.dat with their #HEADER versions joined by \"|\". Nothing is\n"
    "         written when a source is missing, damaged or has a refused row.\n"
    "The key is QUORVANTA_MASTER_KEY, else MasterKey in InsSetting.ini [Setting],\n"
    "else the key of the shipped lists.\n";


int decodeCommand(const Args& args) {
  if (args.positional().size() != 2) return usage(kUsageText, false);
  const std::string& path = args.positional()[1];
  StringList lines;
  LogCapture capture;
  if (!MasterFile::decode(path, lines)) {
    for (const auto& l : capture.lines()) message(l);
    message(codepage::ko("파일을 열 수 없습니다: ") + codepage::nativeToCp949(path));
    return kFailure;
  }
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kOk;
}

int encodeCommand(const Args& args) {
  if (args.positional().size() != 2 || !args.has("-o")) return usage(kUsageText, false);
  const std::string& source = args.positional()[1];
  std::string plain;
  if (!readWholeFile(source, plain)) {
    Logger::instance().write("LISTS ENCODE READ FAIL : " + platform::errorText(errno));
    message(codepage::ko("파일을 읽을 수 없습니다: ") + codepage::nativeToCp949(source));
    return kFailure;
  }
  if (args.has("--from-utf8")) plain = plainFromUtf8Source(plain);
  const std::string target = args.value("-o");
  int err = SafeFile::writeAll(target, MasterFile::scramble(plain, MasterFile::currentKey()));
  if (err != 0) {
    Logger::instance().write("LISTS ENCODE CREATE FAIL : " + platform::errorText(err));
    message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(target) + " (" +
            platform::errorText(err) + ")");
    return kFailure;
  }
  return kOk;
}

}  // namespace

// The plain cp949 text with CR LF line ends from a UTF-8 source with LF (or
// CR LF) line ends.
std::string plainFromUtf8Source(const std::string& utf8) {
  std::string text;
  text.reserve(utf8.size() + utf8.size() / 16);
  size_t start = 0;
  while (start < utf8.size()) {
    size_t lf = utf8.find('\n', start);
    std::string line = utf8.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += codepage::utf8ToCp949(line);
    text += "\r\n";
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return text;
}

int runListsPublish(const Args& args);

int runLists(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, {"-o"}, {"--from-utf8"}, error)) {
    std::fprintf(stderr, "quorvanta-cli lists: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty()) return usage(kUsageText, false);
  setUpHome(args);
  const std::string& verb = args.positional()[0];
  if (verb == "decode") return decodeCommand(args);
  if (verb == "encode") return encodeCommand(args);
  if (verb == "publish") return runListsPublish(args);
  return usage(kUsageText, false);
}

}  // namespace cli
