// The merged totals file written: the lists in the order made, "#SWLIST"
// ordered by vendor once, then each part's history read in pieces on several
// threads, renumbered there where every line of a piece is one the collection
// writes, and written piece after piece from the workers' buffers; and the
// same PC found in two parts.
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

// The longest 64-bit value takes 20 characters with its sign, so the 24-byte buffer always holds
// it and the error code of std::to_chars need not be looked at.
void appendNumber(std::string& out, long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// Appends a history row's first cells: STATUS, LIST_ID and USERINFO_ID,
// each followed by a tab.
void appendHead(std::string& out, int status, long long id, long long user) {
  // At most 2 + 21 + 1 + 20 + 1 = 45 bytes are put in here; a further cell needs a larger buffer.
  char head[48];
  // One digit is enough because both ways of reading a row accept only a STATUS from 0 to 3.
  head[0] = static_cast<char>('0' + status);
  head[1] = '\t';
  char* h = std::to_chars(head + 2, head + 23, id).ptr;
  *h++ = '\t';
  h = std::to_chars(h, h + 20, user).ptr;
  *h++ = '\t';
  out.append(head, static_cast<size_t>(h - head));
}

// STATUS goes in from bit 40 up and the row number stays below bit 31, so the two cannot overlap:
// status 1 with row 5 alters the seed by 0x10000000005. Callers pass the merged row number, not
// the part's own, so that the same installation hashes alike whichever part it came from.
uint64_t installationHash(int status, long long id, std::string_view rest) {
  return hashBytes(0x2545F4914F6CDD1Dull ^ (static_cast<uint64_t>(status) << 40) ^ static_cast<uint64_t>(id),
                   rest);
}

}  // namespace

// Runs on several workers at once, so it may change nothing but `out`. At the first line it cannot
// take it clears `plain` and stops; what `out` holds by then is incomplete and must not be used.
void Merger::rewriteRange(const Part& part, std::string_view run, RangeOut& out) const {
  // Renumbering can lengthen the numbers in a row, hence the eighth on top; a larger growth only
  // costs another allocation.
  if (out.out.capacity() < run.size() + run.size() / 8) out.out.reserve(run.size() + run.size() / 8);
  HistoryRow row;
  forEachLine(run, 0, run.size(), [&](std::string_view line) {
    // The fast reader refuses any CR, so the one of a CRLF ending has to go first. It comes back
    // with the "\r\n" appended below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The reader must succeed before the other tests, as they index by the status it fills in.
    if (!HistoryReader::fast(line, row) || row.listId >= part.rows[row.status] || row.user >= part.users) {
      out.plain = false;
      return false;
    }
    const int listed = part.mapped[row.status][static_cast<size_t>(row.listId)];
    // `mapped` leads to the merged row in the order made. Only programs are moved afterwards, so
    // only they go through newPlace_.
    const int id = row.status == kPrograms ? newPlace_[static_cast<size_t>(listed)] : listed;
    // With a userOffset of 120, the part's PC 3 becomes row 123 of the merged file.
    const long long user = row.user + part.userOffset;
    appendHead(out.out, row.status, id, user);
    out.out.append(row.rest);
    out.out.append("\r\n", 2);
    const uint64_t hash = installationHash(row.status, id, row.rest);
    // Neighbouring rows of one PC share an entry. A PC that turns up again later gets a second
    // entry, which does no harm because the sums are added together in the end.
    if (!out.prints.empty() && out.prints.back().first == user)
      out.prints.back().second += hash;
    else
      out.prints.emplace_back(user, hash);
    ++out.lines;
    return true;
  });
}

bool Merger::writeHistory(Part& part, TextStream& stream) {
  bool broken = false;
  long long lineNumber = 0;
  std::string& out = stream.out();
  HistoryRow row;
  // Used on the calling thread only: it shares reader_, whose buffer `row.rest` may point into
  // until the next read, and it writes straight to the stream and the totals.
  auto handle = [&](std::string_view line) {
    ++lineNumber;
    const LineIs is = reader_.read(line, true, row);
    // A refused line is logged by the reader and left out, but it still counts in lineNumber.
    if (is == LineIs::kNoRow) return;
    if (is == LineIs::kBadReference || row.listId >= part.rows[row.status] || row.user >= part.users) {
      broken = true;
      fail(part, "#PCHISTORY line " + std::to_string(lineNumber) + " names no row of its list or no PC");
      return;
    }
    const int listed = part.mapped[row.status][static_cast<size_t>(row.listId)];
    const int id = row.status == kPrograms ? newPlace_[static_cast<size_t>(listed)] : listed;
    const long long user = row.user + part.userOffset;
    appendHead(out, row.status, id, user);
    out.append(row.rest);
    out.append("\r\n", 2);
    stream.spill();
    prints_[static_cast<size_t>(user)].history += installationHash(row.status, id, row.rest);
    ++outcome_.installations;
  };
  // The pieces are renumbered on the workers; a piece with a line that is
  // not one the collection writes is done again here, line by line.
  std::vector<RangeOut>& outs = outs_;  // their room is kept from part to part
  // One entry for each slot keeps the workers apart. The resize has to be over before they start,
  // since it may move the entries.
  if (outs.size() < slots_.size()) outs.resize(slots_.size());
  int err = 0;
  const PiecesEnd read = runPieces(
      part.path, part.size, part.historyFrom, part.historyTo, slots_,
      [&](size_t s, uint64_t, std::string_view bytes) {
        RangeOut& o = outs[s];
        o.plain = true;
        o.out.clear();
        o.lines = 0;
        o.prints.clear();
        rewriteRange(part, bytes, o);
      },
      [&](size_t s, uint64_t, std::string_view bytes) {
        const RangeOut& o = outs[s];
        // Nothing of the worker's unfinished output has reached the stream or the sums yet, so the
        // whole piece can be done again from its bytes without doubling a row.
        if (!o.plain) {
          forEachLine(bytes, 0, bytes.size(), [&](std::string_view line) {
            handle(line);
            return !broken;
          });
          return !broken;
        }
        stream.write(o.out);
        for (const auto& [user, hash] : o.prints) prints_[static_cast<size_t>(user)].history += hash;
        lineNumber += o.lines;
        outcome_.installations += o.lines;
        return true;
      },
      err);
  // Tested first because fail() has already set the error for a broken row, and the run then ends
  // as merely stopped.
  if (broken) return false;
  if (read == PiecesEnd::kFailed) return fail(part, datainput::failureText(err));
  if (read == PiecesEnd::kChanged) return fail(part, "the file changed while it was merged");
  return true;
}

// The order of steps matters: newPlace_ must be complete before any history is renumbered, and the
// sums in prints_ before PCs are compared.
bool Merger::write(const std::string& target) {
  // Swapping with a new string gives the memory back, where clear() could keep it.
  std::string().swap(*buffer_);
  merged_.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  // The collection's vendor order, once, over the programs in the order they
  // were made.
  const MergedList& programs = lists_[kPrograms];
  const size_t n = programs.rows.size();
  std::vector<size_t> at(n);  // position -> row in the order made
  for (size_t i = 0; i < n; ++i) at[i] = i;
  // Listed vendors are swapped to the front in the order found, which can shuffle the others: with
  // only C listed, A, B, C becomes C, B, A. A stable partition would give C, A, B and so other
  // LIST_IDs.
  size_t front = 0;
  for (size_t r = 0; r < n; ++r) {
    std::string_view text = programs.rows[at[r]];
    for (int c = 0; c < swcol::kDispCompany; ++c) text.remove_prefix(text.find('\t') + 1);
    if (!isListedVendor(text.substr(0, text.find('\t')))) continue;
    std::swap(at[front], at[r]);
    ++front;
  }
  // The inverse of `at`: if at[0] is 2, newPlace_[2] is 0.
  newPlace_.assign(n, 0);
  for (size_t pos = 0; pos < n; ++pos) newPlace_[at[pos]] = static_cast<int>(pos);

  // In the order of the List values, because the loop below uses one index for both.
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
    // The last section is taken off because the history is written below, directly from the parts.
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
  // Looked at before `written`, which is still true when only the commit failed.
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
    // Equal keys count as the same PC; the map keeps the first row, so a third copy is also
    // reported against the first.
    const uint64_t key = prints_[u].user * 0x9E3779B97F4A7C15ull ^ prints_[u].history;
    auto [it, added] = first.try_emplace(key, u);
    if (added) continue;
    const size_t e = it->second;
    size_t q = 0;
    while (q + 1 < parts_.size() && static_cast<int>(e) >= parts_[q + 1].userOffset) ++q;
    // A repeat inside a single part is not reported.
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
