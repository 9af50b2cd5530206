#include "report/GroupCounts.h"

#include <algorithm>
#include <unordered_map>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/SafeFile.h"
#include "report/ProgramIdentity.h"

namespace {

constexpr const char* kSection = "#GROUPLICENCE";
constexpr size_t kRowCells = 11;

}  // namespace

void GroupLicences::add(std::vector<std::string> row) {
  if (row.size() != kRowCells) return;
  const std::string key =
      identity::ofResultRow(row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8]);
  Count& c = byProgram[key][row[0]];
  c.installed += std::max(0, AppUtil::toInt(row[9]));
  c.licensed += std::max(0, AppUtil::toInt(row[10]));
  rows.push_back(std::move(row));
}

std::string groupLicencesPath(const std::string& resultPath) { return resultPath + ".groups"; }

bool loadGroupLicences(const std::string& path, GroupLicences& out) {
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

GroupCounts groupCounts(const Round& round, const GroupLicences* split) {
  GroupCounts out;
  out.licences = round.kind == Round::kResult;
  for (const Round::Program& p : round.programs)
    out.programs.push_back({std::string(p.status), std::string(p.company), std::string(p.product)});

  std::unordered_map<std::string_view, int> groupOf;
  std::vector<std::unordered_map<int, long long>> installs;  // group -> program -> installs
  std::vector<int> lastPc(round.programs.size(), -1);
  for (size_t i = 0; i < round.pcs.size(); ++i) {
    const Round::Pc& pc = round.pcs[i];
    auto [it, added] = groupOf.try_emplace(pc.group, static_cast<int>(out.groups.size()));
    if (added) {
      out.groups.push_back({std::string(pc.group), 0, {}});
      installs.emplace_back();
    }
    GroupCounts::Group& group = out.groups[static_cast<size_t>(it->second)];
    ++group.pcs;
    for (const Round::Install& install : round.installsOf(pc)) {
      // A suite counts once per PC, whatever its component files.
      if (round.programs[static_cast<size_t>(install.program)].status == "0") {
        if (lastPc[static_cast<size_t>(install.program)] == static_cast<int>(i)) continue;
        lastPc[static_cast<size_t>(install.program)] = static_cast<int>(i);
      }
      ++installs[static_cast<size_t>(it->second)][install.program];
    }
  }
  // In how many groups each program lies.
  std::vector<int> spread(round.programs.size(), 0), onlyGroup(round.programs.size(), -1);
  for (size_t g = 0; g < installs.size(); ++g)
    for (const auto& [program, count] : installs[g]) {
      ++spread[static_cast<size_t>(program)];
      onlyGroup[static_cast<size_t>(program)] = static_cast<int>(g);
    }

  for (size_t g = 0; g < out.groups.size(); ++g) {
    GroupCounts::Group& group = out.groups[g];
    for (const auto& [program, count] : installs[g]) group.lines.push_back({program, count, -1});
    std::sort(group.lines.begin(), group.lines.end(),
              [](const GroupCounts::Line& a, const GroupCounts::Line& b) { return a.program < b.program; });
    if (!out.licences) continue;
    for (GroupCounts::Line& line : group.lines) {
      const Round::Program& p = round.programs[static_cast<size_t>(line.program)];
      const std::map<std::string, GroupLicences::Count>* byGroup = nullptr;
      if (split != nullptr) {
        auto it = split->byProgram.find(p.key);
        if (it != split->byProgram.end()) {
          long long installed = 0, licensed = 0;
          for (const auto& [name, c] : it->second) {
            installed += c.installed;
            licensed += c.licensed;
          }
          // The result's counts still add up to the departments' ones.
          if (installed == p.installed && licensed == p.licensed) byGroup = &it->second;
        }
      }
      if (byGroup != nullptr) {
        auto c = byGroup->find(group.name);
        line.licensed = c == byGroup->end() ? 0 : c->second.licensed;
      } else if (spread[static_cast<size_t>(line.program)] == 1 &&
                 onlyGroup[static_cast<size_t>(line.program)] == static_cast<int>(g)) {
        line.licensed = p.licensed;
      } else {
        out.wholeOrganisation = true;
      }
    }
  }
  return out;
}

std::vector<std::string> GroupCounts::titles() const {
  std::vector<std::string> t;
  for (const char* s : {"부서(그룹)명", "순번", "저작권사", "프로그램명", "구분", "설치수량"})
    t.push_back(codepage::ko(s));
  if (licences)
    for (const char* s : {"정품수량", "복제수량", "불법복제율(%)"}) t.push_back(codepage::ko(s));
  return t;
}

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
    size_t n = 0;
    for (const Line& l : g.lines) rows.push_back(cells(g, l, ++n));
  }
  std::vector<size_t> widths;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], r[i].size());
    }
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0) out += "  ";
      out += r[i];
      if (i + 1 < r.size()) out.append(widths[i] - r[i].size(), ' ');
    }
    out += '\n';
  }
  if (wholeOrganisation) out += wholeOrganisationNote() + "\n";
  return out;
}
