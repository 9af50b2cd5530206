// The merged totals file written: the lists in the order made, "#SWLIST"
// ordered by vendor once, then each part's history read a piece at a time
// and written renumbered as it is read (on several threads where every line
// is one the collection writes), and the same PC found in two parts.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/TlsFile.h"
#include "collect/TotalsMerger.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "data/RowRules.h"
#include "platform/Platform.h"

namespace totalsmerge {
namespace {

void appendNumber(std::string& out, long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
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

}  // namespace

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

}  // namespace totalsmerge
