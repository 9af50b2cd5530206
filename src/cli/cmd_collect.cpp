// quorvanta-cli collect [-o OUT.tls] IPT...: audit files folded into a totals
// file, as the aggregation view's collect button does it.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "appcore/CQuorvanta5Doc.h"
#include "cli/Cli.h"
#include "cli/FileKinds.h"
#include "collect/Collection.h"
#include "collect/RepeatedAudits.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace cli {

namespace {

// Gathers audit paths from the command line and from list files, folds them in that order into one
// totals file and saves it. TerminalSink hears of each failure while the collection runs and
// decides whether it goes on; it shares one LogCapture with runCollect, which empties it again
// before the save. The target name is settled only after the collection has run to its end, so a
// stopped run leaves no totals file behind. Files that failed do not prevent the save, but they do
// change the exit code.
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
    "than the processors it may use, at least 2 and at most 8, none on one\n"
    "processor; 0 reads each file in its turn).\n";

// Appends to paths and keeps what is already there, so several lists add up in the order given.
// Lines end at LF, one trailing CR is dropped and empty lines are skipped: "a.ipt", CR, LF, LF,
// "b.ipt" gives two paths. Spaces are kept as part of a path. On a failed read paths is unchanged
// and err holds the reason.
bool readList(const std::string& path, std::vector<std::string>& paths, int& err) {
  std::string text;
  if (!datainput::readWhole(path, text, err)) return false;
  for (size_t pos = 0; pos < text.size();) {
    size_t lf = text.find('\n', pos);
    // A last line without LF ends at the end of the text; pos then becomes size + 1, which ends
    // the loop.
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return true;
}

// Reports failures as they happen. The capture belongs to the caller and must outlive the sink;
// both methods empty it, so that the lines shown for one file are not mixed with those of the
// files before it.
class TerminalSink : public CollectSink {
 public:
  TerminalSink(bool stopOnError, LogCapture& capture) : stopOnError_(stopOnError), capture_(capture) {}
  bool stopAfterFailure(const std::string& path) override {
    // The log lines of the failure, and for a damaged file which marker is
    // missing where, as check says it.
    showLoadFailure(capture_.lines(), FileKind::kIpt, path, {});
    capture_.clear();
    message(msg::format(msg::kCannotCollect, codepage::nativeToCp949(path)));
    // True ends the collection, which runCollect then sees as outcome.stopped.
    return stopOnError_;
  }
  void advance() override { capture_.clear(); }

 private:
  bool stopOnError_;
  LogCapture& capture_;
};

// One line for each audit that comes more than once (naming its first
// repeat and how many more there are), then the number of repeating files.
void warnOfRepeats(const std::vector<RepeatedAudit>& repeats) {
  if (repeats.empty()) return;
  std::vector<std::string> firsts;  // the earlier files, in the order their first repeat comes
  // The pointers refer to elements of the caller's vector, which is not changed while this map
  // lives. The map sorts by path, which is why firsts keeps the order of appearance separately.
  std::map<std::string, std::pair<const RepeatedAudit*, size_t>> byFirst;
  for (const RepeatedAudit& r : repeats) {
    // try_emplace leaves an existing entry alone, so the pointer stays on the first repeat while
    // the count, starting at 0, goes up for every repeat including that one.
    auto [it, fresh] = byFirst.try_emplace(r.earlierPath, &r, 0);
    if (fresh) firsts.push_back(r.earlierPath);
    ++it->second.second;
  }
  for (const std::string& first : firsts) {
    const auto& [r, count] = byFirst[first];
    std::string line = "warning: " + codepage::nativeToCp949(r->path);
    // The count leaves out the earlier file itself. With three files of one audit it is 2: the
    // line names one repeat "and 1 more" and asks whether the audit was collected "3 times?".
    if (count > 1) line += " and " + std::to_string(count - 1) + " more";
    line += (count > 1 ? " describe" : " describes");
    line += " the same PC (" + r->pcName + ") and start time (" + r->startTime + ") as " +
            codepage::nativeToCp949(first) + ": the same audit collected " +
            (count > 1 ? std::to_string(count + 1) + " times?" : std::string("twice?"));
    message(line);
  }
  message("warning: " + std::to_string(repeats.size()) +
          (repeats.size() == 1 ? " file repeats" : " files repeat") +
          " an audit collected before; the totals count each file");
}

}  // namespace

int runCollect(const std::vector<std::string>& argv) {
  Args args;
  std::string error;
  if (!args.parse(argv, kUsageText, error)) {
    std::fprintf(stderr, "quorvanta-cli collect: %s\n", error.c_str());
    return usage(kUsageText, false);
  }
  if (args.has("--help")) return usage(kUsageText, true);
  if (args.positional().empty() && !args.has("--from"))
    return usageError("collect", "IPT is missing: name audit files or give --from LIST", kUsageText);
  // -1 stands for an option not given and is passed on as it is, distinct from 0, which asks for
  // each file to be read in its turn.
  int threads = -1;
  if (args.has("--threads")) {
    threads = AppUtil::toInt(args.value("--threads"));
    if (threads < 0 || threads > 64) {
      std::fprintf(stderr, "quorvanta-cli collect: --threads takes a number from 0 to 64\n");
      return usage(kUsageText, false);
    }
  }
  const ProgramContext context = setUpHome(args);

  std::vector<std::string> paths = args.positional();
  for (const std::string& list : args.values("--from")) {
    int err = 0;
    if (!readList(list, paths, err)) {
      message(msg::text(msg::kCannotRead) + codepage::nativeToCp949(list) + " (" +
              datainput::failureText(err) + ")");
      return kFailure;
    }
  }

  CQuorvanta5Doc doc(context);
  PackageFile* package = doc.package();
  if (package == nullptr) {
    message(msg::text(msg::kNoPackage));
    return kFailure;
  }
  if (paths.empty()) {
    message(msg::text(msg::kNothingToCollect));
    return kFailure;
  }

  // Without -o a name of its own is taken just before the save (below).
  std::string target = args.value("-o");
  // Tested after the lists are read, so that a path coming from --from is protected from being
  // overwritten as well.
  if (!target.empty() && datainput::replacesInput(target, paths)) {
    message(msg::format(msg::kOutputIsInput, codepage::nativeToCp949(target)));
    return kUsageError;
  }

  doc.releaseTls();
  TlsFile* tls = doc.tls();
  LogCapture capture;
  TerminalSink sink(args.has("--stop-on-error"), capture);
  std::vector<AuditStamp> stamps;
  CollectOutcome outcome = collectAuditFiles(*tls, *package, paths, sink, threads, &stamps);
  // Leaves before a default name is claimed or anything is written.
  if (outcome.stopped) return kFailure;
  warnOfRepeats(repeatedAudits(paths, stamps));

  // Remembered now because target is filled in below and no longer tells whether the name came
  // from the user.
  const bool claimed = target.empty();
  if (claimed) {
    target = claimDefaultTotalsPath();
    if (target.empty()) {
      message(msg::text(msg::kCannotMakeFolder) + codepage::nativeToCp949(TlsFile::folder()));
      return kFailure;
    }
  }
  // Drops what the collection logged, so a failed save prints its own lines alone.
  capture.clear();
  makeOutputFolder(target);
  if (!tls->save(target)) {
    // The name held for the save is given back.
    if (claimed) platform::removeFile(target);
    for (const auto& l : capture.lines()) message(l);
    message(msg::text(msg::kCannotCreate) + codepage::nativeToCp949(target));
    message(msg::text(msg::kSaveFailed));
    return kFailure;
  }
  message(msg::format(msg::kCreated, codepage::nativeToCp949(platform::path::fileNameOf(target))));
  out(codepage::nativeToCp949(target) + "\n");
  // The totals are saved at this point even if some files were skipped; the exit code is what
  // tells a script that they are incomplete.
  return outcome.failed > 0 ? kFailure : kOk;
}

}  // namespace cli
