// A part's bytes read for the merge with positioned reads: its head (the
// sections before the history) once, its history in pieces of whole lines on
// several threads, each piece looked at on a worker and handed on in file
// order. The first reading of the history only finds the order in which its
// programs first appear and checks that nothing but the end marker follows
// the history's start marker; a part where anything does is read whole, as
// the loader reads it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "collect/TlsFile.h"
#include "collect/TotalsMerger.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Files.h"

namespace totalsmerge {
namespace {

constexpr size_t kPieceBytes = size_t{4} << 20;
std::atomic<size_t> pieceBytesSet{0};

// Where a line's own bytes begin: after the CR bytes before its first other
// byte (a marker may follow CR bytes).
bool ledByHash(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == '\r') ++i;
  return i < line.size() && line[i] == '#';
}

// Reads piece `k` of [from, to) into `slot`: the lines that begin in
// [from + k * step, from + (k + 1) * step), whole.
PiecesEnd readPiece(const platform::RandomAccessFile& file, uint64_t from, uint64_t to, size_t step, size_t k,
                    PieceSlot& slot, int& err) {
  const uint64_t start = from + static_cast<uint64_t>(k) * step;
  const uint64_t end = std::min<uint64_t>(to, start + step);
  // One byte before the piece tells whether a line begins at its start.
  const uint64_t first = k == 0 ? from : start - 1;
  std::string& in = slot.input;
  in.resize(static_cast<size_t>(end - first));
  auto read = [&](uint64_t place, char* out, size_t n) {
    const size_t got = file.readUpTo(place, out, n, err);
    if (got == n) return PiecesEnd::kDone;
    return err != 0 ? PiecesEnd::kFailed : PiecesEnd::kChanged;
  };
  PiecesEnd r = read(first, in.data(), in.size());
  if (r != PiecesEnd::kDone) return r;
  size_t begin = 0;
  if (k > 0) {
    const size_t lf = in.find('\n');
    begin = lf == std::string::npos ? in.size() : lf + 1;
  }
  slot.at = first + begin;
  if (slot.at >= end) {  // no line begins here: an earlier piece holds them
    slot.begin = slot.end = 0;
    return PiecesEnd::kDone;
  }
  // The last line goes on to its LF.
  uint64_t have = end;
  while (have < to && in.back() != '\n') {
    const size_t more = static_cast<size_t>(std::min<uint64_t>(to - have, 64 << 10));
    const size_t old = in.size();
    in.resize(old + more);
    r = read(have, in.data() + old, more);
    if (r != PiecesEnd::kDone) return r;
    have += more;
    const size_t lf = in.find('\n', old);
    if (lf != std::string::npos) in.resize(lf + 1);
  }
  slot.begin = begin;
  slot.end = in.size();
  return PiecesEnd::kDone;
}

}  // namespace

size_t pieceBytes() {
  const size_t set = pieceBytesSet.load();
  return set == 0 ? kPieceBytes : set;
}

size_t workerCount() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8); }

PiecesEnd runPieces(const std::string& path, uint64_t size, uint64_t from, uint64_t to,
                    std::vector<PieceSlot>& slot,
                    const std::function<void(size_t, uint64_t, std::string_view)>& work,
                    const std::function<bool(size_t, uint64_t, std::string_view)>& done, int& err) {
  err = 0;
  if (to <= from) return PiecesEnd::kDone;
  const size_t step = pieceBytes();
  const size_t pieces = static_cast<size_t>((to - from + step - 1) / step);
  const size_t threads = std::min(workerCount(), pieces);
  const size_t slots = slot.size();
  for (PieceSlot& s : slot) s.ready = false;
  std::mutex lock;
  std::condition_variable changed;
  size_t next = 0, finished = 0;
  bool stop = false;

  auto worker = [&] {
    platform::RandomAccessFile file;
    int openErr = 0;
    PiecesEnd opened = PiecesEnd::kDone;
    if (!datainput::openDataFile(path, file, openErr))
      opened = PiecesEnd::kFailed;
    else if (file.size() != size)
      opened = PiecesEnd::kChanged;
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return stop || next >= pieces || next < finished + slots; });
        if (stop || next >= pieces) return;
        k = next++;
      }
      PieceSlot& s = slot[k % slots];
      int e = openErr;
      PiecesEnd r = opened;
      if (r == PiecesEnd::kDone) r = readPiece(file, from, to, step, k, s, e);
      if (r == PiecesEnd::kDone)
        work(k % slots, s.at, std::string_view(s.input).substr(s.begin, s.end - s.begin));
      std::lock_guard<std::mutex> hold(lock);
      s.failure = r;
      s.err = e;
      s.ready = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) workers.emplace_back(worker);

  PiecesEnd result = PiecesEnd::kDone;
  for (size_t k = 0; k < pieces; ++k) {
    PieceSlot& s = slot[k % slots];
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return s.ready; });
    }
    bool goOn = s.failure == PiecesEnd::kDone;
    if (!goOn) {
      result = s.failure;
      err = s.err;
    } else if (!done(k % slots, s.at, std::string_view(s.input).substr(s.begin, s.end - s.begin))) {
      result = PiecesEnd::kStopped;
      goOn = false;
    }
    std::lock_guard<std::mutex> hold(lock);
    s.ready = false;
    ++finished;
    if (!goOn) stop = true;
    changed.notify_all();
    if (!goOn) break;
  }
  for (std::thread& w : workers) w.join();
  return result;
}

Scan Merger::scanPart(Part& part, TlsFile& tls, const std::vector<DataTable*>& tables, std::string& head,
                      std::vector<int>& firsts, int& err) {
  platform::RandomAccessFile file;
  if (!datainput::openDataFile(part.path, file, err)) return Scan::kFailed;
  part.size = file.size();

  // The head: up to the first "#PCHISTORY_START" line.
  const std::string_view startMarker = "#PCHISTORY_START";
  head.clear();
  uint64_t historyFrom = 0;
  size_t scanned = 0;  // where the first line not looked at yet begins
  for (size_t step = size_t{1} << 20;; step = std::min(step * 2, size_t{64} << 20)) {
    const uint64_t have = head.size();
    if (have == part.size) return Scan::kUnusual;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(step, part.size - have));
    head.resize(static_cast<size_t>(have) + n);
    if (file.readUpTo(have, head.data() + have, n, err) != n)
      return err != 0 ? Scan::kFailed : Scan::kUnusual;
    const bool atEnd = head.size() == part.size;
    bool found = false;
    while (scanned < head.size()) {
      const size_t lf = head.find('\n', scanned);
      if (lf == std::string::npos && !atEnd) break;
      const size_t after = lf == std::string::npos ? head.size() : lf + 1;
      const std::string_view line(head.data() + scanned,
                                  (lf == std::string::npos ? head.size() : lf) - scanned);
      scanned = after;
      if (ledByHash(line) &&
          (line.find('\r') == std::string_view::npos ? line : sectioned::withoutCr(line)) == startMarker) {
        found = true;
        break;
      }
    }
    if (found) {
      historyFrom = scanned;
      head.resize(scanned);
      break;
    }
  }
  file.close();
  sectioned::findPlaces(head, tables);  // all but the history's end, when all is well
  const DataTable& programs = tls.swList();
  const size_t bound = programs.sectionStart() >= 0 && programs.sectionEnd() > programs.sectionStart()
                           ? sectioned::lineCount(head, programs)
                           : 0;

  // The history: the order of the programs' first rows, and the lines led by
  // '#' (the end marker, when all is well).
  struct Mark {
    uint64_t lineStart = 0, after = 0;
    std::string text;
  };
  struct FirstRows {
    std::vector<int> ids;
    std::vector<Mark> marks;
    std::vector<char> seen;
    HistoryReader reader;
  };
  std::vector<FirstRows> out(slots_.size());
  std::vector<Mark> marks;
  bool marked = false;
  const PiecesEnd read = runPieces(
      part.path, part.size, historyFrom, part.size, slots_,
      [&](size_t s, uint64_t at, std::string_view bytes) {
        FirstRows& o = out[s];
        o.ids.clear();
        o.marks.clear();
        o.seen.assign(bound, 0);
        LogHold quiet;  // a refused line is logged when the history is written
        HistoryRow row;
        size_t from = 0;
        while (from < bytes.size()) {
          const size_t lf = bytes.find('\n', from);
          const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
          const std::string_view line = bytes.substr(from, end - from);
          const uint64_t lineStart = at + from;
          from = end + 1;
          if (ledByHash(line)) {
            if (o.marks.size() < 2)
              o.marks.push_back(
                  {lineStart, std::min<uint64_t>(at + from, part.size), sectioned::withoutCr(line)});
            continue;
          }
          if (!o.marks.empty()) continue;
          // Only a row that names a program not seen yet is read in full.
          if (line.size() < 3 || line[0] != '1' || line[1] != '\t') {
            // Without a CR before its end it is no "#SWLIST" row either way.
            const size_t cr = line.find('\r');
            if (cr == std::string_view::npos || cr + 1 == line.size()) continue;
          } else {
            long long id = 0;
            const size_t tab = line.find('\t', 2);
            if (tab != std::string_view::npos && plainNumber(line.substr(2, tab - 2), id) &&
                (id >= static_cast<long long>(bound) || o.seen[static_cast<size_t>(id)]))
              continue;
          }
          if (o.reader.read(line, false, row) == LineIs::kRow && row.status == 1 &&
              row.listId < static_cast<long long>(bound) && !o.seen[static_cast<size_t>(row.listId)]) {
            o.seen[static_cast<size_t>(row.listId)] = 1;
            o.ids.push_back(static_cast<int>(row.listId));
          }
        }
      },
      [&](size_t s, uint64_t, std::string_view) {
        FirstRows& o = out[s];
        if (!marked) firsts.insert(firsts.end(), o.ids.begin(), o.ids.end());
        for (Mark& m : o.marks)
          if (marks.size() < 2) marks.push_back(std::move(m));
        marked = !marks.empty();
        return marks.size() < 2;
      },
      err);
  if (read == PiecesEnd::kFailed) return Scan::kFailed;
  if (read != PiecesEnd::kDone || marks.size() != 1 || marks[0].text != "#PCHISTORY_END")
    return Scan::kUnusual;
  tables.back()->setSectionEnd(static_cast<int64_t>(marks[0].after));
  part.historyFrom = static_cast<size_t>(historyFrom);
  part.historyTo = static_cast<size_t>(marks[0].lineStart);
  for (const DataTable* t : tables)
    if (t->sectionStart() < 0 || t->sectionEnd() < 0 || t->sectionStart() >= t->sectionEnd())
      return Scan::kDamaged;
  return Scan::kRead;
}

}  // namespace totalsmerge

void setMergePieceBytesForTesting(size_t bytes) { totalsmerge::pieceBytesSet = bytes; }
