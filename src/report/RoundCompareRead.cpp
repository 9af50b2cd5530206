// A totals or result file read into a round's compact form without keeping
// its bytes: the small sections read as the loader reads them, the history
// a piece at a time, each row as the two numbers the comparison needs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collect/TlsFile.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SectionScan.h"
#include "platform/Files.h"
#include "report/RoundCompare.h"
#include "report/RoundCompareParts.h"
#include "result/RstFile.h"

namespace {

constexpr size_t kPieceBytes = 8 << 20;
size_t pieceBytes = kPieceBytes;
std::function<void(const std::string&)> readHook;

// The cells the result's reader appends to its stored rows (MAX_CNT and
// DELETE of a program, DELETE of an installation), as RstFile reads them.
const std::vector<std::string> kResultSuffixes = {"", "", "\t0\tN", "", "\tN"};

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

// The sections but the history (the last one) of `file` read from `path` as
// the loader reads them; the history's places in `from` and `to` (the rows
// lie in lines that end before `to`). False when the file is to be loaded
// the usual way.
bool readSmallSections(DataFile& file, const std::string& path, const std::string& word,
                       const std::vector<std::string>* rowSuffix, uint64_t& size, uint64_t& from,
                       uint64_t& to) {
  const std::vector<DataTable*> tables = file.sections();
  platform::RandomAccessFile in;
  int err = 0;
  if (!datainput::openDataFile(path, in, err)) return false;
  size = in.size();
  sectioned::ScanResult scan;
  if (!sectioned::scanFile(path, tables, false, nullptr, scan, err) || !sectioned::placesSound(scan))
    return false;
  const size_t history = tables.size() - 1;
  if (scan.starts[history] < 0 || scan.ends[history] < scan.starts[history]) return false;
  int64_t lo = -1, hi = -1;
  for (size_t t = 0; t < history; ++t) {
    if (scan.starts[t] < 0) continue;
    lo = lo < 0 ? scan.starts[t] : std::min(lo, scan.starts[t]);
    hi = std::max(hi, scan.ends[t]);
  }
  // The small sections lie before the history, as every writer puts them.
  if (lo >= 0 && hi > scan.starts[history]) return false;
  auto buffer = std::make_shared<std::string>();
  if (lo >= 0) {
    buffer->resize(static_cast<size_t>(hi - lo));
    if (!in.readAt(static_cast<uint64_t>(lo), buffer->data(), buffer->size())) return false;
  }
  for (size_t t = 0; t < history; ++t) {
    if (scan.starts[t] < 0) continue;
    tables[t]->setSectionStart(scan.starts[t] - lo);
    tables[t]->setSectionEnd(scan.ends[t] - lo);
    sectioned::addSectionRows(buffer, *tables[t], word, rowSuffix, t);
    tables[t]->setSectionStart(scan.starts[t]);
    tables[t]->setSectionEnd(scan.ends[t]);
  }
  from = static_cast<uint64_t>(scan.starts[history]);
  to = static_cast<uint64_t>(scan.ends[history]);
  return true;
}

// Hands `line(bytes)` each whole line of the file at `path` that starts at
// or after `from` and ends (its LF) before `to`, the CR before its LF cut;
// stops when it returns false. kChanged when the file is not `size` bytes
// long while it is read, kReadWhole when a read fails or a line is refused.
template <typename Fn>
RoundRead forEachHistoryLine(const std::string& path, uint64_t size, uint64_t from, uint64_t to,
                             std::string& reason, Fn line) {
  std::string carry;
  uint64_t at = 0;
  bool stopped = false;
  // A line that starts at `start` (file position) and ends before `lf`.
  auto take = [&](std::string_view bytes, uint64_t lf) {
    if (lf + 1 >= to) {
      stopped = true;  // the end marker's line
      return;
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    if (!line(bytes)) stopped = true;
  };
  int err = 0;
  const bool read = datainput::readPieces(
      path, pieceBytes,
      [&](std::string_view piece) {
        const uint64_t start = at;
        at += piece.size();
        if (stopped || at <= from || start >= to) return;
        const uint64_t lo = std::max(start, from), hi = std::min(at, to);
        std::string_view bytes = piece.substr(static_cast<size_t>(lo - start), static_cast<size_t>(hi - lo));
        uint64_t pos = lo;  // the file position of bytes[0]
        while (!stopped && !bytes.empty()) {
          const size_t lf = bytes.find('\n');
          if (lf == std::string_view::npos) {
            carry.append(bytes);
            return;
          }
          if (carry.empty()) {
            take(bytes.substr(0, lf), pos + lf);
          } else {
            carry.append(bytes.substr(0, lf));
            take(carry, pos + lf);
            carry.clear();
          }
          bytes.remove_prefix(lf + 1);
          pos += lf + 1;
        }
      },
      err);
  if (!read) return RoundRead::kReadWhole;
  if (at != size) {
    reason = "the file changed while it was read";
    return RoundRead::kChanged;
  }
  return RoundRead::kRead;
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
  const bool totals = kind == Round::kTotals;
  TlsFile tls;
  RstFile rst;
  DataFile& file = totals ? static_cast<DataFile&>(tls) : static_cast<DataFile&>(rst);
  uint64_t size = 0, from = 0, to = 0;
  if (!readSmallSections(file, path, totals ? "TLS" : "RST", totals ? nullptr : &kResultSuffixes, size, from,
                         to) ||
      quiet.held() != 0)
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
  bool plain = true;
  std::string_view cells[5];
  const RoundRead read = forEachHistoryLine(path, size, from, to, reason, [&](std::string_view line) {
    int program = 0, pc = 0;
    if (totals) {
      if (!plainCells(line, 5, cells)) return plain = false;
      if (roundparts::totalsInstall(of, pcs, cells, program, pc)) build.install(program, pc, cells[4]);
    } else {
      if (!plainCells(line, 4, cells)) return plain = false;
      cells[4] = "N";
      if (roundparts::resultInstall(ofResult, pcs, cells, program, pc)) build.install(program, pc, cells[3]);
    }
    return true;
  });
  if (read != RoundRead::kRead) return read;
  if (!plain) return RoundRead::kReadWhole;
  build.finish();
  return RoundRead::kRead;
}
