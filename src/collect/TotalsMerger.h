// What the parts of the totals merge share: the list columns, the
// history row reader, the merged lists, what is kept of each part and the
// merger itself, which reads and checks the parts (TotalsMerge.cpp, with the
// pieces of their bytes read on several threads in TotalsMergeRead.cpp) and
// writes the merged file with the parts' history renumbered
// (TotalsMergeWrite.cpp). Private to those three files.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/TlsFile.h"
#include "collect/TotalsMerge.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/LineScan.h"
#include "core/Logger.h"

namespace totalsmerge {

namespace pkgcol {
constexpr int kDbId = 0, kCompany = 1, kProduct = 2, kPrice = 3, kCount = 4;
}
namespace swcol {
constexpr int kDbId = 0, kGubun = 1, kDispCompany = 6, kDispProduct = 7, kPrice = 8, kCount = 9;
}
namespace listcol {
constexpr int kCompany = 0, kProduct = 1, kVersion = 2, kOriginal = 3, kCount = 4;
}

enum List { kPackages, kPrograms, kKeys, kAdds, kLists };

// One history row cut out of its line: STATUS, LIST_ID, USERINFO_ID as
// numbers and EXE_FILE, a tab and PATH as they stand.
struct HistoryRow {
  int status = 0;
  long long listId = 0, user = 0;
  std::string_view rest;
};

enum class LineIs { kRow, kNoRow, kBadReference };

// A number in the plain decimal form the collection writes ("0", "17", never
// "017"), below 2^31.
inline bool plainNumber(std::string_view text, long long& value) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT_MAX) return false;
  value = v;
  return true;
}

// Reads history lines as the loader would take them (CR bytes cleared, a line
// of the wrong width refused, an empty cell read as "-").
class HistoryReader {
 public:
  // `line` without its LF. `log`: a refused line is written to the log as
  // the loader writes it.
  LineIs read(std::string_view line, bool log, HistoryRow& row) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (fast(line, row)) return LineIs::kRow;
    const std::string clean = sectioned::withoutCr(line);
    // (clear() would forget the columns too.)
    MultiTable scratch("#PCHISTORY", "STATUS\tLIST_ID\tUSERINFO_ID\tEXE_FILE\tPATH");
    if (scratch.addRowText(clean, "\t") < 0) {
      if (log) Logger::instance().write("TLS PCHISTORY INSERT FALE : " + clean);
      return LineIs::kNoRow;
    }
    const std::string_view status = scratch.cellView(0, 0);
    if (status.size() != 1 || status[0] < '0' || status[0] > '3') return LineIs::kBadReference;
    row.status = status[0] - '0';
    if (!plainNumber(scratch.cellView(0, 1), row.listId) || !plainNumber(scratch.cellView(0, 2), row.user))
      return LineIs::kBadReference;
    slow_.assign(scratch.cellView(0, 3));
    slow_ += '\t';
    slow_.append(scratch.cellView(0, 4));
    row.rest = slow_;
    return LineIs::kRow;
  }

 public:
  // The line as the collection writes it: five cells, none empty, no CR.
  // One pass over its bytes.
  static bool fast(std::string_view line, HistoryRow& row) {
    const char* p = line.data();
    const char* end = p + line.size();
    if (line.size() < 9 || p[0] < '0' || p[0] > '3' || p[1] != '\t') return false;
    p += 2;
    auto number = [&p, end](long long& value) {
      const char* first = p;
      long long v = 0;
      for (; p != end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
      const size_t digits = static_cast<size_t>(p - first);
      if (p == end || *p != '\t' || digits == 0 || digits > 10 || (digits > 1 && *first == '0') ||
          v > INT_MAX)
        return false;
      value = v;
      ++p;
      return true;
    };
    if (!number(row.listId) || !number(row.user)) return false;
    const char* rest = p;
    const char* tab = nullptr;
    for (; p != end; ++p) {
      if (*p == '\t') {
        if (tab != nullptr) return false;
        tab = p;
      } else if (*p == '\r') {
        return false;
      }
    }
    if (tab == nullptr || tab == rest || tab + 1 == end) return false;
    row.status = line[0] - '0';
    row.rest = std::string_view(rest, static_cast<size_t>(end - rest));
    return true;
  }

 private:
  std::string slow_;
};

// The lines of [from, to) of `data`, each without its LF.
template <typename Fn>
void forEachLine(std::string_view data, size_t from, size_t to, Fn fn) {
  while (from < to) {
    const char* lf = static_cast<const char*>(std::memchr(data.data() + from, '\n', to - from));
    const size_t end = lf == nullptr ? to : static_cast<size_t>(lf - data.data());
    if (!fn(data.substr(from, end - from))) return;
    from = end + 1;
  }
}

// The key a list row is counted by, as the collection matches it.
std::string keyOf(List list, const MultiTable& t, int r);

inline int countColumn(List list) {
  return list == kPackages ? pkgcol::kCount : list == kPrograms ? swcol::kCount : listcol::kCount;
}

// A merged list: its rows' cells in the order the collection made them, the
// counts summed, the first row of each key.
struct MergedList {
  std::vector<std::string> rows;  // the row's text without its COUNT cell
  std::vector<long long> counts;
  std::unordered_map<std::string, int> firstOf;

  // The merged row for row r of a part's table `t`: the first with its key,
  // else a new one. Its count grows by the part row's.
  int take(List list, const MultiTable& t, int r, long long count) {
    auto [it, added] = firstOf.try_emplace(keyOf(list, t, r), static_cast<int>(rows.size()));
    if (added) {
      std::string text;
      const int width = static_cast<int>(t.header().size());
      for (int c = 0; c < width; ++c) {
        if (c == countColumn(list)) continue;
        if (!text.empty()) text += '\t';
        text.append(t.cellView(r, c));
      }
      rows.push_back(std::move(text));
      counts.push_back(0);
    }
    counts[static_cast<size_t>(it->second)] += count;
    return it->second;
  }
};

// How a run of pieces ended: all read and handed on, stopped by the one they
// were handed to, a read that failed, or a file that is no longer the size
// it had.
enum class PiecesEnd { kDone, kStopped, kFailed, kChanged };

// The bytes of a history a piece is read in (a test may set a smaller size).
size_t pieceBytes();
// The threads that read and look at pieces.
size_t workerCount();

// A piece in hand: its bytes and how its reading went. The room of a slot
// is kept from run to run.
struct PieceSlot {
  std::string input;
  size_t begin = 0, end = 0;  // the piece's lines in `input`
  uint64_t at = 0;            // the byte place of input[begin]
  bool ready = false;
  PiecesEnd failure = PiecesEnd::kDone;
  int err = 0;
};

// Reads [from, to) of the file at `path` (`size` bytes, as when it was first
// opened; `from` at a line's start) in pieces of whole lines (the lines that
// begin in each run of pieceBytes()) on workerCount() threads, each with its
// own positioned reads, as many pieces in hand at once as there are `slots`.
// work(slot,
// place, bytes) runs on a worker for each piece (the slot's number below
// `slots`, the byte place of its first line, its lines, each but perhaps the
// file's last one ending in LF); done(slot, place, bytes) then runs on the
// calling thread, piece after piece in file order, the bytes kept until it
// returns; false stops the run. `err` set for kFailed.
PiecesEnd runPieces(const std::string& path, uint64_t size, uint64_t from, uint64_t to,
                    std::vector<PieceSlot>& slots,
                    const std::function<void(size_t, uint64_t, std::string_view)>& work,
                    const std::function<bool(size_t, uint64_t, std::string_view)>& done, int& err);

// What the first reading of a part found: its head read and its history's
// end found (kRead), the same with a marker missing or out of order
// (kDamaged), something the loader must read as it reads it (kUnusual: the
// part is read whole), or a failed read (kFailed).
enum class Scan { kRead, kDamaged, kUnusual, kFailed };

// What is kept of one part between the two readings of its history.
struct Part {
  std::string path;
  uint64_t size = 0;
  size_t historyFrom = 0, historyTo = 0;  // its history rows' bytes
  int users = 0, userOffset = 0;
  int rows[kLists] = {};
  std::vector<int> mapped[kLists];  // the part's row -> merged row (programs: before the vendor order)
};

// A PC's user row and the sum of its installations' hashes.
struct Fingerprint {
  uint64_t user = 0, history = 0;
};

inline uint64_t hashBytes(uint64_t seed, std::string_view bytes) {
  uint64_t h = linescan::mixBytes(seed, bytes.data(), bytes.size());
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// What one thread made of a run of history lines.
struct RangeOut {
  bool plain = true;  // false: some line is not one the collection writes, or names no row
  std::string out;
  long long lines = 0;
  std::vector<std::pair<long long, uint64_t>> prints;  // PC, sum of its installations' hashes
};

class Merger {
 public:
  explicit Merger(MergeOutcome& outcome) : outcome_(outcome) {}

  bool readPart(const std::string& path);
  bool write(const std::string& target);

 private:
  // The head of the part read into `head` and its history read once on
  // several threads: the places of `tables` recorded (as findPlaces records
  // them over the whole file), part.size, historyFrom and historyTo set, and
  // in `firsts` the "#SWLIST" rows (LIST_IDs, some perhaps past the list) in
  // the order of their first history rows.
  Scan scanPart(Part& part, TlsFile& tls, const std::vector<DataTable*>& tables, std::string& head,
                std::vector<int>& firsts, int& err);
  bool fail(const Part& part, std::string error) {
    outcome_.failedPath = part.path;
    outcome_.error = codepage::nativeToCp949(part.path) + ": " + error;
    return false;
  }
  // Writes the renumbered history rows of a part into the stream.
  bool writeHistory(Part& part, TextStream& stream);
  // The lines of `run` renumbered into `out`, as long as every one is a row
  // as the collection writes it that names rows the part has. Any thread.
  void rewriteRange(const Part& part, std::string_view run, RangeOut& out) const;

  MergeOutcome& outcome_;
  std::vector<Part> parts_;
  std::vector<int> newPlace_;  // a program's place in the vendor order
  std::shared_ptr<std::string> buffer_ = std::make_shared<std::string>();
  std::vector<PieceSlot> slots_ = std::vector<PieceSlot>(2 * workerCount());
  std::vector<RangeOut> outs_;  // what the workers made of the pieces in the slots
  MergedList lists_[kLists];
  TlsFile merged_;
  std::vector<Fingerprint> prints_;
  HistoryReader reader_;
};

}  // namespace totalsmerge
