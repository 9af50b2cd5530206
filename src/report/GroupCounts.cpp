/*
 * Counts installs by department group and program and, for a result, works out how many licences
 * belong to each group. GroupTally takes its programs, PCs and groups from a Round, add records
 * single installs in separate slots, and counts merges the slots into a GroupCounts, which renders
 * itself as cells or aligned text. Licences entered by department come from a GroupLicences, kept
 * in a file next to the result. They are used for a program only while their sums match the
 * result.
 */
#include "report/GroupCounts.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/SafeFile.h"
#include "report/ProgramIdentity.h"

namespace {

constexpr const char* kSection = "#GROUPLICENCE";
// One group name, the eight cells that identify the program, the installs and the licences; the
// column list in loadGroupLicences has to agree.
constexpr size_t kRowCells = 11;

}  // namespace

// Takes one row into both the raw list and the sums. A row of another length is dropped without
// notice, negative counts are taken as 0, and repeated rows for the same program and group add up:
// 3 and 4 installs make 7.
void GroupLicences::add(std::vector<std::string> row) {
  if (row.size() != kRowCells) return;
  const std::string key =
      identity::ofResultRow(row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8]);
  Count& c = byProgram[key][row[0]];
  c.installed += std::max(0, AppUtil::toInt(row[9]));
  c.licensed += std::max(0, AppUtil::toInt(row[10]));
  // Moved last, since the key and the counts above are read from the row.
  rows.push_back(std::move(row));
}

std::string groupLicencesPath(const std::string& resultPath) { return resultPath + ".groups"; }

bool loadGroupLicences(const std::string& path, GroupLicences& out) {
  // Emptied first, so a file that cannot be read or lacks the section leaves no earlier licences
  // behind.
  out = GroupLicences();
  auto data = std::make_shared<std::string>();
  int err = 0;
  if (!datainput::readWhole(path, *data, err)) return false;
  MultiTable table(
      kSection,
      "GROUP_NAME\tSTATUS\tDB_ID\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tPRICE\tINSTALL_CNT\t"
      "RIGHT_CNT");
  if (!sectioned::findPlaces(*data, {&table})) return false;
  sectioned::forEachRowLine(*data, table, [&](std::string_view line) {
    StringList cells;
    AppUtil::split(line, "\t", cells);
    out.add(std::vector<std::string>(cells.begin(), cells.end()));
  });
  return true;
}

// Writes the raw rows, not the sums, between the start and end marks of the section, with tabs and
// CRLF as loadGroupLicences splits them.
int saveGroupLicences(const std::string& path, const GroupLicences& licences) {
  std::string text = std::string(kSection) + "_START\r\n";
  for (const auto& row : licences.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += '\t';
      text += row[i];
    }
    text += "\r\n";
  }
  text += std::string(kSection) + "_END\r\n";
  return SafeFile::writeAll(path, text);
}

struct GroupTally::State {
  GroupCounts base;                                            // programs, groups with their PCs, no lines
  std::vector<int> groupOfPc;                                  // per PC, into base.groups
  std::vector<long long> installed, licensed;                  // per program, of the round
  std::vector<std::string> keys;                               // per program, its identity
  std::vector<char> isSuite;                                   // per program
  // Each map is changed without a lock, so two threads must not add to the same slot at the same
  // time.
  std::vector<std::unordered_map<uint64_t, long long>> slots;  // (group, program) -> installs
  // Per suite, a bit per PC: whether the PC's installation is counted.
  std::vector<std::unique_ptr<std::atomic<uint64_t>[]>> owned;
  // The pointers that add reads without locking. They point into the arrays held by owned and are
  // null until a suite's first install.
  std::unique_ptr<std::atomic<std::atomic<uint64_t>*>[]> seen;
  std::mutex making;
  size_t pcs = 0;
};

GroupTally::GroupTally(const Round& round, unsigned slots) : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.base.licences = round.kind == Round::kResult;
  for (const Round::Program& p : round.programs) {
    st.base.programs.push_back({std::string(p.status), std::string(p.company), std::string(p.product)});
    st.installed.push_back(p.installed);
    st.licensed.push_back(p.licensed);
    st.keys.push_back(p.key);
    // Status "0" marks a suite, which add counts differently from other programs.
    st.isSuite.push_back(p.status == "0" ? 1 : 0);
  }
  std::unordered_map<std::string_view, int> groupOf;
  st.pcs = round.pcs.size();
  st.groupOfPc.resize(round.pcs.size());
  for (size_t i = 0; i < round.pcs.size(); ++i) {
    const Round::Pc& pc = round.pcs[i];
    // Groups are numbered in the order in which they first appear: PCs in A, B, A get 0, 1, 0, and
    // the groups end up with 2 PCs and 1.
    auto [it, added] = groupOf.try_emplace(pc.group, static_cast<int>(st.base.groups.size()));
    if (added) st.base.groups.push_back({std::string(pc.group), 0, {}});
    ++st.base.groups[static_cast<size_t>(it->second)].pcs;
    st.groupOfPc[i] = it->second;
  }
  st.slots.resize(std::max(1u, slots));
  st.owned.resize(round.programs.size());
  st.seen = std::make_unique<std::atomic<std::atomic<uint64_t>*>[]>(round.programs.size());
  for (size_t p = 0; p < round.programs.size(); ++p) st.seen[p].store(nullptr, std::memory_order_relaxed);
}

GroupTally::~GroupTally() = default;

// Records one install. The slot must lie below the number of slots, and pc and program are
// positions in the Round given to the constructor; none of them is checked.
void GroupTally::add(unsigned slot, int pc, int program) {
  State& st = *state_;
  if (st.isSuite[static_cast<size_t>(program)] != 0) {
    // A suite counts once per PC, whatever its component files.
    std::atomic<uint64_t>* words = st.seen[static_cast<size_t>(program)].load(std::memory_order_acquire);
    if (words == nullptr) {
      std::lock_guard<std::mutex> hold(st.making);
      // Looked at again under the lock, because another thread may have made the array while this
      // one waited.
      auto& bits = st.owned[static_cast<size_t>(program)];
      if (!bits) {
        // One bit per PC, rounded up with room to spare: 100 PCs take 2 words.
        const size_t n = st.pcs / 64 + 1;
        bits = std::make_unique<std::atomic<uint64_t>[]>(n);
        for (size_t w = 0; w < n; ++w) bits[w].store(0, std::memory_order_relaxed);
        // Published only after the words are cleared; release here and acquire at the load ensure
        // that a thread seeing the pointer also sees the zeros.
        st.seen[static_cast<size_t>(program)].store(bits.get(), std::memory_order_release);
      }
      words = bits.get();
    }
    const uint64_t bit = uint64_t{1} << (static_cast<unsigned>(pc) % 64);
    // PC 70 is bit 6 of word 1. fetch_or returns the earlier word, so of several threads reporting
    // the same suite on the same PC just one goes on to count it.
    if ((words[static_cast<size_t>(pc) / 64].fetch_or(bit, std::memory_order_relaxed) & bit) != 0) return;
  }
  // The group goes in the upper half and the program in the lower: group 2 and program 5 give
  // 0x200000005. counts takes the key apart the same way.
  const uint64_t key =
      (static_cast<uint64_t>(st.groupOfPc[static_cast<size_t>(pc)]) << 32) | static_cast<uint32_t>(program);
  ++st.slots[slot][key];
}

// Merges the slots and assigns licences to the groups. It reads the slot maps without a lock, so
// all adds must be finished before the call.
GroupCounts GroupTally::counts(const GroupLicences* split) const {
  const State& st = *state_;
  GroupCounts out = st.base;
  // group -> program -> installs
  std::vector<std::unordered_map<int, long long>> installs(out.groups.size());
  for (const auto& slot : st.slots)
    for (const auto& [key, count] : slot)
      installs[static_cast<size_t>(key >> 32)][static_cast<int>(key & 0xFFFFFFFFu)] += count;
  // In how many groups each program lies.
  std::vector<int> spread(out.programs.size(), 0), onlyGroup(out.programs.size(), -1);
  for (size_t g = 0; g < installs.size(); ++g)
    for (const auto& [program, count] : installs[g]) {
      // Each program occurs once in a group's map, so this counts groups, not installs. onlyGroup
      // holds the last group met and means something only where the spread is 1.
      ++spread[static_cast<size_t>(program)];
      onlyGroup[static_cast<size_t>(program)] = static_cast<int>(g);
    }

  for (size_t g = 0; g < out.groups.size(); ++g) {
    GroupCounts::Group& group = out.groups[g];
    for (const auto& [program, count] : installs[g]) group.lines.push_back({program, count, -1});
    // The hash map has no order of its own; sorting brings back the order of the programs in the
    // round.
    std::sort(group.lines.begin(), group.lines.end(),
              [](const GroupCounts::Line& a, const GroupCounts::Line& b) { return a.program < b.program; });
    if (!out.licences) continue;
    for (GroupCounts::Line& line : group.lines) {
      const size_t p = static_cast<size_t>(line.program);
      const std::map<std::string, GroupLicences::Count>* byGroup = nullptr;
      if (split != nullptr) {
        auto it = split->byProgram.find(st.keys[p]);
        if (it != split->byProgram.end()) {
          // If the departments report 3 and 4 installs, the split holds only while the result says
          // 7 and the licences match as well. Otherwise it is ignored for this program.
          long long installed = 0, licensed = 0;
          for (const auto& [name, c] : it->second) {
            installed += c.installed;
            licensed += c.licensed;
          }
          // The result's counts still add up to the departments' ones.
          if (installed == st.installed[p] && licensed == st.licensed[p]) byGroup = &it->second;
        }
      }
      if (byGroup != nullptr) {
        auto c = byGroup->find(group.name);
        // In a valid split a group without an entry has 0 licences, which is a known number,
        // unlike the -1 that a line starts with.
        line.licensed = c == byGroup->end() ? 0 : c->second.licensed;
      } else if (spread[p] == 1 && onlyGroup[p] == static_cast<int>(g)) {
        // All installs lie in this one group, so the program's licences can only belong to it.
        line.licensed = st.licensed[p];
      } else {
        // The installs are spread over several groups without a usable split. The line keeps -1,
        // and the flag makes text add its note.
        out.wholeOrganisation = true;
      }
    }
  }
  return out;
}

// The way for a single thread: one slot takes all installs of the round.
GroupCounts groupCounts(const Round& round, const GroupLicences* split) {
  GroupTally tally(round, 1);
  for (size_t i = 0; i < round.pcs.size(); ++i)
    for (const Round::Install& install : round.installsOf(round.pcs[i]))
      tally.add(0, static_cast<int>(i), install.program);
  return tally.counts(split);
}

std::vector<std::string> GroupCounts::titles() const {
  std::vector<std::string> t;
  for (const char* s : {"부서(그룹)명", "순번", "저작권사", "프로그램명", "구분", "설치수량"})
    t.push_back(codepage::ko(s));
  if (licences)
    for (const char* s : {"정품수량", "복제수량", "불법복제율(%)"}) t.push_back(codepage::ko(s));
  return t;
}

// Gives the cells in the order of titles, six or, with licences, nine, so that text can align both
// in the same columns.
std::vector<std::string> GroupCounts::cells(const Group& group, const Line& line, size_t number) const {
  const Program& p = programs[static_cast<size_t>(line.program)];
  std::vector<std::string> c = {group.name, std::to_string(number),        p.company, p.product,
                                p.status,   std::to_string(line.installed)};
  if (licences) {
    if (line.licensed < 0) {
      c.insert(c.end(), {"-", "-", "-"});
    } else {
      // More licences than installs in the group leave no copies there.
      const long long copies = std::max(0LL, line.installed - line.licensed);
      // 10 installs with 4 licences give 6 copies and a rate of 60; the division drops fractions,
      // and 0 installs give "0".
      c.push_back(std::to_string(line.licensed));
      c.push_back(std::to_string(copies));
      c.push_back(line.installed > 0 ? std::to_string(copies * 100 / line.installed) : "0");
    }
  }
  return c;
}

std::string GroupCounts::wholeOrganisationNote() {
  return codepage::ko(
      "※ 정품수량이 부서별로 입력되지 않은 프로그램은 기관 전체로 집계되므로 부서별 설치수량만 표시합니다.");
}

std::string GroupCounts::text() const {
  std::vector<std::vector<std::string>> rows = {titles()};
  for (const Group& g : groups) {
    // Numbering starts again at 1 in each group.
    size_t n = 0;
    for (const Line& l : g.lines) rows.push_back(cells(g, l, ++n));
  }
  std::vector<size_t> widths;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      // The titles are among the rows, so a column is at least as wide as its title. Widths count
      // bytes, not characters.
      widths[i] = std::max(widths[i], r[i].size());
    }
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0) out += "  ";
      out += r[i];
      // The last column is not padded, which keeps its lines free of trailing blanks.
      if (i + 1 < r.size()) out.append(widths[i] - r[i].size(), ' ');
    }
    out += '\n';
  }
  if (wholeOrganisation) out += wholeOrganisationNote() + "\n";
  return out;
}
