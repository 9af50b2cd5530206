/*
 * Reads files into RoundTable objects for comparison. loadRound tries a piecewise read for totals
 * and results, then falls back to loading the whole file. loadRounds calls it for both files,
 * overlapping them when a thread can be had, and keeps the thread's table only if it loaded
 * without holding back log lines.
 */
#include "appcore/RoundFiles.h"

#include <system_error>
#include <thread>

#include "collect/TlsFile.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "data/IptFile.h"
#include "result/RstFile.h"

using filekinds::FileKind;

bool comparableKind(FileKind kind) {
  return kind == FileKind::kIpt || kind == FileKind::kTls || kind == FileKind::kRst;
}

bool loadRound(const std::string& path, LoadedRound& out) {
  out.kind = filekinds::kindOf(path);
  out.round = nullptr;
  if (!comparableKind(out.kind)) return false;
  auto table = std::make_shared<RoundTable>();
  if (out.kind != FileKind::kIpt) {
    const Round::Kind kind = out.kind == FileKind::kTls ? Round::kTotals : Round::kResult;
    std::string reason;
    // kChanged ends the load here; an outcome other than kChanged or kRead falls through to the
    // whole load, whose tableOf result overwrites whatever this read left in the table.
    const RoundRead read = readRoundTable(path, kind, *table, reason);
    if (read == RoundRead::kChanged) {
      Logger::instance().write(std::string(kind == Round::kTotals ? "TLS" : "RST") +
                               " FILE READ FAIL : " + codepage::nativeToCp949(path) + " (" + reason + ")");
      return false;
    }
    if (read == RoundRead::kRead) {
      out.round = std::move(table);
      return true;
    }
  }
  // Read whole, as the loader reads it (and logs what it finds).
  std::unique_ptr<DataFile> file = filekinds::makeFile(out.kind);
  if (!file->load(path)) return false;
  if (out.kind == FileKind::kIpt) *table = tableOf(roundOf(static_cast<IptFile&>(*file)));
  if (out.kind == FileKind::kTls) *table = tableOf(roundOf(static_cast<TlsFile&>(*file)));
  if (out.kind == FileKind::kRst) *table = tableOf(roundOf(static_cast<RstFile&>(*file)));
  out.round = std::move(table);
  return true;
}

int loadRounds(const std::string& before, const std::string& after, LoadedRound& old, LoadedRound& now) {
  bool aheadLoaded = false;
  size_t held = 0;
  std::thread ahead;
  bool started = false;
  try {
    ahead = std::thread([&] {
      LogHold hold;
      aheadLoaded = loadRound(after, now);
      held = hold.held();
    });
    started = true;
  } catch (const std::system_error&) {
    // No thread: one file after the other.
  }
  const bool first = loadRound(before, old);
  // The join must precede the tests below: the thread writes now, aheadLoaded and held by
  // reference.
  if (ahead.joinable()) ahead.join();
  if (!first) {
    now = LoadedRound();
    return 1;
  }
  // A silent failure is retried too, so its reason can still reach the log.
  if (!started || !aheadLoaded || held != 0) {
    now = LoadedRound();
    if (!loadRound(after, now)) return 2;
  }
  return 0;
}
