// A totals or result file read into a round's compact form without keeping
// its bytes: the sections but the history read as the loader reads them,
// the history a piece at a time through positioned reads
// (sectioned::PieceLines), each row as the two numbers the comparison needs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "collect/TlsFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/PieceLines.h"
#include "platform/Files.h"
#include "report/RoundCompare.h"
#include "report/RoundCompareParts.h"
#include "result/RstFile.h"

namespace {

constexpr size_t kPieceBytes = 8 << 20;
size_t pieceBytes = kPieceBytes;
std::function<void(const std::string&)> readHook;

// Cuts a history line (its CR gone) into its `n` cells when the loader
// would take it as a row as it stands: no CR left, no empty cell, exactly
// `n` cells. False for any other line (the loader would log it or change it).
bool plainCells(std::string_view line, size_t n, std::string_view* cells) {
  // (A table holds a row of up to 16 MiB as its bytes.)
  if (line.empty() || line.size() >= (1u << 24)) return false;
  if (std::memchr(line.data(), '\r', line.size()) != nullptr) return false;
  size_t from = 0;
  for (size_t c = 0; c + 1 < n; ++c) {
    const void* tab = std::memchr(line.data() + from, '\t', line.size() - from);
    if (tab == nullptr) return false;
    const size_t at = static_cast<size_t>(static_cast<const char*>(tab) - line.data());
    if (at == from) return false;
    cells[c] = line.substr(from, at - from);
    from = at + 1;
  }
  if (from == line.size() || std::memchr(line.data() + from, '\t', line.size() - from) != nullptr)
    return false;
  cells[n - 1] = line.substr(from);
  return true;
}

}  // namespace

void setRoundPieceBytesForTesting(size_t bytes) { pieceBytes = bytes == 0 ? kPieceBytes : bytes; }
void setRoundReadHookForTesting(std::function<void(const std::string& path)> hook) {
  readHook = std::move(hook);
}

RoundRead readRoundTable(const std::string& path, Round::Kind kind, RoundTable& out, std::string& reason) {
  if (kind == Round::kAudit) return RoundRead::kReadWhole;
  // Whatever the loader would log, it logs when the file is loaded instead.
  LogHold quiet;
  platform::RandomAccessFile file;
  int err = 0;
  if (!datainput::openDataFile(path, file, err)) return RoundRead::kReadWhole;
  const bool totals = kind == Round::kTotals;
  TlsFile tls;
  RstFile rst;
  const bool loaded = totals ? tls.loadWithoutHistory(path) : rst.loadWithoutHistory(path);
  const DataTable& history = totals ? static_cast<const DataTable&>(tls.history()) : rst.history();
  // A file read whole (damaged, or its sections out of their order) is read
  // the usual way.
  if (!loaded || quiet.held() != 0 || history.rowCount() != 0 || (!totals && !rst.historyLeftOut()) ||
      history.sectionStart() < 0 || history.sectionEnd() < history.sectionStart())
    return RoundRead::kReadWhole;
  Round lists;
  std::vector<int> of[4];
  std::vector<int> ofResult;
  if (totals)
    roundparts::totalsLists(tls, lists, of);
  else
    roundparts::resultLists(rst, lists, ofResult);
  out = RoundTable();
  roundparts::TableBuilder build(out);
  build.lists(lists);
  const size_t pcs = lists.pcs.size();
  if (readHook) readHook(path);
  // The rows lie in the lines that end before the end marker's line ends.
  const uint64_t from = static_cast<uint64_t>(history.sectionStart()),
                 to = static_cast<uint64_t>(history.sectionEnd());
  // Runs of whole lines, each read on a thread of its own.
  // (Small histories too while a test has set the piece size, so that the
  // runs' seams are tried.)
  const size_t parts = pieceBytes != kPieceBytes ? 3
                       : to - from < (32u << 20)
                           ? 1
                           : std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  std::vector<uint64_t> cuts;
  if (!sectioned::cutAtLines(file, from, to, parts, cuts) || cuts.size() < 2) {
    reason = "the file changed while it was read";
    return RoundRead::kChanged;
  }
  const size_t n = cuts.size() - 1;
  std::vector<roundparts::InstallRun> runs;
  for (size_t r = 0; r < n; ++r) runs.emplace_back(lists.programs.size());
  std::vector<char> plain(n, 1), read(n, 1);
  auto work = [&](size_t r) {
    roundparts::InstallRun& run = runs[r];
    std::string_view cells[5];
    sectioned::PieceLines lines(file, pieceBytes);
    read[r] = lines.forEach(cuts[r], cuts[r + 1], [&](std::string_view line, uint64_t after) {
      if (after >= to) return false;  // the end marker's line
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      int program = 0, pc = 0;
      if (totals) {
        if (!plainCells(line, 5, cells)) return static_cast<bool>(plain[r] = 0);
        if (roundparts::totalsInstall(of, pcs, cells, program, pc)) run.install(program, pc, cells[4]);
      } else {
        if (!plainCells(line, 4, cells)) return static_cast<bool>(plain[r] = 0);
        cells[4] = "N";
        if (roundparts::resultInstall(ofResult, pcs, cells, program, pc)) run.install(program, pc, cells[3]);
      }
      return true;
    });
  };
  {
    std::vector<std::thread> others;
    try {
      for (size_t r = 1; r < n; ++r) others.emplace_back(work, r);
    } catch (const std::system_error&) {
      // No more threads: the rest here.
      for (size_t r = others.size() + 1; r < n; ++r) work(r);
    }
    work(0);
    for (std::thread& t : others) t.join();
  }
  const bool allRead = std::all_of(read.begin(), read.end(), [](char c) { return c != 0; });
  const bool allPlain = std::all_of(plain.begin(), plain.end(), [](char c) { return c != 0; });
  platform::RandomAccessFile again;
  if (!allRead || !again.open(path) || again.size() != file.size()) {
    reason = "the file changed while it was read";
    return RoundRead::kChanged;
  }
  if (!allPlain) return RoundRead::kReadWhole;
  // Room for all first, so that the runs are copied once, each freed after.
  size_t installs = 0;
  for (const roundparts::InstallRun& run : runs) installs += run.items.size();
  if (n > 1) build.reserve(installs);
  for (roundparts::InstallRun& run : runs) build.append(run);
  build.finish();
  return RoundRead::kRead;
}
