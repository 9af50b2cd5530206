// The suite folding of the totals file: which suite editions an audit's
// programs make up (matched on any thread from the package list's index, or
// where the audit is added), their counts in "#PACKAGE", their history rows
// and the component rows they claim from the audit's "#SWLIST".
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "collect/PreparedAudit.h"
#include "collect/TlsFile.h"
#include "collect/TlsIndexes.h"
#include "core/AppUtil.h"
#include "core/Logger.h"
#include "data/Columns.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"

using namespace tlsindex;

void TlsFile::Packaging(MultiTable& auditSwList, int userIndex, PackageFile& package) {
  std::vector<char> claimed;
  packageSuites(auditSwList, userIndex, package, claimed);
}

namespace {

// Scratch lists of the matching, kept from audit to audit.
struct SuiteScratch {
  std::vector<std::vector<int>>& rowsOf;
  std::vector<int>& touched;
  std::vector<int>& candidates;
};

// The suite editions among an audit's "#SWLIST" rows, in the package list's
// order, each claiming its rows (`claimed`, one per row) so that later
// suites cannot: the rules of Packaging() but the counting. `dbIdOf(j)` is
// row j's DB_ID; `edition(i, product, price)` gives "#SUB" row i's product
// name suffix and price.
template <typename DbIdOf, typename Edition>
void findSuites(const PackageIndex& index, int rows, DbIdOf dbIdOf, Edition edition, SuiteScratch scratch,
                std::vector<FoundSuite>& found, std::vector<char>& claimed) {
  found.clear();
  claimed.clear();
  // The audit's rows of each wanted component, ascending, and the suites that
  // could claim any of them (in the package list's order); the lists are
  // emptied first.
  std::vector<std::vector<int>>& rowsOf = scratch.rowsOf;
  std::vector<int>& touched = scratch.touched;
  if (rowsOf.size() < index.wantedBy.size()) rowsOf.resize(index.wantedBy.size());
  for (int c : touched) rowsOf[static_cast<size_t>(c)].clear();
  touched.clear();
  std::vector<int>& candidates = scratch.candidates;
  candidates.assign(index.emptyKeySuites.begin(), index.emptyKeySuites.end());
  for (int j = 0; j < rows; ++j) {
    auto it = index.componentOf.find(dbIdOf(j));
    if (it == index.componentOf.end()) continue;
    std::vector<int>& list = rowsOf[static_cast<size_t>(it->second)];
    if (list.empty()) {
      const auto& wanting = index.wantedBy[static_cast<size_t>(it->second)];
      candidates.insert(candidates.end(), wanting.begin(), wanting.end());
      touched.push_back(it->second);
    }
    list.push_back(j);
  }
  if (candidates.empty()) return;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  claimed.assign(static_cast<size_t>(rows), 0);
  std::vector<int> matched;
  StringList matchedIds;
  std::string key;
  for (int r : candidates) {
    const PackageIndex::Suite& suite = index.suites[static_cast<size_t>(r)];
    // Each wanted DB_ID claims the first rows not yet claimed, as many as the
    // suite names it.
    matched.clear();
    for (const auto& [component, times] : suite.wanted) {
      const std::vector<int>& list = rowsOf[static_cast<size_t>(component)];
      int left = times;
      for (int j : list) {
        if (left == 0) break;
        if (claimed[static_cast<size_t>(j)]) continue;
        matched.push_back(j);
        --left;
      }
    }
    std::sort(matched.begin(), matched.end());
    matchedIds.clear();
    for (int j : matched) matchedIds.emplace_back(dbIdOf(j));
    AppUtil::sortNumericTexts(matchedIds, true);
    std::string editionKey;
    for (const std::string& id : matchedIds) {
      editionKey += id;
      editionKey += ';';
    }
    auto first = index.firstEdition.find(makeKey(key, suite.dbId, editionKey));
    if (first == index.firstEdition.end()) continue;

    FoundSuite& f = found.emplace_back();
    f.dbId = suite.dbId;
    f.company = suite.company;
    f.product = suite.product;
    edition(first->second, f.product, f.price);
    makeKey(f.key, f.dbId, f.company, f.product, f.price);
    f.rows = matched;
    for (int j : matched) claimed[static_cast<size_t>(j)] = 1;
  }
  if (found.empty()) claimed.clear();
}

// Appends "(NAME)" of an edition with a name to `product`.
void appendEditionName(std::string& product, const std::string& name) {
  if (!name.empty() && name != "-") product += "(" + name + ")";
}

}  // namespace

// The package list's suites and each edition's name and price, read once.
class TlsFile::SuiteIndex {
 public:
  PackageIndex index;
  std::vector<std::string> names, prices;
};

std::shared_ptr<const TlsFile::SuiteIndex> TlsFile::suiteIndex(const PackageFile& package) {
  auto s = std::make_shared<SuiteIndex>();
  PackageFile& p = const_cast<PackageFile&>(package);
  DataTable* editions = p.table(PackageFile::kSub);
  if (editions == nullptr || p.table(PackageFile::kPackage) == nullptr) return nullptr;
  s->index.build(p);
  for (int i = 0; i < editions->rowCount(); ++i) {
    s->names.push_back(editions->cell(i, col::kName));
    s->prices.push_back(editions->cell(i, col::kPrice));
  }
  return s;
}

void TlsFile::matchSuites(const SuiteIndex& suites, const IptFile& audit, PreparedAudit& out) {
  out.suitesMatched = false;
  const MultiTable& swList = audit.swList();
  const int dbIdColumn = swList.findColumn(col::kDbId);
  if (!out.ready || dbIdColumn < 0 || static_cast<size_t>(dbIdColumn) >= out.sw.width ||
      out.sw.rows.size() != static_cast<size_t>(swList.rowCount()))
    return;
  findSuites(
      suites.index, swList.rowCount(),
      [&](int j) {
        return out.cells[out.sw.rows[static_cast<size_t>(j)].cellsAt + static_cast<size_t>(dbIdColumn)];
      },
      [&](int i, std::string& product, std::string& price) {
        appendEditionName(product, suites.names[static_cast<size_t>(i)]);
        price = suites.prices[static_cast<size_t>(i)];
      },
      SuiteScratch{out.rowsOfComponent, out.touchedComponents, out.candidates}, out.suites, out.claimed);
  out.suitesMatched = true;
}

void TlsFile::packageSuites(MultiTable& auditSwList, int userIndex, PackageFile& package,
                            std::vector<char>& claimedRows, const PreparedAudit* prepared) {
  claimedRows.clear();
  DataTable* editions = package.table(PackageFile::kSub);
  DataTable* suites = package.table(PackageFile::kPackage);
  if (editions == nullptr || suites == nullptr) return;
  PackageIndex& index = indexes_->packageList;
  if (!index.fits(package, *suites, *editions)) index.build(package);

  const int dbIdColumn = auditSwList.findColumn(col::kDbId);
  const int rows = auditSwList.rowCount();
  // The DB_IDs from the prepared cells where there are any (the same rows,
  // not yet changed).
  const bool cut = prepared != nullptr && dbIdColumn >= 0 &&
                   prepared->sw.rows.size() == static_cast<size_t>(rows) &&
                   static_cast<size_t>(dbIdColumn) < prepared->sw.width;
  std::vector<FoundSuite> found;
  findSuites(
      index, rows,
      [&](int j) {
        return cut ? prepared->cells[prepared->sw.rows[static_cast<size_t>(j)].cellsAt +
                                     static_cast<size_t>(dbIdColumn)]
                   : auditSwList.cellView(j, dbIdColumn);
      },
      [&](int i, std::string& product, std::string& price) {
        appendEditionName(product, editions->cell(i, col::kName));
        price = editions->cell(i, col::kPrice);
      },
      SuiteScratch{indexes_->rowsOfComponent, indexes_->touchedComponents, indexes_->candidates}, found,
      claimedRows);
  countSuites(auditSwList, userIndex, found, claimedRows, cut ? prepared : nullptr);
}

void TlsFile::countSuites(MultiTable& auditSwList, int userIndex, const std::vector<FoundSuite>& suites,
                          const std::vector<char>& claimed, const PreparedAudit* prepared) {
  if (suites.empty()) return;
  const int exeColumn = auditSwList.findColumn(col::kExeFile);
  const int pathColumn = auditSwList.findColumn(col::kPath);
  for (const FoundSuite& suite : suites) {
    int k = indexes_->packages.find(packages_, suite.key);
    if (k >= 0) {
      std::vector<uint32_t>& added = added_[kPackageCounts];
      if (static_cast<size_t>(k) >= added.size()) added.resize(static_cast<size_t>(k) + 1);
      ++added[static_cast<size_t>(k)];
    } else {
      k = packages_.addCells({suite.dbId, suite.company, suite.product, suite.price, "1"});
    }
    if (k < 0) continue;
    for (auto j = suite.rows.rbegin(); j != suite.rows.rend(); ++j) {
      const std::string_view exe = auditSwList.cellView(*j, exeColumn),
                             where = auditSwList.cellView(*j, pathColumn);
      const uint64_t pair = prepared != nullptr ? prepared->sw.rows[static_cast<size_t>(*j)].pairHash
                                                : HistoryRecords::pairHash(exe, where);
      addHistory(0, k, userIndex, exe, where, pair);
    }
  }
  // The claimed rows go, highest index first, so the others keep their places
  // until they are removed.
  for (int j = static_cast<int>(claimed.size()) - 1; j >= 0; --j) {
    if (!claimed[static_cast<size_t>(j)]) continue;
    if (!auditSwList.removeRow(j)) Logger::instance().write("Packaging : SwList Delete Fail !!!");
  }
}
