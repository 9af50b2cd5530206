#include "report/RoundCompare.h"

#include <algorithm>
#include <unordered_map>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/WholeLines.h"
#include "data/IptFile.h"
#include "report/ProgramIdentity.h"
#include "result/RstFile.h"

namespace {

using identity::listed;
using identity::package;
using identity::program;

// Adds a program (or counts it once more when its identity is there); its
// index.
int addProgram(Round& round, std::unordered_map<std::string, int>& index, Round::Program program) {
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

long long count(std::string_view cell) { return std::max(0, AppUtil::toInt(cell)); }

// The installations `items` of the PCs `owners` (parallel) into
// round.installs, PC after PC, each PC's in their order.
void placeInstalls(Round& round, std::vector<Round::Install>& items, std::vector<int>& owners) {
  for (int u : owners) ++round.pcs[static_cast<size_t>(u)].count;
  size_t at = 0;
  for (Round::Pc& pc : round.pcs) {
    pc.first = at;
    at += pc.count;
  }
  if (std::is_sorted(owners.begin(), owners.end())) {
    round.installs.swap(items);
    return;
  }
  round.installs.resize(items.size());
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
      while (n < N) {
        const size_t tab = bytes.find('\t', from);
        cells[n++] = bytes.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
      if (n < N && trail != 0) {
        trailText[0] = trail;
        cells[n++] = std::string_view(trailText, 1);
      }
    } else {
      for (; n < N && n < table.header().size(); ++n) cells[n] = table.cellView(row, static_cast<int>(n));
    }
    for (; n < N; ++n) cells[n] = std::string_view();
    visit(cells);
  });
}

}  // namespace

Round roundOf(const IptFile& audit) {
  Round round;
  round.kind = Round::kAudit;
  std::unordered_map<std::string, int> index;
  Round::Pc pc;
  const SingleRowTable& user = audit.userInfo();
  pc.group = user.cellView(0, user.findColumn("GROUP_NAME"));
  pc.name = user.cellView(0, user.findColumn("PC_NAME"));
  pc.user = user.cellView(0, user.findColumn("USER_NAME"));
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

Round roundOf(TlsFile& totals) {
  Round round;
  round.kind = Round::kTotals;
  std::unordered_map<std::string, int> index;
  // The program of each row of the four lists, by STATUS.
  std::vector<int> of[4];
  const MultiTable& packages = totals.packageList();
  for (int r = 0; r < packages.rowCount(); ++r) {
    Round::Program p;
    p.key = package(packages.cellView(r, 0), packages.cellView(r, 1), packages.cellView(r, 2),
                    packages.cellView(r, 3));
    p.status = "0";
    p.company = packages.cellView(r, 1);
    p.product = packages.cellView(r, 2);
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
  round.pcs.resize(static_cast<size_t>(users.rowCount()));
  for (int u = 0; u < users.rowCount(); ++u) {
    Round::Pc& pc = round.pcs[static_cast<size_t>(u)];
    pc.group = users.cellView(u, 0);
    pc.name = users.cellView(u, 1);
    pc.user = users.cellView(u, 2);
  }
  std::vector<Round::Install> items;
  std::vector<int> owners;
  items.reserve(static_cast<size_t>(totals.history().rowCount()));
  owners.reserve(items.capacity());
  forEachRow<5>(totals.history(), [&](const std::string_view* cells) {
    const std::string_view status = cells[0];
    if (status.size() != 1 || status[0] < '0' || status[0] > '3') return;
    const std::vector<int>& programs = of[status[0] - '0'];
    const int id = AppUtil::toInt(cells[1]), user = AppUtil::toInt(cells[2]);
    if (id < 0 || id >= static_cast<int>(programs.size()) || user < 0 || user >= users.rowCount()) return;
    items.push_back({programs[static_cast<size_t>(id)], cells[4]});
    owners.push_back(user);
  });
  placeInstalls(round, items, owners);
  return round;
}

Round resultRound(const RstFile& result, std::vector<int>& of) {
  Round round;
  round.kind = Round::kResult;
  std::unordered_map<std::string, int> index;
  const MultiTable& sw = result.swList();
  const int dbId = sw.findColumn("DB_ID"), status = sw.findColumn("STATUS"), gubun = sw.findColumn("GUBUN"),
            company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            version = sw.findColumn("VERSION"), original = sw.findColumn("ORIGINAL_FILE"),
            installed = sw.findColumn("INSTALL_CNT"), licensed = sw.findColumn("RIGHT_CNT"),
            price = sw.findColumn("PRICE"), deleted = sw.findColumn("DELETE");
  of.assign(static_cast<size_t>(sw.rowCount()), -1);
  for (int r = 0; r < sw.rowCount(); ++r) {
    if (sw.cellView(r, deleted) == "Y") continue;
    Round::Program p;
    p.status = sw.cellView(r, status);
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
  return round;
}

void forEachResultInstall(const MultiTable& history, const std::vector<int>& of, size_t pcs,
                          const std::function<void(int pc, int program, std::string_view folder)>& visit) {
  forEachRow<5>(history, [&](const std::string_view* cells) {
    if (cells[4] == "Y") return;
    const int id = AppUtil::toInt(cells[0]), user = AppUtil::toInt(cells[1]);
    if (id < 0 || id >= static_cast<int>(of.size()) || of[static_cast<size_t>(id)] < 0 || user < 0 ||
        static_cast<size_t>(user) >= pcs)
      return;
    visit(user, of[static_cast<size_t>(id)], cells[3]);
  });
}

Round roundOf(const RstFile& result) {
  std::vector<int> of;
  Round round = resultRound(result, of);
  std::vector<Round::Install> items;
  std::vector<int> owners;
  items.reserve(static_cast<size_t>(result.history().rowCount()));
  owners.reserve(items.capacity());
  forEachResultInstall(result.history(), of, round.pcs.size(),
                       [&](int pc, int program, std::string_view folder) {
                         items.push_back({program, folder});
                         owners.push_back(pc);
                       });
  placeInstalls(round, items, owners);
  return round;
}

namespace {

// A PC's installations as (program of the comparison, folder), sorted, each
// pair once.
std::vector<std::pair<int, std::string_view>> installsOf(const Round& round, const Round::Pc& pc,
                                                         const std::vector<int>& program) {
  std::vector<std::pair<int, std::string_view>> out;
  out.reserve(pc.count);
  for (const Round::Install& i : round.installsOf(pc))
    out.emplace_back(program[static_cast<size_t>(i.program)], i.folder);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool holds(const std::vector<std::pair<int, std::string_view>>& installs, int program) {
  auto it = std::lower_bound(installs.begin(), installs.end(), std::make_pair(program, std::string_view()));
  return it != installs.end() && it->first == program;
}

std::string text(std::string_view v) { return std::string(v); }

}  // namespace

RoundComparison compareRounds(const Round& before, const Round& after) {
  RoundComparison out;
  out.licences = before.kind == Round::kResult && after.kind == Round::kResult;
  std::unordered_map<std::string_view, int> byKey;
  std::vector<int> ofBefore(before.programs.size()), ofAfter(after.programs.size());
  for (size_t i = 0; i < before.programs.size(); ++i)
    byKey.emplace(before.programs[i].key, static_cast<int>(i));
  std::vector<char> matched(before.programs.size(), 0);
  auto add = [&out](const Round::Program& p) {
    RoundComparison::Program c;
    c.status = text(p.status);
    c.company = text(p.company);
    c.product = text(p.product);
    c.version = text(p.version);
    c.original = text(p.original);
    out.programs.push_back(std::move(c));
    return static_cast<int>(out.programs.size()) - 1;
  };
  for (size_t i = 0; i < after.programs.size(); ++i) {
    const Round::Program& p = after.programs[i];
    const int n = add(p);
    RoundComparison::Program& c = out.programs.back();
    c.after = true;
    c.installedAfter = p.installed;
    c.licensedAfter = p.licensed;
    ofAfter[i] = n;
    auto it = byKey.find(p.key);
    if (it == byKey.end()) continue;
    const Round::Program& b = before.programs[static_cast<size_t>(it->second)];
    c.before = true;
    c.installedBefore = b.installed;
    c.licensedBefore = b.licensed;
    matched[static_cast<size_t>(it->second)] = 1;
    ofBefore[static_cast<size_t>(it->second)] = n;
  }
  for (size_t i = 0; i < before.programs.size(); ++i) {
    if (matched[i]) continue;
    const Round::Program& p = before.programs[i];
    ofBefore[i] = add(p);
    RoundComparison::Program& c = out.programs.back();
    c.before = true;
    c.installedBefore = p.installed;
    c.licensedBefore = p.licensed;
  }

  // PCs by group and name, then by name alone; each earlier PC is matched
  // once, the first unmatched one first.
  std::unordered_map<std::string, std::vector<int>> byGroupAndName, byName;
  for (size_t i = before.pcs.size(); i-- > 0;) {
    const Round::Pc& pc = before.pcs[i];
    byGroupAndName[text(pc.group) + '\t' + text(pc.name)].push_back(static_cast<int>(i));
    byName[text(pc.name)].push_back(static_cast<int>(i));
  }
  std::vector<int> match(after.pcs.size(), -1);
  std::vector<char> taken(before.pcs.size(), 0);
  auto takeFrom = [&taken](std::vector<int>& candidates) {
    while (!candidates.empty()) {
      const int c = candidates.back();
      candidates.pop_back();
      if (!taken[static_cast<size_t>(c)]) {
        taken[static_cast<size_t>(c)] = 1;
        return c;
      }
    }
    return -1;
  };
  for (size_t i = 0; i < after.pcs.size(); ++i) {
    auto it = byGroupAndName.find(text(after.pcs[i].group) + '\t' + text(after.pcs[i].name));
    if (it != byGroupAndName.end()) match[i] = takeFrom(it->second);
  }
  for (size_t i = 0; i < after.pcs.size(); ++i) {
    if (match[i] >= 0) continue;
    auto it = byName.find(text(after.pcs[i].name));
    if (it != byName.end()) match[i] = takeFrom(it->second);
  }

  using Change = RoundComparison::PcChange;
  auto row = [&out](Change change, const Round::Pc& pc, const RoundComparison::Program* program,
                    std::string_view folder, std::string remark) {
    RoundComparison::PcRow r;
    r.change = change;
    r.group = text(pc.group);
    r.pcName = text(pc.name);
    r.user = text(pc.user);
    r.company = program != nullptr ? program->company : "-";
    r.product = program != nullptr ? program->product : "-";
    r.folder = folder.empty() ? "-" : text(folder);
    r.remark = std::move(remark);
    out.pcs.push_back(std::move(r));
  };
  std::vector<int> ids;
  auto programCount = [&ids](const Round& round, const Round::Pc& pc) {
    ids.clear();
    for (const Round::Install& i : round.installsOf(pc)) ids.push_back(i.program);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return codepage::ko("프로그램 ") + std::to_string(ids.size()) + codepage::ko("개");
  };
  for (size_t i = 0; i < after.pcs.size(); ++i) {
    const Round::Pc& now = after.pcs[i];
    if (match[i] < 0) {
      row(Change::kPcAppears, now, nullptr, "", programCount(after, now));
      continue;
    }
    const Round::Pc& was = before.pcs[static_cast<size_t>(match[i])];
    if (was.group != now.group)
      row(Change::kGroupChanged, now, nullptr, "", codepage::ko("이전 그룹: ") + text(was.group));
    // Most PCs hold what they held: the same installations in the same order.
    const auto wasList = before.installsOf(was), nowList = after.installsOf(now);
    if (std::equal(wasList.begin(), wasList.end(), nowList.begin(), nowList.end(),
                   [&](const Round::Install& a, const Round::Install& b) {
                     return ofBefore[static_cast<size_t>(a.program)] ==
                                ofAfter[static_cast<size_t>(b.program)] &&
                            a.folder == b.folder;
                   }))
      continue;
    const auto nowInstalls = installsOf(after, now, ofAfter);
    const auto wasInstalls = installsOf(before, was, ofBefore);
    for (const auto& [program, folder] : nowInstalls)
      if (!holds(wasInstalls, program))
        row(Change::kAdded, now, &out.programs[static_cast<size_t>(program)], folder, "");
    for (const auto& [program, folder] : wasInstalls)
      if (!holds(nowInstalls, program))
        row(Change::kRemoved, now, &out.programs[static_cast<size_t>(program)], folder, "");
  }
  for (size_t i = 0; i < before.pcs.size(); ++i)
    if (!taken[i])
      row(Change::kPcDisappears, before.pcs[i], nullptr, "", programCount(before, before.pcs[i]));
  return out;
}
