#include "result/InstallationPlacement.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/AppUtil.h"
#include "core/RowPlacement.h"
#include "core/WholeLines.h"
#include "platform/Platform.h"

namespace resultbuild {

namespace {

// At most this many threads read a history of at least so many rows.
constexpr unsigned kMaxThreads = 8;
constexpr int kRowsForThreads = 1 << 18;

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

}  // namespace

bool numbered(std::string_view status, std::string_view listId, Installation& out) {
  if (status.size() != 1 || status[0] < '0' || status[0] > '3') return false;
  if (!plainNumber(listId, out.listId)) return false;
  out.kind = status[0] - '0';
  return true;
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

class HistoryPasses::Reader {
 public:
  explicit Reader(const MultiTable& history) : history_(history) {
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

HistoryPasses::HistoryPasses(const MultiTable& history)
    : history_(history), reader_(std::make_unique<Reader>(history)) {
  // A large history kept as its lines is read in runs of lines on several
  // threads; any other on this one.
  const unsigned threads = std::min(kMaxThreads, platform::usableProcessors());
  char trail = 0;
  if (reader_->inOrder() && threads > 1 && history.rowCount() >= kRowsForThreads)
    runs_ = WholeLines::runs(history, threads, trail);
  if (trail != 0) runs_.clear();
}

HistoryPasses::~HistoryPasses() = default;

size_t HistoryPasses::parts() const { return std::max<size_t>(1, runs_.size()); }

// Calls fn(h, installation) for the rows of part `p` that belong to an item
// (h is -1 for rows read from a run: their bytes tell all).
template <typename Fn>
void HistoryPasses::visit(size_t p, Fn fn) {
  if (runs_.empty()) {
    reader_->forEach(fn);
    return;
  }
  Installation in;
  WholeLines::forEachLineIn(runs_[p], [&](std::string_view bytes) {
    in = Installation();
    if (readBytes(bytes, in) == 1) fn(-1, in);
  });
}

void HistoryPasses::onEveryPart(const std::function<void(size_t)>& work) {
  std::vector<std::thread> others;
  for (size_t p = 1; p < parts(); ++p) others.emplace_back(work, p);
  work(0);
  for (std::thread& t : others) t.join();
}

void HistoryPasses::count(const std::function<void(size_t part, const Installation&)>& count) {
  onEveryPart([&](size_t p) { visit(p, [&](int, const Installation& in) { count(p, in); }); });
}

void HistoryPasses::place(const Entries& entries, const std::vector<Checked>& chosen,
                          const std::vector<std::vector<size_t>>& countsIn, size_t placed,
                          MultiTable& resultHistory, const std::function<void(size_t written)>& written) {
  const size_t parts = this->parts();
  RowPlacement placement(resultHistory, placed, history_, 3, 'N');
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
      visit(p, [&](int h, const Installation& in) {
        const Entry* e = entries.of(in);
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
            reader_->cut(h);
            exeFile = reader_->cell(h, reader_->exeColumn());
            path = reader_->cell(h, reader_->pathColumn());
          }
          Later row{at, {}};
          join(row.line,
               {AppUtil::intToText(c.row), AppUtil::intToText(AppUtil::toInt(in.user)), exeFile, path, "N"});
          later.push_back(std::move(row));
        }
        // Progress is told on this thread only.
        if (++done % 4096 == 0 || parts == 1) {
          const size_t all = writtenInAll.fetch_add(parts == 1 ? 1 : 4096) + (parts == 1 ? 1 : 4096);
          if (p == 0 && written) written(std::min(all, placed));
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
}

}  // namespace resultbuild
