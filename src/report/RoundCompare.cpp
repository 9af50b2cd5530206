/*
 * Reads an audit, totals or a result into a common Round, packs rounds into tables of numbered
 * texts, and compares two such tables. Programs are matched by identity key, which is why the
 * readers build keys with the same identity functions. PCs are matched by group and name, then by
 * name alone. Installations are laid out PC after PC, so a PC finds its own by a start and a
 * count. The rows per PC are not stored by the comparison of tables: a shared source keeps both
 * tables alive and makes the rows each time they are visited.
 */
#include "report/RoundCompare.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/WholeLines.h"
#include "data/IptFile.h"
#include "report/ProgramIdentity.h"
#include "report/RoundCompareParts.h"
#include "result/RstFile.h"

namespace {

using identity::listed;
using identity::package;
using identity::program;

// Adds a program (or counts it once more when its identity is there); its
// index.
int addProgram(Round& round, std::unordered_map<std::string, int>& index, Round::Program program) {
  // The index offered is the one the program gets if appended, so map and vector stay in step.
  // Rows with one key and counts of 2 and 3 become one program with 5, under the texts of the
  // first row.
  auto [it, added] = index.try_emplace(program.key, static_cast<int>(round.programs.size()));
  if (added) {
    round.programs.push_back(std::move(program));
  } else {
    Round::Program& p = round.programs[static_cast<size_t>(it->second)];
    p.installed += program.installed;
    p.licensed += program.licensed;
  }
  return it->second;
}

// A negative count is taken as 0, so that it cannot lower a sum in addProgram.
long long count(std::string_view cell) { return std::max(0, AppUtil::toInt(cell)); }

// The installations `items` of the PCs `owners` (parallel) into
// round.installs, PC after PC, each PC's in their order.
void placeInstalls(Round& round, std::vector<Round::Install>& items, std::vector<int>& owners) {
  // A counting sort: count per PC, then running starts. Counts of 2, 0 and 3 give starts 0, 2 and
  // 2. The counts must be zero on entry and each owner a valid PC index.
  for (int u : owners) ++round.pcs[static_cast<size_t>(u)].count;
  size_t at = 0;
  for (Round::Pc& pc : round.pcs) {
    pc.first = at;
    at += pc.count;
  }
  // Installations already in PC order need no second array; the lists just change places.
  if (std::is_sorted(owners.begin(), owners.end())) {
    round.installs.swap(items);
    return;
  }
  round.installs.resize(items.size());
  // The next free place of each PC. For owners 1, 0, 1 the starts are 0 and 1, so the items land
  // at 1, 0 and 2; those of one PC keep their order.
  std::vector<size_t> next(round.pcs.size());
  for (size_t u = 0; u < next.size(); ++u) next[u] = round.pcs[u].first;
  for (size_t i = 0; i < items.size(); ++i) round.installs[next[static_cast<size_t>(owners[i])]++] = items[i];
}

// Calls visit(cells) for each row of `table` with its first `n` cells (a
// trailing one-byte cell held beside the row's bytes included), read from
// the row's bytes where the table holds them so.
template <size_t N, typename Fn>
void forEachRow(const MultiTable& table, Fn visit) {
  std::string_view cells[N];
  char trailText[1];
  WholeLines::forEachRowBytes(table, [&](int row, std::string_view bytes, char trail) {
    size_t n = 0;
    if (!bytes.empty()) {
      size_t from = 0;
      // Splits at tabs and stops after N cells, so the rest of a long row is never scanned. A row
      // with no further tab ends with the remaining bytes as its last cell.
      while (n < N) {
        const size_t tab = bytes.find('\t', from);
        cells[n++] = bytes.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
      // The trailing byte is a cell of its own, after the last one split from the bytes; it is
      // ignored when N cells are already filled.
      if (n < N && trail != 0) {
        trailText[0] = trail;
        cells[n++] = std::string_view(trailText, 1);
      }
    } else {
      // A row without bytes is read cell by cell, up to the table's column count.
      for (; n < N && n < table.header().size(); ++n) cells[n] = table.cellView(row, static_cast<int>(n));
    }
    // Clears what a short row did not fill, so that visit can read all N cells and never sees
    // those of the row before.
    for (; n < N; ++n) cells[n] = std::string_view();
    visit(cells);
  });
}

}  // namespace

// An audit describes one PC, so each listed row is one installation of that PC, and the
// installations need no placing by owner. Rows with the same key raise that program's installed
// count but stay separate installations, each with its own path.
Round roundOf(const IptFile& audit) {
  Round round;
  round.kind = Round::kAudit;
  std::unordered_map<std::string, int> index;
  Round::Pc pc;
  const SingleRowTable& user = audit.userInfo();
  pc.group = user.cellView(0, user.findColumn("GROUP_NAME"));
  pc.name = user.cellView(0, user.findColumn("PC_NAME"));
  pc.user = user.cellView(0, user.findColumn("USER_NAME"));
  // This one header value decides two things: the second part of each program's key ("1" or "2"),
  // and whether the key and add lists are read at all.
  const bool windows = audit.headerTable().cell(0, "QuorvantaVer") != "6";
  const MultiTable& sw = audit.swList();
  const int dbId = sw.findColumn("DB_ID"), company = sw.findColumn("DISP_COMPANY"),
            product = sw.findColumn("DISP_PRODUCT"), version = sw.findColumn("VERSION"),
            original = sw.findColumn("ORIGINAL_FILE"), price = sw.findColumn("PRICE"),
            path = sw.findColumn("PATH");
  for (int r = 0; r < sw.rowCount(); ++r) {
    Round::Program p;
    p.key = program(sw.cellView(r, dbId), windows ? "1" : "2", sw.cellView(r, company),
                    sw.cellView(r, product), sw.cellView(r, price));
    p.status = "1";
    p.company = sw.cellView(r, company);
    p.product = sw.cellView(r, product);
    p.version = sw.cellView(r, version);
    p.original = sw.cellView(r, original);
    p.installed = 1;
    round.installs.push_back({addProgram(round, index, std::move(p)), sw.cellView(r, path)});
  }
  if (windows) {
    for (const MultiTable* list : {&audit.keyList(), &audit.addList()}) {
      // The list's address tells which status its rows get; the same status also goes into the
      // key, so equal names in the two lists remain separate programs.
      const std::string_view status = list == &audit.keyList() ? "2" : "3";
      const int c = list->findColumn("COMPANY"), pr = list->findColumn("PRODUCT"),
                v = list->findColumn("VERSION"), o = list->findColumn("ORIGINAL_FILE"),
                f = list->findColumn("PATH");
      for (int r = 0; r < list->rowCount(); ++r) {
        Round::Program p;
        p.key = listed(status, list->cellView(r, c), list->cellView(r, pr), list->cellView(r, v),
                       list->cellView(r, o));
        p.status = status;
        p.company = list->cellView(r, c);
        p.product = list->cellView(r, pr);
        p.version = list->cellView(r, v);
        p.original = list->cellView(r, o);
        p.installed = 1;
        round.installs.push_back({addProgram(round, index, std::move(p)), list->cellView(r, f)});
      }
    }
  }
  pc.count = round.installs.size();
  round.pcs.push_back(std::move(pc));
  return round;
}

namespace roundparts {

// Besides the programs, this fills of[status][row] with each row's program index. Every row pushes
// exactly one entry, even when its program is already known, so that the row numbers in the
// history can be used as positions. The four lists share one key index.
void totalsLists(TlsFile& totals, Round& round, std::vector<int> (&of)[4]) {
  round.kind = Round::kTotals;
  std::unordered_map<std::string, int> index;
  const MultiTable& packages = totals.packageList();
  for (int r = 0; r < packages.rowCount(); ++r) {
    Round::Program p;
    p.key = package(packages.cellView(r, 0), packages.cellView(r, 1), packages.cellView(r, 2),
                    packages.cellView(r, 3));
    p.status = "0";
    p.company = packages.cellView(r, 1);
    p.product = packages.cellView(r, 2);
    // Packages get a dash for version and original file; their fourth cell goes into the key
    // instead.
    p.version = p.original = "-";
    p.installed = count(packages.cellView(r, 4));
    of[0].push_back(addProgram(round, index, std::move(p)));
  }
  const MultiTable& sw = totals.swList();
  for (int r = 0; r < sw.rowCount(); ++r) {
    Round::Program p;
    p.key = program(sw.cellView(r, 0), sw.cellView(r, 1), sw.cellView(r, 6), sw.cellView(r, 7),
                    sw.cellView(r, 8));
    p.status = "1";
    p.company = sw.cellView(r, 6);
    p.product = sw.cellView(r, 7);
    p.version = sw.cellView(r, 4);
    p.original = sw.cellView(r, 5);
    p.installed = count(sw.cellView(r, 9));
    of[1].push_back(addProgram(round, index, std::move(p)));
  }
  for (int s = 2; s <= 3; ++s) {
    const MultiTable& list = s == 2 ? totals.keyList() : totals.addList();
    const std::string_view status = s == 2 ? "2" : "3";
    for (int r = 0; r < list.rowCount(); ++r) {
      Round::Program p;
      p.key =
          listed(status, list.cellView(r, 0), list.cellView(r, 1), list.cellView(r, 2), list.cellView(r, 3));
      p.status = status;
      p.company = list.cellView(r, 0);
      p.product = list.cellView(r, 1);
      p.version = list.cellView(r, 2);
      p.original = list.cellView(r, 3);
      p.installed = count(list.cellView(r, 4));
      of[s].push_back(addProgram(round, index, std::move(p)));
    }
  }
  const MultiTable& users = totals.userInfo();
  // PC indexes equal the row numbers of the user table, which the history refers to.
  round.pcs.resize(static_cast<size_t>(users.rowCount()));
  for (int u = 0; u < users.rowCount(); ++u) {
    Round::Pc& pc = round.pcs[static_cast<size_t>(u)];
    pc.group = users.cellView(u, 0);
    pc.name = users.cellView(u, 1);
    pc.user = users.cellView(u, 2);
  }
}

// Translates one history row: cell 0 picks the list by status, cell 1 the row in it, cell 2 the
// PC. Cells "2", "5", "0" give of[2][5] on PC 0. A status that is not one digit from 0 to 3, or an
// index out of range, returns false and leaves both outputs unset.
bool totalsInstall(const std::vector<int> (&of)[4], size_t pcs, const std::string_view* cells, int& program,
                   int& pc) {
  const std::string_view status = cells[0];
  if (status.size() != 1 || status[0] < '0' || status[0] > '3') return false;
  const std::vector<int>& programs = of[status[0] - '0'];
  const int id = AppUtil::toInt(cells[1]), user = AppUtil::toInt(cells[2]);
  if (id < 0 || id >= static_cast<int>(programs.size()) || user < 0 || static_cast<size_t>(user) >= pcs)
    return false;
  program = programs[static_cast<size_t>(id)];
  pc = user;
  return true;
}

// A result has all statuses in one table, so one row mapping is enough. Columns are looked up by
// name, and each row's status chooses how its key is made.
void resultLists(const RstFile& result, Round& round, std::vector<int>& of) {
  round.kind = Round::kResult;
  std::unordered_map<std::string, int> index;
  const MultiTable& sw = result.swList();
  const int dbId = sw.findColumn("DB_ID"), status = sw.findColumn("STATUS"), gubun = sw.findColumn("GUBUN"),
            company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            version = sw.findColumn("VERSION"), original = sw.findColumn("ORIGINAL_FILE"),
            installed = sw.findColumn("INSTALL_CNT"), licensed = sw.findColumn("RIGHT_CNT"),
            price = sw.findColumn("PRICE"), deleted = sw.findColumn("DELETE");
  // Starts at -1 for each row; a deleted row keeps that value, and resultInstall then refuses its
  // installations.
  of.assign(static_cast<size_t>(sw.rowCount()), -1);
  for (int r = 0; r < sw.rowCount(); ++r) {
    if (sw.cellView(r, deleted) == "Y") continue;
    Round::Program p;
    p.status = sw.cellView(r, status);
    // The key functions match those used for totals and audits, so that a result can be compared
    // with either. Any status other than "0" and "1" is keyed by its names, version and original
    // file.
    if (p.status == "0")
      p.key = package(sw.cellView(r, dbId), sw.cellView(r, company), sw.cellView(r, product),
                      sw.cellView(r, price));
    else if (p.status == "1")
      p.key = program(sw.cellView(r, dbId), sw.cellView(r, gubun), sw.cellView(r, company),
                      sw.cellView(r, product), sw.cellView(r, price));
    else
      p.key = listed(p.status, sw.cellView(r, company), sw.cellView(r, product), sw.cellView(r, version),
                     sw.cellView(r, original));
    p.company = sw.cellView(r, company);
    p.product = sw.cellView(r, product);
    p.version = sw.cellView(r, version);
    p.original = sw.cellView(r, original);
    p.installed = count(sw.cellView(r, installed));
    p.licensed = count(sw.cellView(r, licensed));
    of[static_cast<size_t>(r)] = addProgram(round, index, std::move(p));
  }
  const MultiTable& users = result.userInfo();
  round.pcs.resize(static_cast<size_t>(users.rowCount()));
  for (int u = 0; u < users.rowCount(); ++u) {
    Round::Pc& pc = round.pcs[static_cast<size_t>(u)];
    pc.group = users.cellView(u, 0);
    pc.name = users.cellView(u, 1);
    pc.user = users.cellView(u, 2);
  }
}

// Cells 0 and 1 are the program row and the PC, and "Y" in cell 4 marks an installation to leave
// out. A row mapped to -1 is refused like an index out of range.
bool resultInstall(const std::vector<int>& of, size_t pcs, const std::string_view* cells, int& program,
                   int& pc) {
  if (cells[4] == "Y") return false;
  const int id = AppUtil::toInt(cells[0]), user = AppUtil::toInt(cells[1]);
  if (id < 0 || id >= static_cast<int>(of.size()) || of[static_cast<size_t>(id)] < 0 || user < 0 ||
      static_cast<size_t>(user) >= pcs)
    return false;
  program = of[static_cast<size_t>(id)];
  pc = user;
  return true;
}

// Copies the programs and PCs in their order, so indexes of the round stay valid in the table.
// Texts likely to repeat are interned; PC and user names are only kept, which saves an index entry
// for each but means find() does not look among them.
void TableBuilder::lists(const Round& round) {
  table_.kind = round.kind;
  TextTable& texts = table_.texts;
  table_.programs.reserve(round.programs.size());
  for (const Round::Program& p : round.programs) {
    RoundTable::Program c;
    c.key = p.key;
    c.status = texts.intern(p.status);
    c.company = texts.intern(p.company);
    c.product = texts.intern(p.product);
    c.version = texts.intern(p.version);
    c.original = texts.intern(p.original);
    c.installed = p.installed;
    c.licensed = p.licensed;
    table_.programs.push_back(std::move(c));
  }
  lastFolder_.assign(round.programs.size(), TextTable::kNone);
  table_.pcs.resize(round.pcs.size());
  for (size_t i = 0; i < round.pcs.size(); ++i) {
    RoundTable::Pc& pc = table_.pcs[i];
    pc.group = texts.intern(round.pcs[i].group);
    pc.name = texts.keep(round.pcs[i].name);
    pc.user = texts.keep(round.pcs[i].user);
  }
}

// A run numbers its folders in its own text table, so each number is first translated into this
// table's. If the run's folder 0 is text 57 here, its items with 0 become 57.
void TableBuilder::append(InstallRun& run) {
  std::vector<uint32_t> folder(run.texts.size());
  for (size_t i = 0; i < folder.size(); ++i)
    folder[i] = table_.texts.intern(run.texts[static_cast<uint32_t>(i)]);
  // The first run's arrays are taken over whole when no larger room was reserved; the folder
  // numbers are then rewritten in place.
  if (items_.empty() && items_.capacity() < run.items.size()) {
    items_.swap(run.items);
    owners_.swap(run.owners);
    for (RoundTable::Install& i : items_) i.folder = folder[i.folder];
  } else {
    items_.reserve(items_.size() + run.items.size());
    for (RoundTable::Install i : run.items) items_.push_back({i.program, folder[i.folder]});
    owners_.insert(owners_.end(), run.owners.begin(), run.owners.end());
  }
  run = InstallRun(0);
}

// Lays the collected installations out PC after PC, with the same counting sort as placeInstalls.
// It comes last: it needs the PCs made by lists() and all installations added, and a second call
// would start from counts already raised.
void TableBuilder::finish() {
  std::vector<RoundTable::Pc>& pcs = table_.pcs;
  for (uint32_t u : owners_) ++pcs[u].count;
  uint64_t at = 0;
  for (RoundTable::Pc& pc : pcs) {
    pc.first = at;
    at += pc.count;
  }
  if (std::is_sorted(owners_.begin(), owners_.end())) {
    table_.installs.swap(items_);
  } else {
    // Runs that interleave PCs end up here; the order in which one PC's installations were added
    // is kept.
    table_.installs.resize(items_.size());
    std::vector<uint64_t> next(pcs.size());
    for (size_t u = 0; u < next.size(); ++u) next[u] = pcs[u].first;
    for (size_t i = 0; i < items_.size(); ++i) table_.installs[next[owners_[i]]++] = items_[i];
  }
  items_ = {};
  owners_ = {};
}

}  // namespace roundparts

namespace {

// `round` (its lists and PCs made) with the installations of `history`, each
// row's program and PC told by install(cells, program, pc) and its folder in
// cell `folder`.
template <typename Install>
Round withInstalls(Round round, const MultiTable& history, size_t folder, Install install) {
  // Two parallel lists: entry i of owners is the PC of item i. A row refused by install adds to
  // neither, which keeps them in step.
  std::vector<Round::Install> items;
  std::vector<int> owners;
  items.reserve(static_cast<size_t>(history.rowCount()));
  owners.reserve(items.capacity());
  forEachRow<5>(history, [&](const std::string_view* cells) {
    int program = 0, pc = 0;
    if (!install(cells, program, pc)) return;
    items.push_back({program, cells[folder]});
    owners.push_back(pc);
  });
  placeInstalls(round, items, owners);
  return round;
}

}  // namespace

Round roundOf(TlsFile& totals) {
  Round round;
  std::vector<int> of[4];
  roundparts::totalsLists(totals, round, of);
  // Read before the round is moved into withInstalls, where its PC list would no longer be
  // available.
  const size_t pcs = round.pcs.size();
  return withInstalls(std::move(round), totals.history(), 4,
                      [&](const std::string_view* cells, int& p, int& u) {
                        return roundparts::totalsInstall(of, pcs, cells, p, u);
                      });
}

Round roundOf(const RstFile& result) {
  Round round;
  std::vector<int> of;
  roundparts::resultLists(result, round, of);
  const size_t pcs = round.pcs.size();
  // The folder is cell 3 in a result's history, but cell 4 in that of totals, whose rows begin
  // with the status.
  return withInstalls(std::move(round), result.history(), 3,
                      [&](const std::string_view* cells, int& p, int& u) {
                        return roundparts::resultInstall(of, pcs, cells, p, u);
                      });
}

// Programs and PCs only, without installations. The mapping handed back in `of` is what
// forEachResultInstall needs to go through the history afterwards.
Round resultRound(const RstFile& result, std::vector<int>& of) {
  Round round;
  roundparts::resultLists(result, round, of);
  return round;
}

// Passes the installations on one at a time without collecting them. `of` and `pcs` must come from
// the same result as `history`, since its row numbers are checked and translated with them;
// refused rows are not visited.
void forEachResultInstall(const MultiTable& history, const std::vector<int>& of, size_t pcs,
                          const std::function<void(int pc, int program, std::string_view folder)>& visit) {
  forEachRow<5>(history, [&](const std::string_view* cells) {
    int program = 0, pc = 0;
    if (roundparts::resultInstall(of, pcs, cells, program, pc)) visit(pc, program, cells[3]);
  });
}

RoundTable tableOf(const Round& round) {
  RoundTable table;
  roundparts::TableBuilder build(table);
  build.lists(round);
  build.reserve(round.installs.size());
  // Going PC by PC adds the owners in rising order, so finish() can take the list over without a
  // second array.
  for (size_t u = 0; u < round.pcs.size(); ++u)
    for (const Round::Install& i : round.installsOf(round.pcs[u]))
      build.install(i.program, static_cast<int>(u), i.folder);
  build.finish();
  return table;
}

// ---- TextTable

std::string_view TextTable::store(std::string_view text) {
  // Texts are packed into blocks that are never resized, so views handed out earlier stay valid as
  // more blocks are added.
  constexpr size_t kBlock = 1 << 20;
  if (text.size() > room_) {
    // A text longer than a block gets one of exactly its size. What was left of the previous block
    // stays unused.
    const size_t size = std::max(kBlock, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    room_ = size;
  }
  if (!text.empty()) std::memcpy(next_, text.data(), text.size());
  const std::string_view kept(next_, text.size());
  next_ += text.size();
  room_ -= text.size();
  return kept;
}

// Equal texts share one number, so interned texts can be compared by number alone.
uint32_t TextTable::intern(std::string_view text) {
  auto it = index_.find(text);
  if (it != index_.end()) return it->second;
  const uint32_t id = keep(text);
  // The index must refer to the stored copy, not to the caller's text, which may be gone by the
  // next lookup.
  index_.emplace(views_[id], id);
  return id;
}

// Each call gives a new number, even for a text already there; the number is the text's position
// in views_.
uint32_t TextTable::keep(std::string_view text) {
  views_.push_back(store(text));
  return static_cast<uint32_t>(views_.size() - 1);
}

// Finds interned texts only and adds nothing, so a text the table lacks gives kNone.
uint32_t TextTable::find(std::string_view text) const {
  auto it = index_.find(text);
  return it == index_.end() ? kNone : it->second;
}

// ---- The comparison

namespace {

using Change = RoundComparison::PcChange;
using Table = RoundTable;

// Two texts hashed together, for PCs by group and name.
struct NameKey {
  // Two separate fields, so that group "ab" with name "c" is not taken for group "a" with name
  // "bc".
  std::string_view group, name;
  bool operator==(const NameKey&) const = default;
};
struct NameKeyHash {
  size_t operator()(const NameKey& k) const {
    const size_t h = std::hash<std::string_view>()(k.group);
    // The two hashes are mixed unevenly, so exchanging group and name does not simply give the
    // same hash, nor do equal texts cancel out.
    return h ^ (std::hash<std::string_view>()(k.name) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
  }
};

}  // namespace

// The PC rows of a comparison, made from the two rounds whenever they are
// gone through.
class PcRowSource {
 public:
  PcRowSource(std::shared_ptr<const Table> before, std::shared_ptr<const Table> after,
              std::vector<RoundComparison::Program> programs, std::vector<int> ofBefore,
              std::vector<int> ofAfter)
      : before_(std::move(before)),
        after_(std::move(after)),
        programs_(std::move(programs)),
        ofBefore_(std::move(ofBefore)),
        ofAfter_(std::move(ofAfter)) {
    matchPcs();
    // Each earlier folder as the later round numbers it.
    const Table& b = *before_;
    // Lets forEach compare folders as numbers instead of texts. A folder unknown to the later
    // round stays kNone, which equals none of that round's folders.
    folderAfter_.assign(b.texts.size(), TextTable::kNone);
    for (const RoundTable::Install& i : b.installs) {
      uint32_t& f = folderAfter_[i.folder];
      if (f == TextTable::kNone) f = after_->texts.find(b.texts[i.folder]);
    }
  }

  void forEach(const std::function<bool(const RoundComparison::PcRowView&)>& visit) const;

 private:
  // PCs by group and name, then by name alone; each earlier PC is matched
  // once, the first unmatched one first.
  void matchPcs() {
    const Table& b = *before_;
    const Table& a = *after_;
    std::unordered_map<NameKey, int, NameKeyHash> byGroupAndName;
    std::unordered_map<std::string_view, int> byName;
    byGroupAndName.reserve(b.pcs.size());
    byName.reserve(b.pcs.size());
    // Candidates of one key as a chain through nextSame, first PC first.
    std::vector<int> nextSameGroup(b.pcs.size(), -1), nextSameName(b.pcs.size(), -1);
    // Goes backwards and puts each PC in front of its chain, so the lowest index ends up at the
    // head. If PCs 0 and 3 share a key, the head is 0 and its next is 3.
    for (size_t i = b.pcs.size(); i-- > 0;) {
      const RoundTable::Pc& pc = b.pcs[i];
      auto [g, addedG] =
          byGroupAndName.try_emplace(NameKey{b.texts[pc.group], b.texts[pc.name]}, static_cast<int>(i));
      if (!addedG) {
        nextSameGroup[i] = g->second;
        g->second = static_cast<int>(i);
      }
      auto [n, addedN] = byName.try_emplace(b.texts[pc.name], static_cast<int>(i));
      if (!addedN) {
        nextSameName[i] = n->second;
        n->second = static_cast<int>(i);
      }
    }
    match_.assign(a.pcs.size(), -1);
    taken_.assign(b.pcs.size(), 0);
    // Moves the head stored in the map forward, so no link is walked twice. The taken check is
    // needed because an earlier PC stands in two chains and may have been matched through the
    // other.
    auto takeFrom = [this](int& head, const std::vector<int>& next) {
      while (head >= 0) {
        const int c = head;
        head = next[static_cast<size_t>(c)];
        if (!taken_[static_cast<size_t>(c)]) {
          taken_[static_cast<size_t>(c)] = 1;
          return c;
        }
      }
      return -1;
    };
    // Exact matches must all be made before names alone count. With "Lab/PC1" earlier and
    // "Sales/PC1" and "Lab/PC1" later, a single pass would give the earlier PC to Sales; this way
    // Lab keeps it and Sales is a new PC.
    for (size_t i = 0; i < a.pcs.size(); ++i) {
      auto it = byGroupAndName.find(NameKey{a.texts[a.pcs[i].group], a.texts[a.pcs[i].name]});
      if (it != byGroupAndName.end()) match_[i] = takeFrom(it->second, nextSameGroup);
    }
    for (size_t i = 0; i < a.pcs.size(); ++i) {
      if (match_[i] >= 0) continue;
      auto it = byName.find(a.texts[a.pcs[i].name]);
      if (it != byName.end()) match_[i] = takeFrom(it->second, nextSameName);
    }
  }

  // Shared ownership keeps the texts in place that the rows' views refer to, for as long as this
  // source exists.
  std::shared_ptr<const Table> before_, after_;
  std::vector<RoundComparison::Program> programs_;  // their texts, for the rows
  std::vector<int> ofBefore_, ofAfter_;             // each round's programs in the comparison
  std::vector<int> match_;                          // the earlier PC of each later one, or -1
  std::vector<char> taken_;                         // earlier PCs matched
  std::vector<uint32_t> folderAfter_;               // earlier folder -> later one, or kNone
};

// Visits the later round's PCs in order, each with its group change, added and removed programs,
// and then the earlier PCs left unmatched. A PC that appears or disappears gets a single row with
// its number of programs. A visit that returns false ends the whole run.
void PcRowSource::forEach(const std::function<bool(const RoundComparison::PcRowView&)>& visit) const {
  const Table& before = *before_;
  const Table& after = *after_;
  const std::string dash = "-", programs = codepage::ko("프로그램 "), many = codepage::ko("개"),
                    earlierGroup = codepage::ko("이전 그룹: ");
  std::string remark;
  // One row and one remark text are reused throughout, so a visitor that wants to keep a row has
  // to copy it, as holdRows does.
  RoundComparison::PcRowView r{};
  // Rows about the PC as a whole pass no program and get dashes for company and product; an empty
  // folder is also shown as a dash.
  auto row = [&](Change change, const Table& round, const RoundTable::Pc& pc,
                 const RoundComparison::Program* p, std::string_view folder) {
    r.change = change;
    r.group = round.texts[pc.group];
    r.pcName = round.texts[pc.name];
    r.user = round.texts[pc.user];
    r.company = p != nullptr ? std::string_view(p->company) : std::string_view(dash);
    r.product = p != nullptr ? std::string_view(p->product) : std::string_view(dash);
    r.folder = folder.empty() ? std::string_view(dash) : folder;
    r.remark = remark;
    return visit(r);
  };
  // How many programs a PC holds: each marked with the PC's turn once.
  std::vector<uint64_t> markBefore(before.programs.size(), 0), markAfter(after.programs.size(), 0);
  // A new turn per PC makes old marks invalid without clearing the arrays. It is raised before
  // use, so the initial 0 never counts as marked: installations of programs 4, 4 and 7 give 2.
  uint64_t turn = 0;
  auto programCount = [&](const Table& round, const RoundTable::Pc& pc) {
    // Chosen by address, so the round passed must be `before` or `after` itself and not a copy.
    std::vector<uint64_t>& mark = &round == &before ? markBefore : markAfter;
    ++turn;
    size_t n = 0;
    for (const RoundTable::Install& i : round.installsOf(pc))
      if (mark[i.program] != turn) {
        mark[i.program] = turn;
        ++n;
      }
    remark = programs;
    remark += std::to_string(n);
    remark += many;
  };
  // A PC's installations as (program of the comparison, folder), sorted by
  // program and folder text, each pair once.
  using Pair = std::pair<int, uint32_t>;
  // Takes program numbers of the comparison, not of the round, so that lists from both rounds can
  // be searched for the same program. Folder numbers remain those of the given round.
  auto installsOf = [](const Table& round, const RoundTable::Pc& pc, const std::vector<int>& program,
                       std::vector<Pair>& out) {
    out.clear();
    for (const RoundTable::Install& i : round.installsOf(pc)) out.emplace_back(program[i.program], i.folder);
    std::sort(out.begin(), out.end(), [&round](const Pair& x, const Pair& y) {
      if (x.first != y.first) return x.first < y.first;
      // The same number means the same folder, which saves comparing the texts; it also puts equal
      // pairs side by side for unique().
      return x.second != y.second && round.texts[x.second] < round.texts[y.second];
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
  };
  // A binary search by program alone, so the list must be sorted by program first, as installsOf
  // leaves it.
  auto holds = [](const std::vector<Pair>& installs, int program) {
    auto it = std::lower_bound(installs.begin(), installs.end(), program,
                               [](const Pair& p, int value) { return p.first < value; });
    return it != installs.end() && it->first == program;
  };
  std::vector<Pair> nowInstalls, wasInstalls;
  for (size_t i = 0; i < after.pcs.size(); ++i) {
    const RoundTable::Pc& now = after.pcs[i];
    if (match_[i] < 0) {
      programCount(after, now);
      if (!row(Change::kPcAppears, after, now, nullptr, "")) return;
      continue;
    }
    const RoundTable::Pc& was = before.pcs[static_cast<size_t>(match_[i])];
    // Only a PC matched by name alone can differ here. The row does not replace the program rows:
    // the same PC may go on to have those too.
    if (before.texts[was.group] != after.texts[now.group]) {
      remark = earlierGroup;
      remark += before.texts[was.group];
      if (!row(Change::kGroupChanged, after, now, nullptr, "")) return;
    }
    // Added and removed rows have no remark; the text may still hold the earlier group.
    remark.clear();
    // Most PCs hold what they held: the same installations in the same order.
    const auto wasList = before.installsOf(was), nowList = after.installsOf(now);
    // Compares in place, with programs and folders translated to common numbers. A mere difference
    // in order fails this test too, but then the sorted lists below give no rows.
    if (std::equal(wasList.begin(), wasList.end(), nowList.begin(), nowList.end(),
                   [&](const RoundTable::Install& x, const RoundTable::Install& y) {
                     return ofBefore_[x.program] == ofAfter_[y.program] && folderAfter_[x.folder] == y.folder;
                   }))
      continue;
    installsOf(after, now, ofAfter_, nowInstalls);
    installsOf(before, was, ofBefore_, wasInstalls);
    // Programs count here, not folders: one moved from one folder to another gives no row, while a
    // new program in two folders gives two rows.
    for (const auto& [program, folder] : nowInstalls)
      if (!holds(wasInstalls, program) &&
          !row(Change::kAdded, after, now, &programs_[static_cast<size_t>(program)], after.texts[folder]))
        return;
    // The group and user shown are those of the later round, as the PC still exists; the folder
    // can only come from the earlier one.
    for (const auto& [program, folder] : wasInstalls)
      if (!holds(nowInstalls, program) &&
          !row(Change::kRemoved, after, now, &programs_[static_cast<size_t>(program)], before.texts[folder]))
        return;
  }
  for (size_t i = 0; i < before.pcs.size(); ++i)
    if (!taken_[i]) {
      programCount(before, before.pcs[i]);
      if (!row(Change::kPcDisappears, before, before.pcs[i], nullptr, "")) return;
    }
}

void RoundComparison::forEachPcRow(const std::function<bool(const PcRowView&)>& visit) const {
  if (source != nullptr) {
    source->forEach(visit);
    return;
  }
  for (const PcRow& p : pcs)
    if (!visit(PcRowView{p.change, p.group, p.pcName, p.user, p.company, p.product, p.folder, p.remark}))
      return;
}

// Keeps at most `limit` rows but goes on to the end for the full count: 500 rows with a limit of
// 100 keep 100 and return 500. Without a source the rows held are left alone, whatever the limit.
size_t RoundComparison::holdRows(size_t limit) {
  if (source == nullptr) return pcs.size();
  pcs.clear();
  size_t all = 0;
  source->forEach([&](const PcRowView& r) {
    if (all++ < limit)
      pcs.push_back(PcRow{r.change, std::string(r.group), std::string(r.pcName), std::string(r.user),
                          std::string(r.company), std::string(r.product), std::string(r.folder),
                          std::string(r.remark)});
    return true;
  });
  return all;
}

RoundComparison compareRounds(std::shared_ptr<const RoundTable> beforeTable,
                              std::shared_ptr<const RoundTable> afterTable) {
  const Table& before = *beforeTable;
  const Table& after = *afterTable;
  RoundComparison out;
  // Licence counts are compared only between two results; audits and totals do not fill them.
  out.licences = before.kind == Round::kResult && after.kind == Round::kResult;
  // The keys are views into the earlier table, which must stay alive while they are looked up.
  std::unordered_map<std::string_view, int> byKey;
  std::vector<int> ofBefore(before.programs.size()), ofAfter(after.programs.size());
  for (size_t i = 0; i < before.programs.size(); ++i)
    byKey.emplace(before.programs[i].key, static_cast<int>(i));
  std::vector<char> matched(before.programs.size(), 0);
  // Appends the program's texts and returns its number in the comparison; presence flags and
  // counts are left to the caller, which knows the round.
  auto add = [&out](const Table& round, const RoundTable::Program& p) {
    RoundComparison::Program c;
    c.status = round.texts[p.status];
    c.company = round.texts[p.company];
    c.product = round.texts[p.product];
    c.version = round.texts[p.version];
    c.original = round.texts[p.original];
    out.programs.push_back(std::move(c));
    return static_cast<int>(out.programs.size()) - 1;
  };
  for (size_t i = 0; i < after.programs.size(); ++i) {
    const RoundTable::Program& p = after.programs[i];
    const int n = add(after, p);
    // This reference holds only until the next add(), which may move the programs to new memory.
    RoundComparison::Program& c = out.programs.back();
    c.after = true;
    c.installedAfter = p.installed;
    c.licensedAfter = p.licensed;
    ofAfter[i] = n;
    auto it = byKey.find(p.key);
    // A program that is new in the later round keeps `before` unset.
    if (it == byKey.end()) continue;
    const RoundTable::Program& b = before.programs[static_cast<size_t>(it->second)];
    c.before = true;
    c.installedBefore = b.installed;
    c.licensedBefore = b.licensed;
    matched[static_cast<size_t>(it->second)] = 1;
    ofBefore[static_cast<size_t>(it->second)] = n;
  }
  // Programs gone from the later round follow after all of its own. From here on each program of
  // either round has a number in the comparison, which the PC rows rely on.
  for (size_t i = 0; i < before.programs.size(); ++i) {
    if (matched[i]) continue;
    const RoundTable::Program& p = before.programs[i];
    ofBefore[i] = add(before, p);
    RoundComparison::Program& c = out.programs.back();
    c.before = true;
    c.installedBefore = p.installed;
    c.licensedBefore = p.licensed;
  }
  // The source gets its own copy of the programs, so its rows do not depend on what the caller
  // does with the returned comparison.
  out.source = std::make_shared<PcRowSource>(std::move(beforeTable), std::move(afterTable), out.programs,
                                             std::move(ofBefore), std::move(ofAfter));
  return out;
}

// Makes temporary tables and holds all PC rows as copies. Dropping the source afterwards lets go
// of the tables, and forEachPcRow then serves the held rows.
RoundComparison compareRounds(const Round& before, const Round& after) {
  RoundComparison out = compareRounds(std::make_shared<const RoundTable>(tableOf(before)),
                                      std::make_shared<const RoundTable>(tableOf(after)));
  out.holdRows(SIZE_MAX);
  out.source = nullptr;
  return out;
}
