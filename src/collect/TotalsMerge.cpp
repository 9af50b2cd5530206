#include "collect/TotalsMerge.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/LineScan.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "data/IdentityKey.h"
#include "data/RowRules.h"
#include "platform/Platform.h"

namespace {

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
bool plainNumber(std::string_view text, long long& value) {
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

// Where the rows of a table's section end: the start of its end marker's
// line (the places findPlaces recorded).
size_t rowsEnd(std::string_view data, const DataTable& t) {
  const size_t start = static_cast<size_t>(t.sectionStart());
  size_t end = std::min(static_cast<size_t>(t.sectionEnd()), data.size());
  if (end > start && data[end - 1] == '\n') --end;
  const size_t lf = end > start ? data.rfind('\n', end - 1) : std::string_view::npos;
  return lf == std::string_view::npos || lf < start ? start : lf + 1;
}

void appendNumber(std::string& out, long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// The key a list row is counted by, as the collection matches it.
std::string keyOf(List list, const MultiTable& t, int r) {
  std::string key;
  auto part = [&key](std::string_view cell) {
    key.append(cell);
    key += '\t';
  };
  switch (list) {
    case kPackages:
      for (int c : {pkgcol::kDbId, pkgcol::kCompany, pkgcol::kProduct, pkgcol::kPrice})
        part(t.cellView(r, c));
      break;
    case kPrograms: {
      // A Windows checklist program is one row whatever its names; the
      // operating-system entries and Mac programs by name and price too.
      const std::string_view dbId = t.cellView(r, swcol::kDbId), gubun = t.cellView(r, swcol::kGubun);
      part(dbId);
      part(gubun);
      if (gubun != "1" || dbId == "0") {
        key.insert(0, "L\t");
        for (int c : {swcol::kDispCompany, swcol::kDispProduct, swcol::kPrice}) part(t.cellView(r, c));
      }
      break;
    }
    case kKeys:
    case kAdds:
      IdentityKey::assign(key, t.cellView(r, listcol::kCompany), t.cellView(r, listcol::kProduct),
                          t.cellView(r, listcol::kVersion), t.cellView(r, listcol::kOriginal));
      break;
    default:
      break;
  }
  return key;
}

int countColumn(List list) {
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

uint64_t hashBytes(uint64_t seed, std::string_view bytes) {
  uint64_t h = linescan::mixBytes(seed, bytes.data(), bytes.size());
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

uint64_t installationHash(int status, long long id, std::string_view rest) {
  return hashBytes(0x2545F4914F6CDD1Dull ^ (static_cast<uint64_t>(status) << 40) ^ static_cast<uint64_t>(id),
                   rest);
}

// `bytes` (whole lines) cut into at most `parts` runs of whole lines.
std::vector<std::string_view> splitAtLines(std::string_view bytes, size_t parts) {
  std::vector<std::string_view> runs;
  // Runs of less than a MiB are not worth a thread.
  parts = std::max<size_t>(1, std::min(parts, bytes.size() >> 20));
  size_t from = 0;
  for (size_t i = 1; i <= parts && from < bytes.size(); ++i) {
    size_t to = bytes.size();
    if (i < parts) {
      const size_t lf = bytes.find('\n', std::max(from, bytes.size() / parts * i));
      to = lf == std::string_view::npos ? bytes.size() : lf + 1;
    }
    runs.push_back(bytes.substr(from, to - from));
    from = to;
  }
  return runs;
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
  std::vector<RangeOut> outs_;
  size_t threads_ = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  MergedList lists_[kLists];
  TlsFile merged_;
  std::vector<Fingerprint> prints_;
  HistoryReader reader_;
};

bool Merger::readPart(const std::string& path) {
  Part part;
  part.path = path;
  // One buffer for every part, its room kept from part to part.
  const std::shared_ptr<std::string>& data = buffer_;
  int err = 0;
  if (!datainput::readWhole(path, *data, err)) {
    Logger::instance().write("TLS FILE OPEN FAIL : " + datainput::failureText(err));
    return fail(part, datainput::failureText(err));
  }
  part.size = data->size();
  TlsFile tls;
  std::vector<DataTable*> tables = tls.sections();
  if (!sectioned::findPlaces(*data, tables)) {
    Logger::instance().write("TLS DAMAGED");
    outcome_.failedPath = path;  // the log line and the marker at fault say why
    return false;
  }
  // Everything but the history, as the loader reads it.
  for (size_t s = 0; s + 1 < tables.size(); ++s)
    sectioned::addSectionRows(data, *tables[s], "TLS", nullptr, s);
  const DataTable& history = *tables.back();
  part.historyFrom = static_cast<size_t>(history.sectionStart());
  part.historyTo = rowsEnd(*data, history);

  MultiTable* lists[kLists] = {&tls.packageList(), &tls.swList(), &tls.keyList(), &tls.addList()};
  for (int l = 0; l < kLists; ++l) {
    part.rows[l] = lists[l]->rowCount();
    for (int r = 0; r < part.rows[l]; ++r) {
      const long long count = AppUtil::toInt(lists[l]->cellView(r, countColumn(static_cast<List>(l))));
      if (count < 0)
        return fail(part, std::string(lists[l]->name()) + " row " + std::to_string(r + 1) +
                              ": COUNT is not a number");
    }
  }
  // The lists that keep the order in which they were made.
  for (List l : {kPackages, kKeys, kAdds}) {
    part.mapped[l].resize(static_cast<size_t>(part.rows[l]));
    for (int r = 0; r < part.rows[l]; ++r)
      part.mapped[l][static_cast<size_t>(r)] =
          lists_[l].take(l, *lists[l], r, AppUtil::toInt(lists[l]->cellView(r, countColumn(l))));
  }
  // "#SWLIST" in the order of its rows' first history rows.
  std::vector<char> seen(static_cast<size_t>(part.rows[kPrograms]), 0);
  std::vector<int> order;
  order.reserve(seen.size());
  {
    LogHold quiet;  // a refused line is logged when the history is written
    HistoryRow row;
    forEachLine(*data, part.historyFrom, part.historyTo, [&](std::string_view line) {
      // Only a row that names a program not seen yet is read in full.
      if (line.size() < 3 || line[0] != '1' || line[1] != '\t') {
        // Without a CR before its end it is no "#SWLIST" row either way.
        const size_t cr = line.find('\r');
        if (cr == std::string_view::npos || cr + 1 == line.size()) return true;
      } else {
        long long id = 0;
        const size_t tab = line.find('\t', 2);
        if (tab != std::string_view::npos && plainNumber(line.substr(2, tab - 2), id) &&
            (id >= part.rows[kPrograms] || seen[static_cast<size_t>(id)]))
          return true;
      }
      if (reader_.read(line, false, row) == LineIs::kRow && row.status == 1 &&
          row.listId < part.rows[kPrograms] && !seen[static_cast<size_t>(row.listId)]) {
        seen[static_cast<size_t>(row.listId)] = 1;
        order.push_back(static_cast<int>(row.listId));
      }
      return order.size() < seen.size();
    });
  }
  for (size_t r = 0; r < seen.size(); ++r) {
    if (seen[r]) continue;
    order.push_back(static_cast<int>(r));
    outcome_.warnings.push_back(codepage::nativeToCp949(path) + ": #SWLIST row " + std::to_string(r + 1) +
                                " has no installations; it is put after the others");
  }
  part.mapped[kPrograms].assign(seen.size(), 0);
  for (int r : order)
    part.mapped[kPrograms][static_cast<size_t>(r)] = lists_[kPrograms].take(
        kPrograms, *lists[kPrograms], r, AppUtil::toInt(lists[kPrograms]->cellView(r, swcol::kCount)));

  // The PCs follow the earlier parts' PCs.
  MultiTable& users = merged_.userInfo();
  const MultiTable& own = tls.userInfo();
  part.users = own.rowCount();
  part.userOffset = users.rowCount();
  std::string text;
  for (int r = 0; r < part.users; ++r) {
    text.clear();
    own.appendRowText(r, text);
    if (users.addRowText(text, "\t") < 0) return fail(part, "#USERINFO row " + std::to_string(r + 1));
    Fingerprint print;
    print.user = hashBytes(0x51ED270B27C4A3F1ull, text);
    prints_.push_back(print);
  }
  parts_.push_back(std::move(part));
  return true;
}

void Merger::rewriteRange(const Part& part, std::string_view run, RangeOut& out) const {
  if (out.out.capacity() < run.size() + run.size() / 8) out.out.reserve(run.size() + run.size() / 8);
  HistoryRow row;
  forEachLine(run, 0, run.size(), [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!HistoryReader::fast(line, row) || row.listId >= part.rows[row.status] || row.user >= part.users) {
      out.plain = false;
      return false;
    }
    const int listed = part.mapped[row.status][static_cast<size_t>(row.listId)];
    const int id = row.status == kPrograms ? newPlace_[static_cast<size_t>(listed)] : listed;
    const long long user = row.user + part.userOffset;
    char head[32];
    char* h = head;
    *h++ = static_cast<char>('0' + row.status);
    *h++ = '\t';
    h = std::to_chars(h, head + sizeof head, id).ptr;
    *h++ = '\t';
    h = std::to_chars(h, head + sizeof head, user).ptr;
    *h++ = '\t';
    out.out.append(head, static_cast<size_t>(h - head));
    out.out.append(row.rest);
    out.out.append("\r\n", 2);
    const uint64_t hash = installationHash(row.status, id, row.rest);
    if (!out.prints.empty() && out.prints.back().first == user)
      out.prints.back().second += hash;
    else
      out.prints.emplace_back(user, hash);
    ++out.lines;
    return true;
  });
}

bool Merger::writeHistory(Part& part, TextStream& stream) {
  std::string carry;
  uint64_t at = 0;
  bool broken = false;
  long long lineNumber = 0;
  std::string& out = stream.out();
  HistoryRow row;
  auto handle = [&](std::string_view line) {
    ++lineNumber;
    const LineIs is = reader_.read(line, true, row);
    if (is == LineIs::kNoRow) return;
    if (is == LineIs::kBadReference || row.listId >= part.rows[row.status] || row.user >= part.users) {
      broken = true;
      fail(part, "#PCHISTORY line " + std::to_string(lineNumber) + " names no row of its list or no PC");
      return;
    }
    const int listed = part.mapped[row.status][static_cast<size_t>(row.listId)];
    const int id = row.status == kPrograms ? newPlace_[static_cast<size_t>(listed)] : listed;
    const long long user = row.user + part.userOffset;
    char head[32];
    char* h = head;
    *h++ = static_cast<char>('0' + row.status);
    *h++ = '\t';
    h = std::to_chars(h, head + sizeof head, id).ptr;
    *h++ = '\t';
    h = std::to_chars(h, head + sizeof head, user).ptr;
    *h++ = '\t';
    out.append(head, static_cast<size_t>(h - head));
    out.append(row.rest);
    out.append("\r\n", 2);
    stream.spill();
    prints_[static_cast<size_t>(user)].history += installationHash(row.status, id, row.rest);
    ++outcome_.installations;
  };
  // The lines of `bytes` (whole lines, each ending in LF): on several threads
  // when every line is one the collection writes, else one by one here.
  auto handleLines = [&](std::string_view bytes) {
    std::vector<std::string_view> ranges = splitAtLines(bytes, threads_);
    // The runs' room is kept from piece to piece.
    std::vector<RangeOut>& outs = outs_;
    if (outs.size() < ranges.size()) outs.resize(ranges.size());
    for (RangeOut& o : outs) {
      o.plain = true;
      o.out.clear();
      o.lines = 0;
      o.prints.clear();
    }
    std::vector<std::thread> workers;
    for (size_t i = 1; i < ranges.size(); ++i)
      workers.emplace_back([&, i] { rewriteRange(part, ranges[i], outs[i]); });
    if (!ranges.empty()) rewriteRange(part, ranges[0], outs[0]);
    for (std::thread& w : workers) w.join();
    bool plain = true;
    for (size_t i = 0; i < ranges.size(); ++i) plain = plain && outs[i].plain;
    if (!plain) {
      forEachLine(bytes, 0, bytes.size(), [&](std::string_view line) {
        handle(line);
        return !broken;
      });
      return;
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
      const RangeOut& o = outs[i];
      stream.write(o.out);
      for (const auto& [user, hash] : o.prints) prints_[static_cast<size_t>(user)].history += hash;
      lineNumber += o.lines;
      outcome_.installations += o.lines;
    }
  };
  int err = 0;
  const bool read = datainput::readPieces(
      part.path, 8 << 20,
      [&](std::string_view piece) {
        const uint64_t start = at;
        at += piece.size();
        if (broken) return;
        const uint64_t lo = std::max<uint64_t>(start, part.historyFrom),
                       hi = std::min<uint64_t>(at, part.historyTo);
        if (lo >= hi) return;
        std::string_view bytes = piece.substr(static_cast<size_t>(lo - start), static_cast<size_t>(hi - lo));
        if (!carry.empty()) {
          const size_t lf = bytes.find('\n');
          if (lf == std::string_view::npos) {
            carry.append(bytes);
            return;
          }
          carry.append(bytes.substr(0, lf));
          handle(carry);
          carry.clear();
          bytes.remove_prefix(lf + 1);
        }
        const size_t lf = bytes.rfind('\n');
        if (lf == std::string_view::npos) {
          carry.assign(bytes);
          return;
        }
        handleLines(bytes.substr(0, lf + 1));
        carry.assign(bytes.substr(lf + 1));
      },
      err);
  if (broken) return false;
  if (!read) return fail(part, datainput::failureText(err));
  if (at != part.size) return fail(part, "the file changed while it was merged");
  if (!carry.empty()) handle(carry);
  return !broken;
}

bool Merger::write(const std::string& target) {
  std::string().swap(*buffer_);
  merged_.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  // The collection's vendor order, once, over the programs in the order they
  // were made.
  const MergedList& programs = lists_[kPrograms];
  const size_t n = programs.rows.size();
  std::vector<size_t> at(n);  // position -> row in the order made
  for (size_t i = 0; i < n; ++i) at[i] = i;
  size_t front = 0;
  for (size_t r = 0; r < n; ++r) {
    std::string_view text = programs.rows[at[r]];
    for (int c = 0; c < swcol::kDispCompany; ++c) text.remove_prefix(text.find('\t') + 1);
    if (!isListedVendor(text.substr(0, text.find('\t')))) continue;
    std::swap(at[front], at[r]);
    ++front;
  }
  newPlace_.assign(n, 0);
  for (size_t pos = 0; pos < n; ++pos) newPlace_[at[pos]] = static_cast<int>(pos);

  MultiTable* tables[kLists] = {&merged_.packageList(), &merged_.swList(), &merged_.keyList(),
                                &merged_.addList()};
  std::string text;
  for (int l = 0; l < kLists; ++l) {
    const MergedList& list = lists_[l];
    for (size_t pos = 0; pos < list.rows.size(); ++pos) {
      const size_t r = l == kPrograms ? at[pos] : pos;
      text = list.rows[r];
      text += '\t';
      appendNumber(text, list.counts[r]);
      if (tables[l]->addRowText(text, "\t") < 0) {
        outcome_.error = tables[l]->name() + ": " + text;
        return false;
      }
    }
  }

  SafeFile file;
  int err = file.open(target);
  bool written = false;
  if (err == 0) {
    TextStream stream(TextStream::intoSafeFile, &file);
    std::vector<DataTable*> sections = merged_.sections();
    sections.pop_back();
    writeSections(stream, sections, false);
    stream.out() += "#PCHISTORY_START\r\n";
    written = true;
    for (Part& part : parts_)
      if (!writeHistory(part, stream)) {
        written = false;
        break;
      }
    if (written) {
      stream.out() += "#PCHISTORY_END\r\n";
      if (stream.position() > datainput::maxFileBytes()) {
        outcome_.error = "the merged file would be " + std::to_string(stream.position()) +
                         " bytes, more than the " + std::to_string(datainput::maxFileBytes()) +
                         " bytes a data file may have: merge fewer parts into it";
        written = false;
      }
    }
    if (written) {
      stream.flush();
      err = file.commit();
    } else {
      file.abort();
    }
  }
  if (err != 0) {
    Logger::instance().write("TLS CREATE FAIL : " + platform::errorText(err));
    outcome_.error = codepage::nativeToCp949(target) + ": " + platform::errorText(err);
    return false;
  }
  if (!written) return false;
  outcome_.pcs = merged_.userInfo().rowCount();

  // The same PC with the same installations in two parts.
  std::unordered_map<uint64_t, size_t> first;
  size_t p = 0;
  for (size_t u = 0; u < prints_.size(); ++u) {
    while (p + 1 < parts_.size() && static_cast<int>(u) >= parts_[p + 1].userOffset) ++p;
    const uint64_t key = prints_[u].user * 0x9E3779B97F4A7C15ull ^ prints_[u].history;
    auto [it, added] = first.try_emplace(key, u);
    if (added) continue;
    const size_t e = it->second;
    size_t q = 0;
    while (q + 1 < parts_.size() && static_cast<int>(e) >= parts_[q + 1].userOffset) ++q;
    if (q == p) continue;
    RepeatedPc repeated;
    repeated.path = parts_[p].path;
    repeated.row = static_cast<int>(u) - parts_[p].userOffset;
    repeated.earlierPath = parts_[q].path;
    repeated.earlierRow = static_cast<int>(e) - parts_[q].userOffset;
    repeated.pcName = merged_.userInfo().cell(static_cast<int>(u), "PC_NAME");
    outcome_.repeated.push_back(std::move(repeated));
  }
  return true;
}

}  // namespace

MergeOutcome mergeTotals(const std::vector<std::string>& parts, const std::string& target) {
  MergeOutcome outcome;
  Merger merger(outcome);
  for (const std::string& path : parts)
    if (!merger.readPart(path)) return outcome;
  outcome.ok = merger.write(target);
  return outcome;
}
