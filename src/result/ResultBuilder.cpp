/*
 * Turns the checked items of a program list into the program and history rows of a result.
 * buildResult runs the steps in a fixed order: plan resolves the items to entries, a counting pass
 * over the history totals the installations, addRows writes the user and program rows, and a
 * placing pass fills the result's history. Each step reads what the earlier ones left in the Plan,
 * so none can be moved ahead. ResultBuildThread makes the same call on a worker and reports
 * through its callbacks.
 */
#include "result/ResultBuilder.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "result/InstallationPlacement.h"
#include "result/RstFile.h"

namespace {

// Three digits are a minimum: 7 gives "007" and 1000 gives "1000".
std::string number3(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%03d", n);
  return buffer;
}

using resultbuild::join;

}  // namespace

// The numbers run on from one list to the next, and plan() undoes this by subtracting the sizes of
// the lists before, so both must keep the same list order. With 2 packages and 3 programs the
// first key is "006".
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

namespace resultbuild {

bool plan(TlsFile& tls, const std::vector<ProgramListItem>& items, Plan& plan, std::string& message) {
  // The count taken here includes checked items that later turn out to name no totals row, so it
  // can exceed the size of plan.chosen.
  plan = Plan();
  for (const ProgramListItem& item : items)
    if (item.checked) ++plan.checked;
  if (plan.checked == 0) {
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
  // The position in this array is the kind number that entryOf and addRows index it with. The plan
  // only points at the tables, so it must not outlive them.
  plan.lists[0] = &packages;
  plan.lists[1] = &programs;
  plan.lists[2] = &keys;
  plan.lists[3] = &adds;

  const int pcKinds = users.findColumn("PC_KINDS");
  // (A missing row or column answers an error text, never "0".)
  auto isBrandPc = [&](int u) { return users.cellView(u, pcKinds) == "0"; };

  // The totals row that a checked item names: its list and index (false:
  // none; a negative index, and (which the view's own list never gives) a
  // kind or number naming no totals row, make no result row).
  auto entryOf = [&](const ProgramListItem& item, int& kind, int& index) {
    // With P = 2, S = 3 and K = 1, kind "2" and number "006" give 6 - 1 - 2 - 3 = 0, the first key
    // row.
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
    // A number from the range of an earlier list comes out negative: kind "1" with number 2 and P
    // = 2 gives -1. The test of kind stands first because it guards the index into plan.lists.
    return kind >= 0 && n >= 1 && index >= 0 && index < plan.lists[kind]->rowCount();
  };

  // The installations of an item are the history rows with its kind and
  // list number, in history order.
  Entries& entries = plan.entries;
  for (const ProgramListItem& item : items) {
    int kind = -1, index = -1;
    if (!item.checked || !entryOf(item, kind, index)) continue;
    std::vector<int>& of = entries.ofRow[kind];
    // Sized when the first item of a kind is met; -1 marks a row that has no entry yet.
    if (of.empty()) of.assign(static_cast<size_t>(plan.lists[kind]->rowCount()), -1);
    int& e = of[static_cast<size_t>(index)];
    // Two items naming the same totals row share one entry, so its installations are counted once.
    // Links are kept as indexes because the vector can move its elements as it grows.
    if (e < 0) {
      e = static_cast<int>(entries.entries.size());
      entries.entries.push_back({kind, index, 0, 0, false, {}});
      entries.entries.back().countsBrandPcs =
          kind == 1 && programs.cellView(index, programs.findColumn("DB_ID")) == "0";
    }
    // The size is read before the push below, so it is the position that this item is about to
    // take in plan.chosen.
    entries.entries[static_cast<size_t>(e)].items.push_back(plan.chosen.size());
    plan.chosen.push_back({static_cast<size_t>(e)});
  }
  // Which PCs are brand-name PCs, looked up before any thread starts.
  for (const Entry& e : entries.entries)
    if (e.countsBrandPcs) {
      // One table covers every user row, so the first entry that needs it is enough; without such
      // an entry it is not filled.
      plan.brandPc.resize(static_cast<size_t>(users.rowCount()));
      for (int u = 0; u < users.rowCount(); ++u) plan.brandPc[static_cast<size_t>(u)] = isBrandPc(u) ? 1 : 0;
      break;
    }
  return true;
}

// Needs the installations and brandPcs of the entries to be final, since it writes the one into
// the rows and derives the history places from the other.
void addRows(const TlsFile& tls, Plan& plan, RstFile& rst) {
  const MultiTable& users = tls.userInfo();
  MultiTable& resultUsers = rst.userInfo();
  MultiTable& resultPrograms = rst.swList();
  for (int u = 0; u < users.rowCount(); ++u) resultUsers.addRowText(users.rowText(u), "\t");

  // The program rows in the items' order, and where each one's
  // installations go.
  std::string line;
  size_t placed = 0;
  for (Checked& c : plan.chosen) {
    const Entry& e = plan.entries.entries[c.entry];
    const MultiTable& list = *plan.lists[e.kind];
    const int index = e.index;
    const std::string count = list.cell(index, "COUNT");
    if (e.kind == 0) {
      join(line, {list.cell(index, "DB_ID"), "0", "1", list.cell(index, "COMPANY"),
                  list.cell(index, "PRODUCT"), "-", "-", count, "0", list.cell(index, "PRICE"), count, "N"});
    } else if (e.kind == 1) {
      // Each branch builds the same twelve fields in the same order. The ninth holds a counted
      // number only here; the other branches put "0".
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
    // A row that was not added gets no range of history places, and the following items close up.
    if (c.row < 0) continue;
    // Items with 3 and 2 installations start at 0 and 3, and placed ends at 5. Items that share an
    // entry each get a range of their own.
    c.next = placed;
    placed += e.installations;
  }
  plan.placed = placed;
}

}  // namespace resultbuild

bool buildResult(TlsFile& tls, const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message,
                 const BuildProgress& progress) {
  using resultbuild::Entry;
  using resultbuild::Installation;
  resultbuild::Plan plan;
  // Leaves before rst is touched, which keeps the result unchanged when nothing is checked.
  if (!resultbuild::plan(tls, items, plan, message)) return false;
  const int checked = plan.checked;
  if (progress) progress(0, checked);
  resultbuild::Entries& entries = plan.entries;

  resultbuild::HistoryPasses passes(tls.history());
  const size_t parts = passes.parts();
  // How many installations and brand-name PCs each entry has in each part.
  std::vector<std::vector<size_t>> countsIn(parts, std::vector<size_t>(entries.entries.size(), 0));
  // Each part adds only to its own vectors, so the parts need no lock between them. The counts per
  // part are kept after summing because the placing pass takes them too.
  std::vector<std::vector<int>> brandPcsIn(parts, std::vector<int>(entries.entries.size(), 0));
  passes.count([&](size_t p, const Installation& in) {
    const Entry* e = entries.of(in);
    if (e == nullptr) return;
    // Turns the pointer back into the entry's index, which holds as long as entries.entries does
    // not grow during the pass.
    const size_t k = static_cast<size_t>(e - entries.entries.data());
    ++countsIn[p][k];
    if (e->countsBrandPcs && plan.isBrandPc(in.user)) ++brandPcsIn[p][k];
  });
  // Has to be finished before addRows: parts with 4 and 3 installations of an entry make 7 places.
  for (size_t p = 0; p < parts; ++p)
    for (size_t k = 0; k < entries.entries.size(); ++k) {
      entries.entries[k].installations += countsIn[p][k];
      entries.entries[k].brandPcs += brandPcsIn[p][k];
    }
  resultbuild::addRows(tls, plan, rst);

  // Reported as the installations are written: one step per item.
  const size_t steps = plan.chosen.size();
  const size_t placed = plan.placed;
  size_t reported = 0;
  auto report = [&](size_t upTo) {
    if (!progress) return;
    for (; reported < upTo; ++reported) progress(static_cast<int>(reported + 1), checked);
  };
  passes.place(entries, plan.chosen, countsIn, placed, rst.history(), [&](size_t written) {
    // Scales written rows to items: 80 of 200 rows with 5 items gives 2. report() skips steps
    // already told, so the position never goes back.
    if (steps > 0) report(written * steps / placed);
  });
  // Brings the position up to the last item even if the placing pass reported less.
  report(steps);
  rst.setLoaded(true);
  rst.setChanged(false);
  return true;
}

// An empty piece, as in "1,,3", is refused with badPiece left empty, so only the return value
// tells a refusal. A repeated position just sets the same mark again.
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

ResultBuildThread::ResultBuildThread(TlsFile& tls, std::vector<ProgramListItem> items, RstFile& rst,
                                     Callbacks callbacks)
    : tls_(tls), items_(std::move(items)), rst_(rst), callbacks_(std::move(callbacks)) {}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object's members until it is done.
ResultBuildThread::~ResultBuildThread() { wait(); }

bool ResultBuildThread::start() {
  if (started_) return false;
  // Set before the thread is made, so a failed start cannot be tried again on the same object.
  started_ = true;
  try {
    thread_ = std::thread([this] {
      std::string message;
      const bool built = buildResult(tls_, items_, rst_, message, callbacks_.progress);
      if (callbacks_.finished) callbacks_.finished(built, message);
    });
  } catch (const std::system_error&) {
    Logger::instance().write("RESULT : THREAD NULL");
    return false;
  }
  return true;
}

void ResultBuildThread::wait() {
  // Returns at once when no worker was started or it was already joined. It must not be called
  // from a callback, nor the object destroyed there, because a thread cannot join itself.
  if (thread_.joinable()) thread_.join();
}
