#include "result/ResultBuilder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "core/RowPlacement.h"
#include "core/WholeLines.h"
#include "platform/Platform.h"
#include "result/RstFile.h"

namespace {

std::string number3(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%03d", n);
  return buffer;
}

void join(std::string& line, std::initializer_list<std::string_view> cells) {
  line.clear();
  bool first = true;
  for (std::string_view c : cells) {
    if (!first) line += '\t';
    line += c;
    first = false;
  }
}

}  // namespace

std::vector<ProgramListItem> defaultProgramList(const TlsFile& tls) {
  std::vector<ProgramListItem> items;
  int n = 0;
  const struct {
    const MultiTable& table;
    const char* kind;
  } lists[] = {{tls.packageList(), "0"}, {tls.swList(), "1"}, {tls.keyList(), "2"}, {tls.addList(), "3"}};
  size_t total = 0;
  for (const auto& l : lists) total += static_cast<size_t>(l.table.rowCount());
  items.reserve(total);
  for (const auto& l : lists)
    for (int r = 0; r < l.table.rowCount(); ++r)
      items.push_back({number3(++n), l.kind, std::string_view(l.kind) != "2"});
  return items;
}

namespace {

// At most this many threads read a history of at least so many rows.
constexpr unsigned kMaxThreads = 8;
constexpr int kRowsForThreads = 1 << 18;

// A cell in the form AppUtil::intToText() gives a number of up to nine
// digits: no sign, no leading zero.
bool plainNumber(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// What the building needs of one history row: its STATUS and LIST_ID as
// numbers (when they are in the plain form that the program list's kinds and
// numbers name; a row in any other form belongs to no item), its USERINFO_ID
// cell and, for a row held as its cells joined by tabs, its bytes from
// USERINFO_ID on.
struct Installation {
  int kind = -1, listId = -1;
  std::string_view user;
  std::string_view fromUser;  // empty: the row is read cell by cell
};

bool numbered(std::string_view status, std::string_view listId, Installation& out) {
  if (status.size() != 1 || status[0] < '0' || status[0] > '3') return false;
  if (!plainNumber(listId, out.listId)) return false;
  out.kind = status[0] - '0';
  return true;
}

// Reads the bytes of a row held as its cells joined by tabs (in the usual
// order; none empty, as many as the header has): 1 when it belongs to an
// item, 0 when not, -1 when the bytes are too short to tell.
int readBytes(std::string_view bytes, Installation& out) {
  const size_t t1 = bytes.find('\t');
  const size_t t2 = t1 == std::string_view::npos ? t1 : bytes.find('\t', t1 + 1);
  const size_t t3 = t2 == std::string_view::npos ? t2 : bytes.find('\t', t2 + 1);
  if (t3 == std::string_view::npos) return -1;
  if (!numbered(bytes.substr(0, t1), bytes.substr(t1 + 1, t2 - t1 - 1), out)) return 0;
  out.user = bytes.substr(t2 + 1, t3 - t2 - 1);
  out.fromUser = bytes.substr(t2 + 1);
  return 1;
}

class HistoryReader {
 public:
  explicit HistoryReader(const MultiTable& history) : history_(history) {
    const int status = history.findColumn("STATUS"), listId = history.findColumn("LIST_ID"),
              user = history.findColumn("USERINFO_ID"), exe = history.findColumn("EXE_FILE"),
              path = history.findColumn("PATH");
    status_ = status;
    listId_ = listId;
    user_ = user;
    exe_ = exe;
    path_ = path;
    // The usual order, in which a row's bytes are read without cutting it.
    bytesInOrder_ =
        status == 0 && listId == 1 && user == 2 && exe == 3 && path == 4 && history.header().size() == 5;
  }

  // Calls `fn(h, installation)` for every history row `h` that belongs to
  // an item, in history order.
  template <typename Fn>
  void forEach(Fn fn) {
    Installation in;
    WholeLines::forEachRowBytes(history_, [&](int h, std::string_view bytes, char trail) {
      if (read(h, bytesInOrder_ && trail == 0 ? bytes : std::string_view(), in)) fn(h, in);
    });
  }

 private:
  // Fills `out` for row `h`, whose bytes are `bytes` (empty: the row is read
  // cell by cell); false when the row belongs to no item.
  bool read(int h, std::string_view bytes, Installation& out) {
    out = Installation();
    if (!bytes.empty()) {
      const int got = readBytes(bytes, out);
      if (got >= 0) return got == 1;
    }
    cut(h);
    if (!numbered(cell(h, status_), cell(h, listId_), out)) return false;
    out.user = cell(h, user_);
    return true;
  }

 public:
  // Cuts row `h` into its cells for cell().
  void cut(int h) {
    if (cutRow_ == h) return;
    history_.rowCells(h, cells_);
    cutRow_ = h;
  }
  // A cell of the row last cut (a row too short for a column answers as
  // cellView does).
  std::string_view cell(int h, int column) const {
    return cutRow_ == h && column >= 0 && static_cast<size_t>(column) < cells_.size()
               ? cells_[static_cast<size_t>(column)]
               : history_.cellView(h, column);
  }
  int exeColumn() const { return exe_; }
  int pathColumn() const { return path_; }
  // Rows are in the usual column order, read from their bytes.
  bool inOrder() const { return bytesInOrder_; }

 private:
  const MultiTable& history_;
  int status_ = -1, listId_ = -1, user_ = -1, exe_ = -1, path_ = -1;
  bool bytesInOrder_ = false;
  std::vector<std::string_view> cells_;
  int cutRow_ = -1;
};

}  // namespace

bool buildResult(TlsFile& tls, const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message,
                 const BuildProgress& progress) {
  int checked = 0;
  for (const ProgramListItem& item : items)
    if (item.checked) ++checked;
  if (checked == 0) {
    message = msg::text(msg::kNothingSelected);
    return false;
  }
  message.clear();

  const MultiTable& packages = tls.packageList();
  const MultiTable& programs = tls.swList();
  const MultiTable& keys = tls.keyList();
  const MultiTable& adds = tls.addList();
  const MultiTable& users = tls.userInfo();
  const int P = packages.rowCount(), S = programs.rowCount(), K = keys.rowCount();
  if (progress) progress(0, checked);

  MultiTable& resultUsers = rst.userInfo();
  MultiTable& resultPrograms = rst.swList();
  MultiTable& resultHistory = rst.history();
  for (int u = 0; u < users.rowCount(); ++u) resultUsers.addRowText(users.rowText(u), "\t");

  const int pcKinds = users.findColumn("PC_KINDS");
  // (A missing row or column answers an error text, never "0".)
  auto isBrandPc = [&](int u) { return users.cellView(u, pcKinds) == "0"; };

  // The totals row that a checked item names: its list and index (false:
  // none; a negative index, and (which the view's own list never gives) a
  // kind or number naming no totals row, make no result row).
  const MultiTable* const lists[] = {&packages, &programs, &keys, &adds};
  auto entryOf = [&](const ProgramListItem& item, int& kind, int& index) {
    const int n = AppUtil::toInt(item.number);
    kind = -1;
    index = -1;
    if (item.kind == "0") {
      kind = 0;
      index = n - 1;
    } else if (item.kind == "1") {
      kind = 1;
      index = n - 1 - P;
    } else if (item.kind == "2") {
      kind = 2;
      index = n - 1 - P - S;
    } else if (item.kind == "3") {
      kind = 3;
      index = n - 1 - P - S - K;
    }
    return kind >= 0 && n >= 1 && index >= 0 && index < lists[kind]->rowCount();
  };

  // The installations of an item are the history rows with its kind and
  // list number, in history order. Rather than visiting them item by item
  // all over the history, the history is read twice in its own order: once
  // to count each item's installations, once to write each where its item's
  // rows begin in the result.
  struct Entry {
    int kind, index;
    size_t installations = 0;
    int brandPcs = 0;
    bool countsBrandPcs = false;
    std::vector<size_t> items;  // the checked items naming it (usually one)
  };
  std::vector<Entry> entries;
  std::vector<int> entryOfRow[4];  // list index -> entry, -1: none
  struct Checked {
    size_t entry;
    int row = -1;     // its result row; -1: refused
    size_t next = 0;  // the place of its next installation
  };
  std::vector<Checked> chosen;
  for (const ProgramListItem& item : items) {
    int kind = -1, index = -1;
    if (!item.checked || !entryOf(item, kind, index)) continue;
    std::vector<int>& of = entryOfRow[kind];
    if (of.empty()) of.assign(static_cast<size_t>(lists[kind]->rowCount()), -1);
    int& e = of[static_cast<size_t>(index)];
    if (e < 0) {
      e = static_cast<int>(entries.size());
      entries.push_back({kind, index, 0, 0, false, {}});
      entries.back().countsBrandPcs =
          kind == 1 && programs.cellView(index, programs.findColumn("DB_ID")) == "0";
    }
    entries[static_cast<size_t>(e)].items.push_back(chosen.size());
    chosen.push_back({static_cast<size_t>(e)});
  }
  auto entryFor = [&](const Installation& in) -> Entry* {
    const std::vector<int>& of = entryOfRow[in.kind];
    if (static_cast<size_t>(in.listId) >= of.size() || of[static_cast<size_t>(in.listId)] < 0) return nullptr;
    return &entries[static_cast<size_t>(of[static_cast<size_t>(in.listId)])];
  };

  const MultiTable& tlsHistory = tls.history();
  HistoryReader reader(tlsHistory);
  // A large history kept as its lines is read in runs of lines on several
  // threads; any other on this one.
  std::vector<std::string_view> runs;
  {
    const unsigned threads = std::min(kMaxThreads, platform::usableProcessors());
    char trail = 0;
    if (reader.inOrder() && threads > 1 && tlsHistory.rowCount() >= kRowsForThreads)
      runs = WholeLines::runs(tlsHistory, threads, trail);
    if (trail != 0) runs.clear();
  }
  const size_t parts = std::max<size_t>(1, runs.size());
  // Calls fn(h, installation) for the rows of part `p` that belong to an
  // item (h is -1 for rows read from a run: their bytes tell all).
  auto visitPart = [&](size_t p, const std::function<void(int, const Installation&)>& fn) {
    if (runs.empty()) {
      reader.forEach(fn);
      return;
    }
    Installation in;
    WholeLines::forEachLineIn(runs[p], [&](std::string_view bytes) {
      in = Installation();
      if (readBytes(bytes, in) == 1) fn(-1, in);
    });
  };
  auto onEveryPart = [&](const std::function<void(size_t)>& work) {
    std::vector<std::thread> others;
    for (size_t p = 1; p < parts; ++p) others.emplace_back(work, p);
    work(0);
    for (std::thread& t : others) t.join();
  };

  // Which PCs are brand-name PCs, looked up before the threads start.
  std::vector<char> brandPc;
  for (const Entry& e : entries)
    if (e.countsBrandPcs) {
      brandPc.resize(static_cast<size_t>(users.rowCount()));
      for (int u = 0; u < users.rowCount(); ++u) brandPc[static_cast<size_t>(u)] = isBrandPc(u) ? 1 : 0;
      break;
    }
  // How many installations and brand-name PCs each entry has in each part.
  std::vector<std::vector<size_t>> countsIn(parts, std::vector<size_t>(entries.size(), 0));
  std::vector<std::vector<int>> brandPcsIn(parts, std::vector<int>(entries.size(), 0));
  onEveryPart([&](size_t p) {
    std::vector<size_t>& counts = countsIn[p];
    std::vector<int>& brandPcs = brandPcsIn[p];
    visitPart(p, [&](int, const Installation& in) {
      Entry* e = entryFor(in);
      if (e == nullptr) return;
      const size_t k = static_cast<size_t>(e - entries.data());
      ++counts[k];
      if (e->countsBrandPcs) {
        int u = 0;
        if (!plainNumber(in.user, u)) u = AppUtil::toInt(in.user);
        if (u >= 0 && static_cast<size_t>(u) < brandPc.size() && brandPc[static_cast<size_t>(u)] != 0)
          ++brandPcs[k];
      }
    });
  });
  for (size_t p = 0; p < parts; ++p)
    for (size_t k = 0; k < entries.size(); ++k) {
      entries[k].installations += countsIn[p][k];
      entries[k].brandPcs += brandPcsIn[p][k];
    }

  // The program rows in the items' order, and where each one's
  // installations go.
  std::string line;
  size_t placed = 0;
  for (Checked& c : chosen) {
    const Entry& e = entries[c.entry];
    const MultiTable& list = *lists[e.kind];
    const int index = e.index;
    const std::string count = list.cell(index, "COUNT");
    if (e.kind == 0) {
      join(line, {list.cell(index, "DB_ID"), "0", "1", list.cell(index, "COMPANY"),
                  list.cell(index, "PRODUCT"), "-", "-", count, "0", list.cell(index, "PRICE"), count, "N"});
    } else if (e.kind == 1) {
      join(line,
           {list.cell(index, "DB_ID"), "1", list.cell(index, "GUBUN"), list.cell(index, "DISP_COMPANY"),
            list.cell(index, "DISP_PRODUCT"), list.cell(index, "VERSION"), list.cell(index, "ORIGINAL_FILE"),
            count, AppUtil::intToText(e.brandPcs), list.cell(index, "PRICE"), count, "N"});
    } else {
      join(line,
           {"0", AppUtil::intToText(e.kind), "1", list.cell(index, "COMPANY"), list.cell(index, "PRODUCT"),
            list.cell(index, "VERSION"), list.cell(index, "ORIGINAL_FILE"), count, "0", "0", count, "N"});
    }
    c.row = resultPrograms.addRowText(line, "\t");
    if (c.row < 0) continue;
    c.next = placed;
    placed += e.installations;
  }

  // Reported as the installations are written: one step per item.
  const size_t steps = chosen.size();
  size_t reported = 0;
  auto report = [&](size_t upTo) {
    if (!progress) return;
    for (; reported < upTo; ++reported) progress(static_cast<int>(reported + 1), checked);
  };

  RowPlacement placement(resultHistory, placed, tlsHistory, 3, 'N');
  const int first = placement.first();
  // Where each part's installations of each checked item begin.
  std::vector<std::vector<size_t>> nextIn(parts, std::vector<size_t>(chosen.size(), 0));
  for (size_t i = 0; i < chosen.size(); ++i) {
    size_t at = chosen[i].next;
    for (size_t p = 0; p < parts; ++p) {
      nextIn[p][i] = at;
      at += countsIn[p][chosen[i].entry];
    }
  }
  // Rows that cannot stay where the totals hold them, set on this thread
  // once the parts are done.
  struct Later {
    int at;
    std::string line;
  };
  std::vector<std::vector<Later>> laterIn(parts);
  std::atomic<size_t> writtenInAll{0};
  if (placed > 0)
    onEveryPart([&](size_t p) {
      std::vector<size_t>& next = nextIn[p];
      std::vector<Later>& later = laterIn[p];
      size_t done = 0;
      visitPart(p, [&](int h, const Installation& in) {
        const Entry* e = entryFor(in);
        if (e == nullptr) return;
        for (size_t i : e->items) {
          const Checked& c = chosen[i];
          if (c.row < 0) continue;
          const int at = first + static_cast<int>(next[i]++);
          int u = 0;
          // The user index, program file and folder stay where the totals
          // hold them when the user index is in its plain decimal form; any
          // other form is written as the number it reads as.
          if (!in.fromUser.empty() && plainNumber(in.user, u) && placement.set(at, c.row, in.fromUser))
            continue;
          std::string_view exeFile, path;
          if (!in.fromUser.empty()) {
            // USERINFO_ID, EXE_FILE and PATH, none empty.
            const size_t t1 = in.fromUser.find('\t'), t2 = in.fromUser.find('\t', t1 + 1);
            exeFile = in.fromUser.substr(t1 + 1, t2 - t1 - 1);
            path = in.fromUser.substr(t2 + 1);
          } else {
            reader.cut(h);
            exeFile = reader.cell(h, reader.exeColumn());
            path = reader.cell(h, reader.pathColumn());
          }
          Later row{at, {}};
          join(row.line,
               {AppUtil::intToText(c.row), AppUtil::intToText(AppUtil::toInt(in.user)), exeFile, path, "N"});
          later.push_back(std::move(row));
        }
        // Progress is told on this thread only.
        if (++done % 4096 == 0 || parts == 1) {
          const size_t all = writtenInAll.fetch_add(parts == 1 ? 1 : 4096) + (parts == 1 ? 1 : 4096);
          if (p == 0 && steps > 0) report(std::min(all, placed) * steps / placed);
        }
      });
    });
  std::vector<int> refused;
  for (const std::vector<Later>& later : laterIn)
    for (const Later& row : later)
      if (!placement.setText(row.at, row.line)) refused.push_back(row.at);
  std::sort(refused.begin(), refused.end());
  // A row the table would not take is left out, as adding it would.
  for (auto r = refused.rbegin(); r != refused.rend(); ++r) resultHistory.removeRow(*r);
  report(steps);
  rst.setLoaded(true);
  rst.setChanged(false);
  return true;
}

bool selectPrograms(std::vector<ProgramListItem>& items, const std::string& choice, std::string& badPiece) {
  badPiece.clear();
  if (choice == "default") return true;
  if (choice == "all") {
    for (ProgramListItem& item : items) item.checked = true;
    return true;
  }
  for (ProgramListItem& item : items) item.checked = false;
  for (const std::string& piece : AppUtil::split(choice, ",")) {
    const int n = piece.empty() ? -1 : AppUtil::toInt(piece);
    if (n < 1 || static_cast<size_t>(n) > items.size()) {
      badPiece = piece;
      return false;
    }
    items[static_cast<size_t>(n - 1)].checked = true;
  }
  return true;
}
