// quorvanta-cli collect [-o OUT.tls] IPT...: audit files folded into a totals
// file, as the aggregation view's collect button does it.
#include <cstdio>
#include <fstream>

#include "app/Document.h"
#include "cli/Cli.h"
#include "collect/Collection.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"

namespace cli {

namespace {

const char* const kUsageText =
    "usage: quorvanta-cli collect [-o OUT.tls] [--from LIST] [--stop-on-error] [--threads N] IPT...\n"
    "                             [--home DIR]\n"
    "\n"
    "Adds the audit files (.ipt) in the order given to a fresh totals file, orders\n"
    "its programs by vendor and saves it as OUT.tls (by default the date and time\n"
    "stamp with .tls in the program folder's CheckOut/TLS). --from LIST reads more\n"
    "audit file paths from LIST, one per line, after those on the command line.\n"
    "The package list package.dat of the program folder is required.\n"
    "A file that cannot be added is reported and skipped; with --stop-on-error the\n"
    "collection ends there and nothing is saved. Exits 1 when any file failed.\n"
    "--threads N reads the files ahead on N worker threads (default: one fewer\n"
    "than the machine has cores, at most 8; 0 reads each file in its turn).\n";

bool readList(const std::string& path, std::vector<std::string>& paths) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return !in.bad();
}

class TerminalSink : public CollectSink {
 public:
  TerminalSink(bool stopOnError, LogCapture& capture) : stopOnError_(stopOnError), capture_(capture) {}
  bool stopAfterFailure(const std::string& path) override {
    for (const auto& l : capture_.lines()) message(l);
    capture_.clear();
    std::string text = codepage::ko("%s 파일을 취합할 수 없습니다.");
    text.replace(text.find("%s"), 2, codepage::nativeToCp949(path));
    message(text);
    return stopOnError_;
  }
  void advance() override { capture_.clear(); }

 private:
  bool stopOnError_;
  LogCapture& capture_;
};

}  // namespace

int runCollect(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, {"-o", "--from", "--threads"}, {"--stop-on-error"}, error)) {
    std::fprintf(stderr, "quorvanta-cli collect: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty() && !args.has("--from")) return usage(kUsageText, false);
  int threads = -1;
  if (args.has("--threads")) {
    threads = AppUtil::toInt(args.value("--threads"));
    if (threads < 0 || threads > 64) {
      std::fprintf(stderr, "quorvanta-cli collect: --threads takes a number from 0 to 64\n");
      return usage(kUsageText, false);
    }
  }
  setUpHome(args);

  std::vector<std::string> paths = args.positional();
  for (const std::string& list : args.values("--from")) {
    if (!readList(list, paths)) {
      message(codepage::ko("파일을 읽을 수 없습니다: ") + codepage::nativeToCp949(list));
      return kFailure;
    }
  }

  CQuorvanta5Doc doc;
  PackageFile* package = doc.package();
  if (package == nullptr) {
    message(codepage::ko("패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)"));
    return kFailure;
  }
  if (paths.empty()) {
    message(codepage::ko("취합할 대상이 없습니다."));
    return kFailure;
  }

  std::string target = args.value("-o");
  if (target.empty()) {
    const std::string name = AppUtil::dateStamp(true) + ".tls";
    const std::string folder = TlsFile::folder();
    target = AppUtil::createFolder(folder) ? folder + "/" + name : AppUtil::instance().appFolder() + name;
  }

  doc.releaseTls();
  TlsFile* tls = doc.tls();
  LogCapture capture;
  TerminalSink sink(args.has("--stop-on-error"), capture);
  CollectOutcome outcome = collectAuditFiles(*tls, *package, paths, sink, threads);
  if (outcome.stopped) return kFailure;

  capture.clear();
  if (!tls->save(target)) {
    for (const auto& l : capture.lines()) message(l);
    message(codepage::ko("파일저장실패"));
    return kFailure;
  }
  const size_t slash = target.find_last_of('/');
  std::string created = codepage::ko("%s가 생성되었습니다.");
  created.replace(created.find("%s"), 2,
                  codepage::nativeToCp949(slash == std::string::npos ? target : target.substr(slash + 1)));
  message(created);
  out(codepage::nativeToCp949(target) + "\n");
  return outcome.failed > 0 ? kFailure : kOk;
}

}  // namespace cli
