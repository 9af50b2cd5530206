#include "result/StreamedResult.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "core/PieceLines.h"
#include "core/SafeFile.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "result/InstallationPlacement.h"
#include "result/RstFile.h"

namespace {

using resultbuild::Entry;
using resultbuild::Installation;

constexpr size_t kMaxParts = 8;
// A history at least this large is read on several threads.
constexpr uint64_t kBytesForParts = 16 << 20;
// The history's rows are made in windows of a share of the totals'
// history, within these bounds.
constexpr uint64_t kMinWindow = 16 << 20;
constexpr uint64_t kMaxWindow = 3ULL << 30;

const char* const kChanged = "the totals file changed while the result was made from it";

// The cells of a history line that the building reads, as the totals'
// reader would hold its row.
struct Row {
  std::string_view status, listId, user, exe, path;
};

// Cuts history lines into rows as the totals' reader does: the usual line
// of five cells, none empty, without a table; any other through a table
// of the history's header, which refuses what the reader refuses.
class RowReader {
 public:
  RowReader(std::string name, std::string header) : name_(std::move(name)), header_(std::move(header)) {}

  // False for a line the reader refuses; its log line goes to `refused`
  // when given.
  bool read(std::string_view raw, Row& row, std::vector<std::string>* refused) {
    std::string_view line = raw;
    const size_t cr = raw.find('\r');
    bool odd = false;
    if (cr != std::string_view::npos) {
      if (cr + 1 == raw.size()) {
        line = raw.substr(0, cr);
      } else {
        text_ = sectioned::withoutCr(raw);
        line = text_;
        odd = true;
      }
    }
    if (!odd && plain(line, row)) return true;
    if (odd_ == nullptr) odd_ = std::make_unique<MultiTable>(name_, header_);
    odd_->clear();
    odd_->setColumns(header_, "\t");
    int r;
    {
      // Logged by the caller, once.
      LogHold quiet;
      r = odd_->addRowText(line, "\t");
    }
    if (r < 0) {
      if (refused != nullptr) {
        refused->push_back("MULTI TABLE ADD FALSE : " + Logger::excerpt(line));
        refused->push_back("TLS " + name_.substr(1) + " INSERT FALE : " + Logger::excerpt(line));
      }
      return false;
    }
    odd_->rowCells(r, cells_);
    auto cell = [&](size_t c) { return c < cells_.size() ? cells_[c] : std::string_view(); };
    row = {cell(0), cell(1), cell(2), cell(3), cell(4)};
    return true;
  }

 private:
  // Five cells, none empty.
  static bool plain(std::string_view line, Row& row) {
    size_t tab[4];
    size_t from = 0;
    for (size_t i = 0; i < 4; ++i) {
      const size_t at = line.find('\t', from);
      if (at == std::string_view::npos || at == from) return false;
      tab[i] = at;
      from = at + 1;
    }
    if (from >= line.size() || line.find('\t', from) != std::string_view::npos) return false;
    row.status = line.substr(0, tab[0]);
    row.listId = line.substr(tab[0] + 1, tab[1] - tab[0] - 1);
    row.user = line.substr(tab[1] + 1, tab[2] - tab[1] - 1);
    row.exe = line.substr(tab[2] + 1, tab[3] - tab[2] - 1);
    row.path = line.substr(tab[3] + 1);
    return true;
  }

  std::string name_, header_;
  std::string text_;
  std::unique_ptr<MultiTable> odd_;
  std::vector<std::string_view> cells_;
};

// The entry whose installation a history line is, the line cut into `row`
// and `in`; nullptr for a line the reader refuses (its log line goes to
// `refused` when given) or that belongs to no item.
const Entry* entryOfLine(RowReader& reader, std::string_view line, const resultbuild::Entries& entries,
                         Row& row, Installation& in, std::vector<std::string>* refused = nullptr) {
  if (!reader.read(line, row, refused)) return nullptr;
  if (!resultbuild::numbered(row.status, row.listId, in)) return nullptr;
  in.user = row.user;
  return entries.of(in);
}

// The USERINFO_ID that a result's history row holds for a totals row's
// cell: the number it reads as.
std::string_view userText(std::string_view user, std::string& scratch) {
  int u = 0;
  if (resultbuild::plainNumber(user, u)) return user;
  scratch = AppUtil::intToText(AppUtil::toInt(user));
  return scratch;
}

// The bytes of a result history row but for its SW_ID: "\t<user>\t<exe>\t
// <path>\r\n".
uint64_t rowBytes(std::string_view user, const Row& row) {
  return 5 + user.size() + row.exe.size() + row.path.size();
}

// What one pass found in one run of the history.
struct PartCounts {
  std::vector<size_t> rows;     // per entry
  std::vector<uint64_t> bytes;  // per entry: its rows' bytes but the SW_IDs
  std::vector<int> brandPcs;    // per entry
  std::vector<std::string> refused;
  uint64_t checksum = 0;
  bool read = true;
};

// One installation of a program whose install count was lowered: its PC
// (the number its USERINFO_ID reads as) and its row's bytes but the SW_ID.
struct Unit {
  int pc;
  uint32_t bytes;
};

struct Remarked {
  int program, maxCount, newCount;
  bool perPc;
};

}  // namespace

struct StreamedResult::State {
  TlsFile& tls;
  Tuning tuning;
  std::string path;
  platform::RandomAccessFile file;
  uint64_t size = 0;
  std::vector<uint64_t> cuts;  // the runs of the history's lines
  std::string name, header;    // the history's section name and header
  resultbuild::Plan plan;
  std::vector<PartCounts> counts;
  std::vector<Remarked> remarks;
  bool built = false;

  State(TlsFile& t, Tuning u) : tls(t), tuning(u) {}

  size_t parts() const { return cuts.size() - 1; }

  // Calls visit(run, line) for the history lines of every run, each run
  // on a thread of its own; false when a read fails. `sums` receive each
  // run's checksum.
  template <typename Visit>
  bool eachLine(std::vector<uint64_t>& sums, Visit visit) {
    const size_t n = parts();
    sums.assign(n, 0);
    std::vector<char> ok(n, 1);
    const uint64_t end = cuts.back();
    auto work = [&](size_t p) {
      sectioned::PieceLines lines(file, tuning.pieceBytes);
      ok[p] = lines.forEach(cuts[p], cuts[p + 1],
                            [&](std::string_view line, uint64_t after) {
                              // The section's last line is its end marker.
                              if (after >= end) return false;
                              visit(p, line);
                              return true;
                            })
                  ? 1
                  : 0;
      sums[p] = lines.checksum();
    };
    std::vector<std::thread> others;
    for (size_t p = 1; p < n; ++p) others.emplace_back(work, p);
    work(0);
    for (std::thread& t : others) t.join();
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
  }

  // Whether the file is as it was when the history was first read: its size,
  // and the bytes of each run (`sums`) against those of the counting pass.
  bool unchanged(const std::vector<uint64_t>& sums) const {
    uint64_t now = 0;
    if (!platform::fileSize(path, now) || now != size) return false;
    for (size_t p = 0; p < parts(); ++p)
      if (sums[p] != counts[p].checksum) return false;
    return true;
  }
};

StreamedResult::StreamedResult(TlsFile& tls) : StreamedResult(tls, Tuning()) {}

StreamedResult::StreamedResult(TlsFile& tls, Tuning tuning) : state_(std::make_unique<State>(tls, tuning)) {}

StreamedResult::~StreamedResult() = default;

bool StreamedResult::loadTotals(const std::string& path) {
  State& s = *state_;
  if (!s.tls.loadWithoutHistory(path)) return false;
  const MultiTable& history = s.tls.history();
  s.path = path;
  s.name = history.name();
  for (const std::string& h : history.header()) s.header += (s.header.empty() ? "" : "\t") + h;
  int err = 0;
  if (!datainput::openDataFile(path, s.file, err)) {
    Logger::instance().write("TLS FILE OPEN FAIL : " + datainput::failureText(err));
    return false;
  }
  s.size = s.file.size();
  const uint64_t begin = static_cast<uint64_t>(history.sectionStart());
  const uint64_t end = static_cast<uint64_t>(history.sectionEnd());
  if (end > s.size || begin > end) {
    Logger::instance().write(std::string("TLS FILE OPEN FAIL : ") + kChanged);
    return false;
  }
  size_t parts = s.tuning.parts;
  if (parts == 0)
    parts = end - begin >= kBytesForParts ? std::min<size_t>(kMaxParts, platform::usableProcessors()) : 1;
  if (!sectioned::cutAtLines(s.file, begin, end, parts, s.cuts)) {
    Logger::instance().write(std::string("TLS FILE OPEN FAIL : ") + kChanged);
    return false;
  }
  return true;
}

bool StreamedResult::build(const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message) {
  State& s = *state_;
  resultbuild::Plan& plan = s.plan;
  if (!resultbuild::plan(s.tls, items, plan, message)) return false;
  resultbuild::Entries& entries = plan.entries;
  const size_t n = s.parts();
  const size_t entryCount = entries.entries.size();
  s.counts.assign(n, PartCounts());
  for (PartCounts& c : s.counts) {
    c.rows.assign(entryCount, 0);
    c.bytes.assign(entryCount, 0);
    c.brandPcs.assign(entryCount, 0);
  }
  std::vector<RowReader> readers;
  for (size_t p = 0; p < n; ++p) readers.emplace_back(s.name, s.header);
  std::vector<uint64_t> sums;
  std::vector<std::string> scratch(n);
  const bool read = s.eachLine(sums, [&](size_t p, std::string_view line) {
    Row row;
    PartCounts& c = s.counts[p];
    Installation in;
    const Entry* e = entryOfLine(readers[p], line, entries, row, in, &c.refused);
    if (e == nullptr) return;
    const size_t k = static_cast<size_t>(e - entries.entries.data());
    ++c.rows[k];
    c.bytes[k] += rowBytes(userText(row.user, scratch[p]), row);
    if (e->countsBrandPcs && plan.isBrandPc(in.user)) ++c.brandPcs[k];
  });
  for (size_t p = 0; p < n; ++p) s.counts[p].checksum = sums[p];
  // The rows the totals' reader refuses are logged as it logs them.
  for (const PartCounts& c : s.counts)
    for (const std::string& line : c.refused) Logger::instance().write(line);
  if (!read || !s.unchanged(sums)) {
    Logger::instance().write(std::string("TLS FILE OPEN FAIL : ") + kChanged);
    message = msg::text(msg::kCannotRead) + codepage::nativeToCp949(s.path) + " (" + kChanged + ")";
    return false;
  }
  for (const PartCounts& c : s.counts)
    for (size_t k = 0; k < entryCount; ++k) {
      entries.entries[k].installations += c.rows[k];
      entries.entries[k].brandPcs += c.brandPcs[k];
    }
  resultbuild::addRows(s.tls, plan, rst);
  rst.setLoaded(true);
  rst.setChanged(false);
  s.built = true;
  return true;
}

ResultGrid::Remark StreamedResult::remark() {
  return [this](int program, int maxCount, int newCount, bool perPc) {
    state_->remarks.push_back({program, maxCount, newCount, perPc});
  };
}

bool StreamedResult::save(RstFile& rst, const std::string& path, ResultGrid::Random random) {
  State& s = *state_;
  rst.setLoaded(false);
  auto fail = [&](const std::string& reason) {
    Logger::instance().write("RST CREATE FAIL : " + reason);
    return false;
  };
  if (!s.built) return fail("no result was built");
  const resultbuild::Plan& plan = s.plan;
  const std::vector<resultbuild::Checked>& chosen = plan.chosen;
  const resultbuild::Entries& entries = plan.entries;
  const size_t n = s.parts();
  const size_t items = chosen.size();
  const std::vector<int> indexOf = rst.storedProgramIndexes();

  // The item of each program row.
  std::vector<int> itemOfRow(indexOf.size(), -1);
  for (size_t i = 0; i < items; ++i)
    if (chosen[i].row >= 0 && static_cast<size_t>(chosen[i].row) < itemOfRow.size())
      itemOfRow[static_cast<size_t>(chosen[i].row)] = static_cast<int>(i);
  // The items whose installations the grid's edits re-marked.
  std::vector<char> remarked(items, 0);
  for (const Remarked& r : s.remarks)
    if (r.program >= 0 && static_cast<size_t>(r.program) < itemOfRow.size() &&
        itemOfRow[static_cast<size_t>(r.program)] >= 0)
      remarked[static_cast<size_t>(itemOfRow[static_cast<size_t>(r.program)])] = 1;

  // Each installation of the re-marked items, from one more pass.
  std::vector<std::vector<std::vector<Unit>>> unitsIn(n, std::vector<std::vector<Unit>>(items));
  std::vector<uint64_t> sums;
  if (!s.remarks.empty()) {
    std::vector<RowReader> readers;
    for (size_t p = 0; p < n; ++p) readers.emplace_back(s.name, s.header);
    std::vector<std::string> scratch(n);
    const bool read = s.eachLine(sums, [&](size_t p, std::string_view line) {
      Row row;
      Installation in;
      const Entry* e = entryOfLine(readers[p], line, entries, row, in);
      if (e == nullptr) return;
      for (size_t i : e->items) {
        if (!remarked[i]) continue;
        const std::string_view user = userText(row.user, scratch[p]);
        unitsIn[p][i].push_back({AppUtil::toInt(user), static_cast<uint32_t>(rowBytes(user, row))});
      }
    });
    if (!read || !s.unchanged(sums)) return fail(codepage::nativeToCp949(s.path) + ": " + kChanged);
  }

  // The installations set aside, by the grid's rules and in the order of
  // its edits, each edit drawing as many numbers as the program has units
  // (installations, or PCs for a package); the last edit of a program is
  // the one that stands.
  if (!random) {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    random = [engine] { return static_cast<uint32_t>((*engine)()); };
  }
  std::vector<std::vector<char>> aside(items);
  for (const Remarked& r : s.remarks) {
    if (r.program < 0 || static_cast<size_t>(r.program) >= itemOfRow.size()) continue;
    const int item = itemOfRow[static_cast<size_t>(r.program)];
    if (item < 0) continue;
    const size_t i = static_cast<size_t>(item);
    std::vector<size_t> unitOf;
    size_t units = 0;
    std::unordered_map<int, size_t> unitOfPc;
    for (size_t p = 0; p < n; ++p)
      for (const Unit& u : unitsIn[p][i]) {
        if (!r.perPc) {
          unitOf.push_back(units++);
          continue;
        }
        auto [it, added] = unitOfPc.try_emplace(u.pc, units);
        if (added) ++units;
        unitOf.push_back(it->second);
      }
    const std::vector<char> unitAside =
        ResultGrid::setAside(units, static_cast<long long>(r.maxCount) - r.newCount, random);
    aside[i].assign(unitOf.size(), 0);
    for (size_t k = 0; k < unitOf.size(); ++k) aside[i][k] = unitAside[unitOf[k]];
  }

  // The bytes each run writes of each item, and where: the program rows'
  // order, each item's installations in history order.
  std::vector<std::string> idText(items);
  std::vector<std::vector<uint64_t>> bytesIn(n, std::vector<uint64_t>(items, 0));
  for (size_t i = 0; i < items; ++i) {
    const resultbuild::Checked& c = chosen[i];
    if (c.row < 0 || indexOf[static_cast<size_t>(c.row)] < 0) continue;
    idText[i] = AppUtil::intToText(indexOf[static_cast<size_t>(c.row)]);
    size_t all = 0;
    for (size_t p = 0; p < n; ++p) all += s.counts[p].rows[c.entry];
    // (The re-marking pass met as many installations as the counting.)
    if (!aside[i].empty() && aside[i].size() != all)
      return fail(codepage::nativeToCp949(s.path) + ": " + kChanged);
    size_t ordinal = 0;
    for (size_t p = 0; p < n; ++p) {
      const size_t rows = s.counts[p].rows[c.entry];
      uint64_t bytes = s.counts[p].bytes[c.entry] + rows * idText[i].size();
      if (!aside[i].empty()) {
        for (size_t k = 0; k < rows; ++k)
          if (aside[i][ordinal + k] != 0) bytes -= unitsIn[p][i][k].bytes + idText[i].size();
      }
      ordinal += rows;
      bytesIn[p][i] = bytes;
    }
  }
  std::vector<std::vector<std::vector<Unit>>>().swap(unitsIn);

  // The items in the order of their rows in the file, and where each
  // run's rows of each begin and end (relative to the history's rows).
  std::vector<size_t> itemsInOrder;
  for (size_t row = 0; row < itemOfRow.size(); ++row)
    if (itemOfRow[row] >= 0 && !idText[static_cast<size_t>(itemOfRow[row])].empty())
      itemsInOrder.push_back(static_cast<size_t>(itemOfRow[row]));
  std::vector<std::vector<uint64_t>> at(n, std::vector<uint64_t>(items, 0));
  std::vector<uint64_t> itemStart(items, 0), itemEnd(items, 0);
  uint64_t place = 0;
  for (size_t i : itemsInOrder) {
    itemStart[i] = place;
    for (size_t p = 0; p < n; ++p) {
      at[p][i] = place;
      place += bytesIn[p][i];
    }
    itemEnd[i] = place;
  }

  SafeFile file;
  int err = file.open(path);
  if (err != 0) return fail(datainput::failureText(err));
  // No file is made that the readers would refuse.
  file.limitSize(datainput::maxFileBytes());
  TextStream stream(TextStream::intoSafeFile, &file);
  rst.writeStoredHead(stream);
  stream.flush();

  // The history's rows in windows of neighbouring items, each made whole in
  // memory from one more pass over the totals' history (every run's rows of
  // an item go straight to their places) and written as it stands.
  const uint64_t history = s.cuts.back() - s.cuts.front();
  const uint64_t budget = s.tuning.bufferBytes != 0
                              ? s.tuning.bufferBytes
                              : std::clamp<uint64_t>(history / 3, kMinWindow, kMaxWindow);
  std::vector<char> inWindow(items, 0);
  std::vector<std::vector<uint64_t>> next(n, std::vector<uint64_t>(items, 0));
  std::vector<std::vector<size_t>> ordinal(n, std::vector<size_t>(items, 0));
  std::vector<RowReader> readers;
  for (size_t p = 0; p < n; ++p) readers.emplace_back(s.name, s.header);
  std::vector<std::string> scratch(n);
  std::vector<char> fits(n, 1);
  // The windows: each at least one item, more while they fit the budget.
  std::vector<size_t> windowStarts;
  uint64_t largest = 0;
  for (size_t first = 0; first < itemsInOrder.size();) {
    size_t last = first + 1;
    const uint64_t from = itemStart[itemsInOrder[first]];
    while (last < itemsInOrder.size() && itemEnd[itemsInOrder[last]] - from <= budget) ++last;
    windowStarts.push_back(first);
    largest = std::max(largest, itemEnd[itemsInOrder[last - 1]] - from);
    first = last;
  }
  windowStarts.push_back(itemsInOrder.size());
  // (Bytes that every row of a window overwrites: none is set first.)
  std::unique_ptr<char[]> window(largest > 0 ? new char[static_cast<size_t>(largest)] : nullptr);
  for (size_t w = 0; w + 1 < windowStarts.size(); ++w) {
    const size_t first = windowStarts[w], last = windowStarts[w + 1];
    const uint64_t from = itemStart[itemsInOrder[first]];
    const uint64_t to = itemEnd[itemsInOrder[last - 1]];
    std::fill(inWindow.begin(), inWindow.end(), 0);
    for (size_t k = first; k < last; ++k) {
      const size_t i = itemsInOrder[k];
      inWindow[i] = 1;
      size_t before = 0;
      for (size_t p = 0; p < n; ++p) {
        next[p][i] = at[p][i] - from;
        ordinal[p][i] = before;
        before += s.counts[p].rows[chosen[i].entry];
      }
    }
    char* const out = window.get();
    const bool read = s.eachLine(sums, [&](size_t p, std::string_view line) {
      // Lines of items outside the window are passed over on their first
      // two cells where the line is of the plain form (no CR but at its
      // end: the cells are those the reader would cut).
      const size_t cr = line.find('\r');
      if (cr == std::string_view::npos || cr + 1 == line.size()) {
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 != std::string_view::npos) {
          Installation quick;
          if (!resultbuild::numbered(line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), quick)) return;
          const Entry* e = entries.of(quick);
          if (e == nullptr) return;
          bool any = false;
          for (size_t i : e->items) any = any || inWindow[i] != 0;
          if (!any) return;
        }
      }
      Row row;
      Installation in;
      const Entry* e = entryOfLine(readers[p], line, entries, row, in);
      if (e == nullptr) return;
      for (size_t i : e->items) {
        if (!inWindow[i]) continue;
        const size_t k = ordinal[p][i]++;
        if (!aside[i].empty() && (k >= aside[i].size() || aside[i][k] != 0)) continue;
        const std::string_view user = userText(row.user, scratch[p]);
        const std::string_view id = idText[i];
        const uint64_t size = id.size() + rowBytes(user, row);
        uint64_t& pos = next[p][i];
        // (More than the counting found: the file changed.)
        if (pos + size > at[p][i] - from + bytesIn[p][i]) {
          fits[p] = 0;
          return;
        }
        char* o = out + pos;
        auto put = [&o](std::string_view text) {
          std::memcpy(o, text.data(), text.size());
          o += text.size();
        };
        put(id);
        *o++ = '\t';
        put(user);
        *o++ = '\t';
        put(row.exe);
        *o++ = '\t';
        put(row.path);
        *o++ = '\r';
        *o++ = '\n';
        pos += size;
      }
    });
    if (!read) return fail(codepage::nativeToCp949(s.path) + ": " + kChanged);
    // Every run wrote the rows that the counting found, no more, no fewer,
    // from the same bytes.
    bool same = s.unchanged(sums) && std::all_of(fits.begin(), fits.end(), [](char c) { return c != 0; });
    for (size_t k = first; k < last && same; ++k) {
      const size_t i = itemsInOrder[k];
      for (size_t p = 0; p < n && same; ++p)
        if (next[p][i] + from != at[p][i] + bytesIn[p][i]) same = false;
    }
    if (!same) return fail(codepage::nativeToCp949(s.path) + ": " + kChanged);
    if (!file.write(std::string_view(out, static_cast<size_t>(to - from)))) break;  // the commit tells why
  }
  window.reset();
  file.write(DataFile::endMarker(rst.history().name()) + "\r\n");
  err = file.commit();
  if (err != 0) return fail(datainput::failureText(err));
  rst.setLoaded(true);
  rst.setChanged(true);
  return true;
}
