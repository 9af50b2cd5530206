#include "report/RoundCompare.h"

#include <algorithm>
#include <unordered_map>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/SafeFile.h"
#include "core/WholeLines.h"
#include "core/XlsxFile.h"
#include "data/IptFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "report/PageText.h"
#include "report/ProgramIdentity.h"
#include "result/RstFile.h"

using namespace reportpage;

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

Round roundOf(const RstFile& result) {
  Round round;
  round.kind = Round::kResult;
  std::unordered_map<std::string, int> index;
  const MultiTable& sw = result.swList();
  const int dbId = sw.findColumn("DB_ID"), status = sw.findColumn("STATUS"), gubun = sw.findColumn("GUBUN"),
            company = sw.findColumn("COMPANY"), product = sw.findColumn("PRODUCT"),
            version = sw.findColumn("VERSION"), original = sw.findColumn("ORIGINAL_FILE"),
            installed = sw.findColumn("INSTALL_CNT"), licensed = sw.findColumn("RIGHT_CNT"),
            price = sw.findColumn("PRICE"), deleted = sw.findColumn("DELETE");
  std::vector<int> of(static_cast<size_t>(sw.rowCount()), -1);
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
  std::vector<Round::Install> items;
  std::vector<int> owners;
  items.reserve(static_cast<size_t>(result.history().rowCount()));
  owners.reserve(items.capacity());
  forEachRow<5>(result.history(), [&](const std::string_view* cells) {
    if (cells[4] == "Y") return;
    const int id = AppUtil::toInt(cells[0]), user = AppUtil::toInt(cells[1]);
    if (id < 0 || id >= static_cast<int>(of.size()) || of[static_cast<size_t>(id)] < 0 || user < 0 ||
        user >= users.rowCount())
      return;
    items.push_back({of[static_cast<size_t>(id)], cells[3]});
    owners.push_back(user);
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

namespace {

const char* const kProgramTitles[] = {"구분",       "저작권사",  "프로그램명", "버전",
                                      "원본파일명", "이전 설치", "현재 설치",  "증감"};
const char* const kLicenceTitles[] = {"이전 정품", "현재 정품",          "이전 복제",
                                      "현재 복제", "이전 불법복제율(%)", "현재 불법복제율(%)"};
const char* const kPcTitles[] = {"변경",     "그룹명",     "PC명",     "사용자명",
                                 "저작권사", "프로그램명", "파일경로", "비고"};

std::string rate(long long installed, long long licensed) {
  if (installed <= 0) return "-";
  return std::to_string((installed - licensed) * 100 / installed);
}

std::string signedNumber(long long n) { return n > 0 ? "+" + std::to_string(n) : std::to_string(n); }

}  // namespace

std::vector<std::string> RoundComparison::programTitles(bool licences) {
  std::vector<std::string> t;
  for (const char* s : kProgramTitles) t.push_back(codepage::ko(s));
  if (licences)
    for (const char* s : kLicenceTitles) t.push_back(codepage::ko(s));
  t.push_back(codepage::ko("변경"));
  return t;
}

bool RoundComparison::programCellIsCount(size_t column) const {
  return column >= 5 && column < (licences ? 14u : 8u);
}

std::vector<std::string> RoundComparison::programCells(const Program& p) const {
  std::vector<std::string> c = {p.status,
                                p.company,
                                p.product,
                                p.version,
                                p.original,
                                std::to_string(p.installedBefore),
                                std::to_string(p.installedAfter),
                                signedNumber(p.installedAfter - p.installedBefore)};
  bool changed = p.installedBefore != p.installedAfter;
  if (licences) {
    c.push_back(std::to_string(p.licensedBefore));
    c.push_back(std::to_string(p.licensedAfter));
    c.push_back(std::to_string(p.installedBefore - p.licensedBefore));
    c.push_back(std::to_string(p.installedAfter - p.licensedAfter));
    c.push_back(rate(p.installedBefore, p.licensedBefore));
    c.push_back(rate(p.installedAfter, p.licensedAfter));
    changed = changed || p.licensedBefore != p.licensedAfter;
  }
  c.push_back(codepage::ko(!p.before ? "신규" : !p.after ? "없어짐" : changed ? "변경" : "같음"));
  return c;
}

std::vector<std::string> RoundComparison::pcTitles() {
  std::vector<std::string> t;
  for (const char* s : kPcTitles) t.push_back(codepage::ko(s));
  return t;
}

std::vector<std::string> RoundComparison::pcCells(const PcRow& r) {
  const char* change = r.change == PcChange::kAdded          ? "추가"
                       : r.change == PcChange::kRemoved      ? "삭제"
                       : r.change == PcChange::kPcAppears    ? "PC 추가"
                       : r.change == PcChange::kPcDisappears ? "PC 삭제"
                                                             : "그룹 변경";
  return {codepage::ko(change), r.group, r.pcName, r.user, r.company, r.product, r.folder, r.remark};
}

Sheet RoundComparison::sheet() const {
  Sheet sheet;
  sheet.name = "COMPARE";
  auto addRow = [&sheet](const std::vector<std::string>& cells, const RoundComparison* counts) {
    sheet.rows.emplace_back();
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool number = counts != nullptr && counts->programCellIsCount(i) && cells[i] != "-";
      // A rise is a plain number in a sheet ("+3" is for the terminal).
      sheet.addCell(number && cells[i][0] == '+' ? std::string_view(cells[i]).substr(1) : cells[i], number);
    }
  };
  addRow({codepage::ko("프로그램별 비교")}, nullptr);
  addRow(programTitles(licences), nullptr);
  for (const Program& p : programs) addRow(programCells(p), this);
  sheet.rows.emplace_back();
  addRow({codepage::ko("PC별 비교")}, nullptr);
  addRow(pcTitles(), nullptr);
  for (const PcRow& r : pcs) addRow(pcCells(r), nullptr);
  return sheet;
}

namespace {

// Rows of cells as columns padded with spaces: cp949 Korean letters take two
// bytes and two columns of a terminal, so a cell's width is its byte count.
void appendAligned(std::string& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], r[i].size());
    }
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0) line += "  ";
      line += r[i];
      if (i + 1 < r.size()) line.append(widths[i] - r[i].size(), ' ');
    }
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string RoundComparison::text() const {
  std::string out = codepage::ko("프로그램별 비교") + "\n";
  std::vector<std::vector<std::string>> rows = {programTitles(licences)};
  for (const Program& p : programs) rows.push_back(programCells(p));
  appendAligned(out, rows);
  out += "\n" + codepage::ko("PC별 비교") + "\n";
  rows = {pcTitles()};
  for (const PcRow& r : pcs) rows.push_back(pcCells(r));
  appendAligned(out, rows);
  return out;
}

namespace {

const char* const kCompareHead[] = {
    "<html><head><title>점검결과 비교 - Quorvanta</title>",
    "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>",
    "<style>",
    "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }",
    "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    "border-bottom-width:3; border-bottom-style:double; border-color:black;}",
    "  .comment { font-family: '굴림'; font-size: 12pt; line-height: 15pt; color: #000000; }",
    "  .total { font-family: '굴림'; font-size: 15pt; line-height: 20pt; color: #000000; font-weight: bold; "
    "}",
    "</style>",
    "</head>",
    "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'><center>",
    "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
    "  <tr>",
    "    <td align='center' colspan='4'>",
    "      <table border='0' cellspacing='0' cellpadding='0'>",
    "        <tr><td class='title'>&nbsp;점검결과 비교&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
};

void appendTable(std::string& out, const std::string& title, const std::vector<std::string>& titles,
                 const std::vector<std::vector<std::string>>& rows) {
  out += "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td class='total' height='40'>";
  appendEscaped(out, title);
  out += "</td></tr></table>";
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
      "bordercolorlight='black'>";
  out += "  <tr bgcolor='#E6E6FA'>";
  for (const std::string& t : titles) {
    out += "    <td height='30' align='center'>";
    appendEscaped(out, t);
    out += "</td>";
  }
  out += "  </tr>";
  for (const auto& r : rows) {
    out += "  <tr>";
    for (const std::string& cell : r) {
      out += "    <td height='25' align='center'>";
      if (cell.empty())
        out += "&nbsp;";
      else
        appendEscaped(out, cell);
      out += "</td>";
    }
    out += "  </tr>";
  }
  out += "</table><br>";
}

}  // namespace

std::string RoundComparison::page(const std::string& beforeName, const std::string& afterName) const {
  std::string out;
  appendAll(out, cp949<kCompareHead>());
  out +=
      "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td class='comment' align='left'>";
  out += codepage::ko("이전: ");
  appendEscaped(out, beforeName);
  out += "<br>";
  out += codepage::ko("현재: ");
  appendEscaped(out, afterName);
  out += "</td></tr></table><br>";
  std::vector<std::vector<std::string>> rows;
  for (const Program& p : programs) rows.push_back(programCells(p));
  appendTable(out, codepage::ko("프로그램별 비교"), programTitles(licences), rows);
  rows.clear();
  for (const PcRow& r : pcs) rows.push_back(pcCells(r));
  appendTable(out, codepage::ko("PC별 비교"), pcTitles(), rows);
  out += "</center></body></html>";
  return out;
}

std::string comparisonPageName() { return codepage::ko("점검결과 비교.html"); }

int RoundComparison::writeSheet(const std::string& path, std::string& reason) const {
  if (codepage::toLower(AppUtil::fileExtension(path)) == ".xlsx") return xlsx::write(path, sheet(), reason);
  const int err = SafeFile::writeAll(path, sheet().tabText());
  if (err != 0) reason = platform::errorText(err);
  return err;
}

std::string writeComparisonPage(const RoundComparison& comparison, const std::string& folder,
                                const std::string& beforeName, const std::string& afterName,
                                std::string& reason) {
  AppUtil::createFolderPath(folder);
  const std::string path = platform::path::join(folder, codepage::cp949ToNative(comparisonPageName()));
  const int err = SafeFile::writeAll(path, comparison.page(beforeName, afterName));
  if (err != 0) {
    reason = platform::errorText(err);
    return "";
  }
  return path;
}
