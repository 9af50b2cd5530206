/*
 * Turns a result's history into lookups from a program row to its history rows and to the numbers
 * of the groups that have it installed. build() reads the history once, in parts that may run on
 * several threads, and then merges what the parts found. refreshProgram() remakes the groups of
 * one program from the history rows build() stored for it. Both read rows through FactReader and
 * skip the same rows, so they give the same groups for the same marks. The query methods work from
 * the stored vectors alone.
 */
#include "result/ResultIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "core/AppUtil.h"
#include "data/Columns.h"
#include "platform/Platform.h"
#include "result/RstFile.h"

namespace {

// A history of fewer rows is looked at on the calling thread alone.
constexpr int kRowsForThreads = 1 << 16;
constexpr unsigned kMaxThreads = 8;
// The most bytes the (group, program) marks of all threads may take.
constexpr uint64_t kMarkBytes = uint64_t{256} << 20;

// The three cells of a history row the index reads, as numbers and a flag.
struct Facts {
  // The -1 stays when the table lacks the column, and build() then skips the row or its group
  // mark.
  long long program = -1;
  long long user = -1;
  bool deleted = false;
};

// Reads a row's SW_ID, USERINFO_ID and DELETE cells (columns `sw`, `user`,
// `del`; -1: missing) as cellView() gives them. Only reads the table, so
// that several threads may read rows at once.
class FactReader {
 public:
  // Each thread needs a reader of its own, because operator() uses cells_ as scratch space that
  // the next row overwrites.
  FactReader(const MultiTable& history, int sw, int user, int del)
      : history_(history), sw_(sw), user_(user), del_(del) {}

  Facts operator()(int row) {
    Facts f;
    int lead = 0;
    std::string_view text;
    char trail = 0;
    // A row held as a number and the text after it: its SW_ID is that
    // number (its text would be made on demand, which only one thread may).
    if (history_.rowParts(row, lead, text, trail)) {
      cells_.clear();
      // An empty cell stands in for SW_ID so that positions match column numbers. The text
      // "3\ta.exe\tC:\x" with trail 'N' becomes "", "3", "a.exe", "C:\x", "N", which puts DELETE
      // at 4.
      cells_.emplace_back();
      for (size_t from = 0;;) {
        const size_t tab = text.find('\t', from);
        cells_.push_back(
            text.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
      if (trail != 0) cells_.push_back(trailCell(trail));
      if (sw_ == 0)
        f.program = lead;
      else if (sw_ > 0)
        f.program = number(sw_);
    } else {
      history_.rowCells(row, cells_);
      if (sw_ >= 0) f.program = number(sw_);
    }
    if (user_ >= 0) f.user = number(user_);
    f.deleted =
        del_ >= 0 && static_cast<size_t>(del_) < cells_.size() && cells_[static_cast<size_t>(del_)] == "Y";
    return f;
  }

 private:
  // A row too short for the column gives 0, unlike the -1 of a column the table does not have.
  long long number(int column) const {
    return static_cast<size_t>(column) < cells_.size() ? AppUtil::toInt(cells_[static_cast<size_t>(column)])
                                                       : 0;
  }
  static std::string_view trailCell(char c) {
    // The view returned must outlive the call, so it points into a static table of all byte
    // values. It is filled once, under the language's guarantee for local statics, and only read
    // afterwards.
    static const struct Bytes {
      char bytes[256];
      Bytes() {
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
      }
    } all;
    return std::string_view(&all.bytes[static_cast<unsigned char>(c)], 1);
  }

  const MultiTable& history_;
  const int sw_, user_, del_;
  std::vector<std::string_view> cells_;
};

}  // namespace

void ResultIndex::clear() {
  rst_ = nullptr;
  historyRows_ = -1;
  installations_.clear();
  groups_.clear();
  groupOfUser_.clear();
  groupsOf_.clear();
}

bool ResultIndex::isFor(const RstFile* rst) const {
  // The row count reveals added history rows but not changed DELETE marks; those need
  // refreshProgram().
  return rst != nullptr && rst == rst_ && rst->history().rowCount() == historyRows_;
}

const std::vector<int>& ResultIndex::installations(int program) const {
  static const std::vector<int> none;
  if (program < 0 || static_cast<size_t>(program) >= installations_.size()) return none;
  return installations_[static_cast<size_t>(program)];
}

bool ResultIndex::build(const RstFile& rst, const Progress& progress) {
  clear();
  const MultiTable& users = rst.userInfo();
  const MultiTable& history = rst.history();
  const size_t programs = static_cast<size_t>(std::max(0, rst.swList().rowCount()));
  const int rows = history.rowCount();

  // The groups, numbered in the order of their first PC.
  {
    std::unordered_map<std::string_view, uint32_t> numberOf;
    groupOfUser_.resize(static_cast<size_t>(users.rowCount()));
    for (int u = 0; u < users.rowCount(); ++u) {
      const std::string_view group = users.cellView(u, 0);
      // The number is taken from groups_.size() before the name is added, so PCs of groups A, B, A
      // get 0, 1, 0.
      auto [it, added] = numberOf.try_emplace(group, static_cast<uint32_t>(groups_.size()));
      if (added) groups_.emplace_back(group);
      groupOfUser_[static_cast<size_t>(u)] = static_cast<int>(it->second);
    }
  }
  const size_t groupCount = groups_.size();

  const int sw = history.findColumn(col::kSwId), user = history.findColumn(col::kUserInfoId),
            del = history.findColumn(col::kDelete);
  // The program of each history row (-1: none), and the (group, program)
  // pairs of rows not marked deleted, as bits, one set per thread.
  std::vector<int> programOf(static_cast<size_t>(rows), -1);
  unsigned threads = rows < kRowsForThreads ? 1 : std::min(kMaxThreads, platform::usableProcessors());
  threads = std::max(1u, threads);
  // One bit for each (group, program) pair, rounded up to whole words: 3 groups and 100 programs
  // need 300 bits, so 5 words.
  const uint64_t markWords = (static_cast<uint64_t>(groupCount) * programs + 63) / 64;
  bool marks = markWords * 8 * threads <= kMarkBytes;
  // When the sets of all threads are too large together but one fits, fewer threads run: sets of
  // 100 MiB each leave two. If not even one fits, marks stays false and the groups are found
  // program by program at the end. markWords is not 0 here, as an empty set passes the test above.
  if (!marks && markWords * 8 <= kMarkBytes) {
    threads = static_cast<unsigned>(std::max<uint64_t>(1, kMarkBytes / (markWords * 8)));
    marks = true;
  }
  std::vector<std::vector<uint64_t>> bits(marks ? threads : 0);
  std::atomic<uint64_t> done{0};
  std::atomic<bool> stop{false};
  // Each part writes only bits[t] and its own range of programOf, so the parts need no lock.
  auto part = [&](unsigned t) {
    if (marks) bits[t].assign(static_cast<size_t>(markWords), 0);
    FactReader read(history, sw, user, del);
    // The product is taken in 64 bits so that it cannot overflow, and neighbouring ranges meet
    // exactly: 10 rows on 3 threads split at 0, 3, 6 and 10.
    const int from = static_cast<int>(static_cast<uint64_t>(rows) * t / threads);
    const int to = static_cast<int>(static_cast<uint64_t>(rows) * (t + 1) / threads);
    int counted = from;
    for (int h = from; h < to; ++h) {
      // The shared counter and the stop flag are touched only once in 65536 rows, to keep the
      // threads out of each other's way.
      if (((h - from) & 0xffff) == 0xffff) {
        done.fetch_add(static_cast<uint64_t>(h - counted), std::memory_order_relaxed);
        counted = h;
        if (stop.load(std::memory_order_relaxed)) return;
      }
      const Facts f = read(h);
      if (f.program < 0 || static_cast<size_t>(f.program) >= programs) continue;
      // Set before the DELETE test: installations() lists deleted rows too, and only the group
      // marks leave them out.
      programOf[static_cast<size_t>(h)] = static_cast<int>(f.program);
      if (!marks || f.deleted || f.user < 0 || static_cast<size_t>(f.user) >= groupOfUser_.size()) continue;
      // With 100 programs, group 2 and program 7 give bit 207, which is bit 15 of word 3.
      const uint64_t bit = static_cast<uint64_t>(groupOfUser_[static_cast<size_t>(f.user)]) * programs +
                           static_cast<uint64_t>(f.program);
      bits[t][bit / 64] |= uint64_t{1} << (bit % 64);
    }
    done.fetch_add(static_cast<uint64_t>(to - counted), std::memory_order_relaxed);
  };
  // Rows kept as their lines are cut into rows once, here, before the
  // threads read them.
  if (rows > 0) history.rowBytes(0);
  if (threads == 1) {
    part(0);
  } else {
    std::vector<std::thread> others;
    for (unsigned t = 0; t < threads; ++t) others.emplace_back(part, t);
    if (progress) {
      // Every part that runs to its end adds its whole range, skipped rows included, so the sum
      // reaches `rows` and the wait ends.
      while (done.load(std::memory_order_relaxed) < static_cast<uint64_t>(rows)) {
        if (!progress(done.load(std::memory_order_relaxed), static_cast<uint64_t>(rows))) {
          stop = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    // Needed after a stop as well: the threads use locals of this function, and destroying a
    // joinable std::thread ends the program.
    for (std::thread& t : others) t.join();
  }
  // The last call reports completion and can still refuse the result. With one thread it is the
  // only call made.
  if (stop || (progress && !progress(static_cast<uint64_t>(rows), static_cast<uint64_t>(rows)))) {
    clear();
    return false;
  }

  // Each program's rows in file order.
  {
    std::vector<int> count(programs, 0);
    for (int p : programOf)
      if (p >= 0) ++count[static_cast<size_t>(p)];
    installations_.resize(programs);
    for (size_t p = 0; p < programs; ++p) installations_[p].reserve(static_cast<size_t>(count[p]));
    for (int h = 0; h < rows; ++h)
      if (programOf[static_cast<size_t>(h)] >= 0)
        installations_[static_cast<size_t>(programOf[static_cast<size_t>(h)])].push_back(h);
  }
  std::vector<int>().swap(programOf);
  // Set before the groups are made, because refreshProgram() below does nothing unless isFor()
  // holds.
  rst_ = &rst;
  historyRows_ = rows;

  groupsOf_.assign(programs, {});
  if (marks) {
    std::vector<uint64_t>& all = bits[0];
    for (size_t t = 1; t < bits.size(); ++t)
      for (size_t w = 0; w < all.size(); ++w) all[w] |= bits[t][w];
    // Set bits in ascending order: each program's groups come ascending.
    for (size_t w = 0; w < all.size(); ++w)
      for (uint64_t word = all[w]; word != 0; word &= word - 1) {
        // The reverse of the numbering above: with 100 programs, bit 207 is program 207 % 100 = 7
        // and group 207 / 100 = 2. Without programs there are no words, so nothing is divided by
        // 0.
        const uint64_t bit = w * 64 + static_cast<uint64_t>(std::countr_zero(word));
        groupsOf_[static_cast<size_t>(bit % programs)].push_back(static_cast<uint32_t>(bit / programs));
      }
  } else {
    for (size_t p = 0; p < programs; ++p) refreshProgram(rst, static_cast<int>(p));
  }
  return true;
}

// Does nothing when the index was not made for `rst` or the program is out of range. It trusts the
// row list from build(), so changed DELETE cells are picked up but changed SW_IDs are not.
void ResultIndex::refreshProgram(const RstFile& rst, int program) {
  if (!isFor(&rst) || program < 0 || static_cast<size_t>(program) >= groupsOf_.size()) return;
  const MultiTable& history = rst.history();
  FactReader read(history, history.findColumn(col::kSwId), history.findColumn(col::kUserInfoId),
                  history.findColumn(col::kDelete));
  std::vector<char> seen(groups_.size(), 0);
  size_t found = 0;
  for (int h : installations_[static_cast<size_t>(program)]) {
    const Facts f = read(h);
    if (f.deleted || f.user < 0 || static_cast<size_t>(f.user) >= groupOfUser_.size()) continue;
    char& mark = seen[static_cast<size_t>(groupOfUser_[static_cast<size_t>(f.user)])];
    if (mark == 0) {
      mark = 1;
      ++found;
    }
  }
  std::vector<uint32_t>& groups = groupsOf_[static_cast<size_t>(program)];
  groups.clear();
  groups.reserve(found);
  // Walking `seen` by number keeps the list ascending, which the binary search in
  // programsOfGroup() requires.
  for (size_t g = 0; g < seen.size(); ++g)
    if (seen[g] != 0) groups.push_back(static_cast<uint32_t>(g));
}

// Looks the name up once for its number, then searches each program's list. An unknown group gives
// all zeros.
std::vector<char> ResultIndex::programsOfGroup(std::string_view group) const {
  std::vector<char> out(groupsOf_.size(), 0);
  const auto it = std::find(groups_.begin(), groups_.end(), group);
  if (it == groups_.end()) return out;
  const uint32_t g = static_cast<uint32_t>(it - groups_.begin());
  for (size_t p = 0; p < groupsOf_.size(); ++p)
    out[p] = std::binary_search(groupsOf_[p].begin(), groupsOf_[p].end(), g) ? 1 : 0;
  return out;
}
