#include "appcore/RoundFiles.h"

#include <system_error>
#include <thread>

#include "collect/TlsFile.h"
#include "core/Logger.h"
#include "data/IptFile.h"
#include "result/RstFile.h"

using filekinds::FileKind;

bool comparableKind(FileKind kind) {
  return kind == FileKind::kIpt || kind == FileKind::kTls || kind == FileKind::kRst;
}

bool loadRound(const std::string& path, LoadedRound& out) {
  out.kind = filekinds::kindOf(path);
  if (!comparableKind(out.kind)) return false;
  out.file = filekinds::makeFile(out.kind);
  if (!out.file->load(path)) return false;
  if (out.kind == FileKind::kIpt) out.round = roundOf(static_cast<IptFile&>(*out.file));
  if (out.kind == FileKind::kTls) out.round = roundOf(static_cast<TlsFile&>(*out.file));
  if (out.kind == FileKind::kRst) out.round = roundOf(static_cast<RstFile&>(*out.file));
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
  if (ahead.joinable()) ahead.join();
  if (!first) {
    now = LoadedRound();
    return 1;
  }
  if (!started || !aheadLoaded || held != 0) {
    now = LoadedRound();
    if (!loadRound(after, now)) return 2;
  }
  return 0;
}
