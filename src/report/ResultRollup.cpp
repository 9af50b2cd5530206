/*
 * Merges the loaded results of several departments into one result in memory, then saves it with a
 * second file of licences per group. Results are loaded first and checked for a PC name found in
 * two departments, so a refusal comes before anything is written. Each department then goes
 * through the same steps: its PCs are appended, its programs are merged by identity key, and its
 * installations are renumbered to the merged rows. Those steps depend on their order, since the
 * installations need both the PC offset and the row mapping made before them. At least one
 * department must be given, as the first one supplies the header.
 */
#include "report/ResultRollup.h"

#include <memory>
#include <set>
#include <unordered_map>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "platform/Files.h"
#include "report/GroupCounts.h"
#include "report/ProgramIdentity.h"
#include "result/RstFile.h"

namespace {

namespace swcol {
// Column positions in a result's program rows; the merge reads and writes by these numbers, so
// they must follow the table's column order.
constexpr int kDbId = 0, kStatus = 1, kGubun = 2, kCompany = 3, kProduct = 4, kVersion = 5, kOriginal = 6,
              kInstalled = 7, kLicensed = 8, kPrice = 9, kMax = 10;
}

std::string number(long long n) { return std::to_string(n); }

}  // namespace

RollupOutcome rollUpResults(const std::vector<std::string>& departments, const std::string& target) {
  RollupOutcome outcome;
  std::vector<std::unique_ptr<RstFile>> results;
  for (const std::string& path : departments) {
    auto rst = std::make_unique<RstFile>();
    if (!rst->load(path)) {
      outcome.failedPath = path;
      return outcome;
    }
    results.push_back(std::move(rst));
  }

  // A PC belongs to one department.
  std::unordered_map<std::string, size_t> departmentOf;
  // The map keeps the first department seen for a PC name. A name repeated inside one department
  // passes, because only a differing department index is refused.
  for (size_t d = 0; d < results.size(); ++d) {
    const MultiTable& users = results[d]->userInfo();
    for (int u = 0; u < users.rowCount(); ++u) {
      const std::string name(users.cellView(u, 1));
      auto [it, added] = departmentOf.try_emplace(name, d);
      if (!added && it->second != d) {
        outcome.failedPath = departments[d];
        outcome.error = codepage::ko("PC ") + name + " : " +
                        codepage::nativeToCp949(departments[it->second]) + ", " +
                        codepage::nativeToCp949(departments[d]) +
                        " (a PC of two departments: each PC belongs to one department)";
        return outcome;
      }
    }
  }

  RstFile org;
  RstFile& first = *results.front();
  if (first.headerTable().rowCount() > 0)
    org.headerTable().addRowText(first.headerTable().rowText(0), "\t");
  else
    org.headerTable().addRowText(AppUtil::instance().loadText(61447), "\t");
  long long pcs = 0;
  for (const auto& r : results) pcs += r->userInfo().rowCount();
  // A single department keeps its own PC_COUNT as it stands; with several, the first one's row is
  // used and the count becomes the number of PC rows in all of them.
  if (first.baseInfo().rowCount() > 0) {
    org.baseInfo().addRowText(first.baseInfo().rowText(0), "\t");
    if (results.size() > 1) org.baseInfo().setCell(0, "PC_COUNT", number(pcs));
  }

  MultiTable& sw = org.swList();
  std::unordered_map<std::string, int> rowOf;
  GroupLicences licences;
  bool keptSplit = false;
  for (size_t d = 0; d < results.size(); ++d) {
    RstFile& dept = *results[d];
    const MultiTable& rows = dept.swList();
    const MultiTable& users = dept.userInfo();
    // Taken before this department's PCs are appended, so it equals the number of PCs already
    // there. After a department of 3 PCs, PC 1 of the next becomes 1 + 3 = 4.
    const int userOffset = org.userInfo().rowCount();
    // A department that is itself a roll-up keeps its departments' licences.
    GroupLicences split;
    const bool haveSplit = loadGroupLicences(groupLicencesPath(departments[d]), split);
    keptSplit = keptSplit || haveSplit;
    for (int u = 0; u < users.rowCount(); ++u) org.userInfo().addRowText(users.rowText(u), "\t");

    // Department row to merged row. It stays -1 for a row that is skipped, which later drops that
    // row's installations as well.
    std::vector<int> mapped(static_cast<size_t>(rows.rowCount()), -1);
    // The groups of each program's installations in this department.
    std::vector<std::set<std::string>> groups(static_cast<size_t>(rows.rowCount()));
    const MultiTable& history = dept.history();
    for (int h = 0; h < history.rowCount(); ++h) {
      const int s = AppUtil::toInt(history.cellView(h, 0)), u = AppUtil::toInt(history.cellView(h, 1));
      if (s >= 0 && s < rows.rowCount() && u >= 0 && u < users.rowCount())
        groups[static_cast<size_t>(s)].insert(std::string(users.cellView(u, 0)));
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
      if (rows.cellView(r, 11) == "Y") continue;
      const std::string key = identity::ofResultRow(rows, r);
      // The current row count is the index the new row gets, because a new key is followed at once
      // by its addRowText. Adding a row between the two would break the mapping.
      auto [it, added] = rowOf.try_emplace(key, sw.rowCount());
      if (added) {
        // The first department with the program supplies the whole row, so its names, version and
        // price stand for later ones too.
        sw.addRowText(rows.rowText(r), "\t");
      } else {
        const int o = it->second;
        // Added as long long, so that the sum of two int counts cannot overflow: 3 and 5 installed
        // give 8.
        for (int c : {swcol::kInstalled, swcol::kLicensed, swcol::kMax})
          sw.setCell(o, c,
                     number(static_cast<long long>(AppUtil::toInt(sw.cellView(o, c))) +
                            AppUtil::toInt(rows.cellView(r, c))));
        // A difference only warns and the earlier values stay; the break gives one warning per
        // row, even if both name and price differ.
        for (int c : {swcol::kCompany, swcol::kProduct, swcol::kPrice}) {
          if (sw.cellView(o, c) == rows.cellView(r, c)) continue;
          outcome.warnings.push_back(codepage::nativeToCp949(departments[d]) + ": " +
                                     std::string(rows.cellView(r, swcol::kCompany)) + " " +
                                     std::string(rows.cellView(r, swcol::kProduct)) + " (DB_ID " +
                                     std::string(rows.cellView(r, swcol::kDbId)) + ") is " +
                                     std::string(sw.cellView(o, swcol::kCompany)) + " " +
                                     std::string(sw.cellView(o, swcol::kProduct)) + " at " +
                                     std::string(sw.cellView(o, swcol::kPrice)) +
                                     " in an earlier department: results "
                                     "made with different master lists?");
          break;
        }
      }
      mapped[static_cast<size_t>(r)] = it->second;
      // The middle cells of a group licences row: the group's name goes before them, the installed
      // and licensed counts after.
      std::vector<std::string> program;
      for (int c : {swcol::kStatus, swcol::kDbId, swcol::kGubun, swcol::kCompany, swcol::kProduct,
                    swcol::kVersion, swcol::kOriginal, swcol::kPrice})
        program.emplace_back(rows.cellView(r, c));
      if (haveSplit) {
        auto known = split.byProgram.find(key);
        if (known != split.byProgram.end()) {
          long long installed = 0, licensed = 0;
          for (const auto& [name, c] : known->second) {
            installed += c.installed;
            licensed += c.licensed;
          }
          // The split is used only while its groups still add up to the row. Groups with 4 and 6
          // installed fit a row of 10; if the row now says 12, the split is passed over and the
          // single-group rule below decides.
          if (installed == AppUtil::toInt(rows.cellView(r, swcol::kInstalled)) &&
              licensed == AppUtil::toInt(rows.cellView(r, swcol::kLicensed))) {
            for (const auto& [name, c] : known->second) {
              std::vector<std::string> row = {name};
              row.insert(row.end(), program.begin(), program.end());
              row.push_back(number(c.installed));
              row.push_back(number(c.licensed));
              licences.add(std::move(row));
            }
            continue;
          }
        }
      }
      // The department's licences stay with its group, where its PCs of the
      // program lie in one group.
      std::set<std::string> where = groups[static_cast<size_t>(r)];
      // A program with no installation here can still have licences; they go to the department's
      // group if all its PCs share one.
      if (where.empty() && users.rowCount() > 0) {
        std::set<std::string> all;
        for (int u = 0; u < users.rowCount(); ++u) all.insert(std::string(users.cellView(u, 0)));
        if (all.size() == 1) where = all;
      }
      // With two or more groups the counts cannot be divided between them, so no row is written
      // for this program.
      if (where.size() == 1) {
        std::vector<std::string> row = {*where.begin()};
        row.insert(row.end(), program.begin(), program.end());
        row.emplace_back(rows.cellView(r, swcol::kInstalled));
        row.emplace_back(rows.cellView(r, swcol::kLicensed));
        licences.add(std::move(row));
      }
    }
    for (int h = 0; h < history.rowCount(); ++h) {
      if (history.cellView(h, 4) == "Y") continue;
      const int s = AppUtil::toInt(history.cellView(h, 0)), u = AppUtil::toInt(history.cellView(h, 1));
      // Indexes out of range and programs left out above (-1) would point at wrong merged rows, so
      // such installations are dropped.
      if (s < 0 || s >= rows.rowCount() || mapped[static_cast<size_t>(s)] < 0 || u < 0 ||
          u >= users.rowCount())
        continue;
      org.history().addRowText(number(mapped[static_cast<size_t>(s)]) + "\t" + number(u + userOffset) + "\t" +
                                   std::string(history.cellView(h, 2)) + "\t" +
                                   std::string(history.cellView(h, 3)) + "\tN",
                               "\t");
    }
  }

  LogCapture capture;
  // The result is saved first, so a failed save leaves the group licences file untouched.
  if (!org.save(target)) {
    outcome.error = codepage::nativeToCp949(target);
    return outcome;
  }
  const std::string side = groupLicencesPath(target);
  if (results.size() > 1 || keptSplit) {
    if (saveGroupLicences(side, licences) != 0) {
      outcome.error = codepage::nativeToCp949(side);
      return outcome;
    }
  } else {
    // A file left by an earlier roll-up to this target would otherwise be read as this result's
    // split.
    platform::removeFile(side);  // a roll-up of one plain department needs none
  }
  outcome.ok = true;
  return outcome;
}
