#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/PreparedAudit.h"
#include "collect/TlsFile.h"
#include "collect/TlsIndexes.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/LineScan.h"
#include "core/Logger.h"
#include "data/Columns.h"
#include "data/IdentityKey.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "data/RowRules.h"

using namespace tlsindex;

namespace {

using linescan::nextTab;

// Where an audit's "#SWLIST" holds the cells that adding it to the totals
// reads (-1: a column it lacks).
struct ProgramColumns {
  int dbId, company, product, version, original, exeFile, dispCompany, dispProduct, price, folder;
  static ProgramColumns of(const MultiTable& audit) {
    return {audit.findColumn(col::kDbId),         audit.findColumn(col::kCompany),
            audit.findColumn(col::kProduct),      audit.findColumn(col::kVersion),
            audit.findColumn(col::kOriginalFile), audit.findColumn(col::kExeFile),
            audit.findColumn(col::kDispCompany),  audit.findColumn(col::kDispProduct),
            audit.findColumn(col::kPrice),        audit.findColumn(col::kPath)};
  }
};

// Adds the cells (cut out of rows, or fixed texts without tabs) as one row.
int addJoined(MultiTable& table, std::initializer_list<std::string_view> cells) {
  return table.addCells(cells);
}

// One installation: the totals' row `found` counts one more (in `added`, for
// its COUNT cell to follow later), or (-1) the cells become a new row with the
// count 1. The row that gets the history row (its LIST_ID), or -1 when the
// table refuses the new row: it gets no history.
int countInstallation(MultiTable& totals, int found, std::vector<uint32_t>& added,
                      std::initializer_list<std::string_view> cells) {
  if (found >= 0) {
    if (static_cast<size_t>(found) >= added.size()) added.resize(static_cast<size_t>(found) + 1);
    ++added[static_cast<size_t>(found)];
    return found;
  }
  return addJoined(totals, cells);
}

}  // namespace

bool TlsFile::AddIPT(const std::string& path, PackageFile* package) {
  IptFile ipt;
  if (!ipt.load(path)) {
    Logger::instance().write("AddIPT FAIL : " + codepage::nativeToCp949(path));
    return false;
  }
  return addAudit(ipt, package);
}

bool TlsFile::addAudit(IptFile& ipt, PackageFile* package) {
  PreparedAudit prepared;
  prepare(ipt, prepared);
  return addAudit(ipt, package, prepared);
}

namespace {

// Cuts `line` at tabs onto `cells`; false when a cell is empty (the line
// then is not held as it stands).
bool cutLine(std::string_view line, std::vector<std::string_view>& cells) {
  const char* start = line.data();
  const char* end = start + line.size();
  for (;;) {
    const char* tab = nextTab(start, end);
    if (tab == start) return false;
    cells.emplace_back(start, static_cast<size_t>(tab - start));
    if (tab == end) return true;
    start = tab + 1;
  }
}

}  // namespace

void TlsFile::prepare(const IptFile& ipt, PreparedAudit& out) {
  out.ready = false;
  out.suitesMatched = false;
  out.keys.clear();
  out.cells.clear();
  // Cuts every row of `list` into out.cells; false when a row is not held
  // as the file's text or lacks cells.
  auto cut = [&out](const MultiTable& list, PreparedAudit::List& rows) {
    rows.rows.clear();
    rows.width = list.header().size();
    rows.rows.reserve(static_cast<size_t>(list.rowCount()));
    for (int i = 0; i < list.rowCount(); ++i) {
      const std::string_view bytes = list.rowBytes(i);
      if (bytes.empty()) return false;
      const size_t at = out.cells.size();
      const char* start = bytes.data();
      const char* end = start + bytes.size();
      for (;;) {
        const char* tab = nextTab(start, end);
        out.cells.emplace_back(start, static_cast<size_t>(tab - start));
        if (tab == end) break;
        start = tab + 1;
      }
      if (out.cells.size() - at != rows.width) return false;
      rows.rows.push_back(PreparedAudit::Row{0, 0, 0, static_cast<uint32_t>(at), 0});
    }
    return true;
  };
  out.cells.reserve(static_cast<size_t>(ipt.swList().rowCount()) * ipt.swList().header().size() +
                    static_cast<size_t>(ipt.keyList().rowCount()) * ipt.keyList().header().size() +
                    static_cast<size_t>(ipt.addList().rowCount()) * ipt.addList().header().size());
  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  if (!cut(ipt.swList(), out.sw) ||
      (windows && (!cut(ipt.keyList(), out.keyList) || !cut(ipt.addList(), out.addList)))) {
    // Rows held otherwise (as cell lists, with a number or a trailing cell
    // beside them): their cells are copied, as rowCells() gives them, one
    // per column ("" for a column a row lacks).
    out.cells.clear();
    out.own.clear();
    std::vector<std::pair<size_t, size_t>> places;  // of each cell in out.own
    std::vector<std::string_view> rowCells;
    auto copy = [&](const MultiTable& list, PreparedAudit::List& rows) {
      rows.rows.clear();
      rows.width = list.header().size();
      for (int i = 0; i < list.rowCount(); ++i) {
        list.rowCells(i, rowCells);
        rows.rows.push_back(PreparedAudit::Row{0, 0, 0, static_cast<uint32_t>(places.size()), 0});
        for (size_t c = 0; c < rows.width; ++c) {
          const std::string_view cell = c < rowCells.size() ? rowCells[c] : std::string_view();
          places.emplace_back(out.own.size(), cell.size());
          out.own.append(cell);
        }
      }
    };
    copy(ipt.swList(), out.sw);
    if (windows) {
      copy(ipt.keyList(), out.keyList);
      copy(ipt.addList(), out.addList);
    } else {
      out.keyList.rows.clear();
      out.addList.rows.clear();
    }
    out.cells.reserve(places.size());
    for (const auto& [at, size] : places) out.cells.emplace_back(out.own.data() + at, size);
  }
  makeKeys(ipt, out);
}

bool TlsFile::prepareBytes(const std::shared_ptr<std::string>& bytes, IptFile& ipt, PreparedAudit& out) {
  out.ready = false;
  out.suitesMatched = false;
  out.keys.clear();
  out.cells.clear();
  const std::string_view data(*bytes);
  const std::vector<DataTable*> tables = ipt.sections();
  if (!sectioned::findPlaces(data, tables)) return false;
  for (size_t s = 0; s < tables.size(); ++s) {
    DataTable& t = *tables[s];
    PreparedAudit::List* rows = &t == &ipt.swList()    ? &out.sw
                                : &t == &ipt.keyList() ? &out.keyList
                                : &t == &ipt.addList() ? &out.addList
                                                       : nullptr;
    if (rows == nullptr) {
      // The one-row sections as the reader reads them, as long as it would
      // log nothing.
      LogHold hold;
      sectioned::addSectionRows(bytes, t, "IPT", nullptr, s);
      if (hold.held() != 0) return false;
      continue;
    }
    auto& list = static_cast<MultiTable&>(t);
    rows->rows.clear();
    rows->width = list.header().size();
    bool plain = true;
    // The lines first, so that the table's row list is made once.
    std::vector<std::string_view> lines;
    sectioned::forEachRowLine(data, t, [&](std::string_view line) {
      if (!plain) return;
      const size_t at = out.cells.size();
      // A line with a CR inside comes as a copy: the reader's own way.
      plain = line.data() >= data.data() && line.data() + line.size() <= data.data() + data.size() &&
              !line.empty() && cutLine(line, out.cells) && out.cells.size() - at == rows->width;
      if (!plain) return;
      rows->rows.push_back(PreparedAudit::Row{0, 0, 0, static_cast<uint32_t>(at), 0});
      lines.push_back(line);
    });
    if (!plain) return false;
    list.reserveRows(lines.size());
    for (std::string_view line : lines)
      if (list.addBufferCells(bytes, line, rows->width) < 0) return false;
  }
  makeKeys(ipt, out);
  return true;
}

void TlsFile::makeKeys(const IptFile& ipt, PreparedAudit& out) {
  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  const std::string_view origin = windows ? "1" : "2";
  std::string key;
  auto cellOf = [&out](const PreparedAudit::List& rows, const PreparedAudit::Row& row, int column) {
    return column >= 0 && static_cast<size_t>(column) < rows.width
               ? out.cells[row.cellsAt + static_cast<size_t>(column)]
               : std::string_view();
  };
  auto keep = [&out](PreparedAudit::Row& row, const std::string& k) {
    row.hash = hashKey(k);
    row.keyAt = static_cast<uint32_t>(out.keys.size());
    row.keySize = static_cast<uint32_t>(k.size());
    out.keys.append(k);
  };

  const MultiTable& audit = ipt.swList();
  out.keys.reserve((out.sw.rows.size() + out.keyList.rows.size() + out.addList.rows.size()) * 32);
  const int dbId = audit.findColumn(col::kDbId), dispCompany = audit.findColumn(col::kDispCompany),
            dispProduct = audit.findColumn(col::kDispProduct), price = audit.findColumn(col::kPrice),
            exeFile = audit.findColumn(col::kExeFile), folder = audit.findColumn(col::kPath);
  for (PreparedAudit::Row& row : out.sw.rows) {
    row.pairHash = HistoryRecords::pairHash(cellOf(out.sw, row, exeFile), cellOf(out.sw, row, folder));
    const std::string_view id = cellOf(out.sw, row, dbId);
    if (!windows || id == "0")
      makeKey(key, id, origin, cellOf(out.sw, row, dispCompany), cellOf(out.sw, row, dispProduct),
              cellOf(out.sw, row, price));
    else
      makeKey(key, id, origin);
    keep(row, key);
  }
  if (windows) {
    for (auto [list, rows] :
         {std::pair<const MultiTable*, PreparedAudit::List*>{&ipt.keyList(), &out.keyList},
          std::pair<const MultiTable*, PreparedAudit::List*>{&ipt.addList(), &out.addList}}) {
      const int c = list->findColumn(IdentityKey::kColumns[0]),
                p = list->findColumn(IdentityKey::kColumns[1]),
                v = list->findColumn(IdentityKey::kColumns[2]),
                o = list->findColumn(IdentityKey::kColumns[3]), e = list->findColumn(col::kExeFile),
                f = list->findColumn(col::kPath);
      for (PreparedAudit::Row& row : rows->rows) {
        row.pairHash = HistoryRecords::pairHash(cellOf(*rows, row, e), cellOf(*rows, row, f));
        keep(row, IdentityKey::assign(key, cellOf(*rows, row, c), cellOf(*rows, row, p),
                                      cellOf(*rows, row, v), cellOf(*rows, row, o)));
      }
    }
  }
  out.ready = true;
}

bool TlsFile::addAudit(IptFile& ipt, PackageFile* package, const PreparedAudit& prepared) {
  if (!prepared.ready) return addAudit(ipt, package);
  // The rules of adding an audit read its cells from `prepared` only.
  const int user = userInfo_.addRowText(ipt.userInfo().rowText(0), "\t");
  if (user < 0) return false;

  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  const std::string_view origin = windows ? "1" : "2";
  std::vector<char> claimed;
  const std::vector<char>* claims = &claimed;
  if (windows && package != nullptr) {
    if (prepared.suitesMatched) {
      countSuites(ipt.swList(), user, prepared.suites, prepared.claimed, &prepared);
      claims = &prepared.claimed;
    } else {
      packageSuites(ipt.swList(), user, *package, claimed, &prepared);
    }
  }

  const MultiTable& audit = ipt.swList();
  const auto [dbId, company, product, version, original, exeFile, dispCompany, dispProduct, price, folder] =
      ProgramColumns::of(audit);
  const PreparedAudit::List& sw = prepared.sw;
  for (size_t i = 0; i < sw.rows.size(); ++i) {
    if (i < claims->size() && (*claims)[i]) continue;
    const PreparedAudit::Row& row = sw.rows[i];
    auto at = [&](int column) {
      return column >= 0 && static_cast<size_t>(column) < sw.width
                 ? prepared.cells[row.cellsAt + static_cast<size_t>(column)]
                 : std::string_view();
    };
    const std::string_view key(prepared.keys.data() + row.keyAt, row.keySize);
    const bool byNames = !windows || at(dbId) == "0";
    const int j = byNames ? indexes_->swLong.find(swList_, key, row.hash)
                          : indexes_->swShort.find(swList_, key, row.hash);
    const int listId = countInstallation(swList_, j, added_[kSwCounts],
                                         {at(dbId), origin, at(company), at(product), at(version),
                                          at(original), at(dispCompany), at(dispProduct), at(price), "1"});
    if (listId >= 0) addHistory(1, listId, user, at(exeFile), at(folder), row.pairHash);
  }

  if (windows) {
    struct Pass {
      const MultiTable& audit;
      const PreparedAudit::List& rows;
      MultiTable& totals;
      std::vector<uint32_t>& added;
      FirstRowIndex& index;
      int status;
    };
    for (const Pass& pass :
         {Pass{ipt.keyList(), prepared.keyList, keyList_, added_[kKeyCounts], indexes_->keys, 2},
          Pass{ipt.addList(), prepared.addList, addList_, added_[kAddCounts], indexes_->adds, 3}}) {
      const MultiTable& list = pass.audit;
      const int c = list.findColumn(IdentityKey::kColumns[0]), p = list.findColumn(IdentityKey::kColumns[1]),
                v = list.findColumn(IdentityKey::kColumns[2]), o = list.findColumn(IdentityKey::kColumns[3]),
                e = list.findColumn(col::kExeFile), f = list.findColumn(col::kPath);
      for (const PreparedAudit::Row& row : pass.rows.rows) {
        auto at = [&](int column) {
          return column >= 0 && static_cast<size_t>(column) < pass.rows.width
                     ? prepared.cells[row.cellsAt + static_cast<size_t>(column)]
                     : std::string_view();
        };
        const std::string_view key(prepared.keys.data() + row.keyAt, row.keySize);
        const int j = pass.index.find(pass.totals, key, row.hash);
        const int listId = countInstallation(pass.totals, j, pass.added, {at(c), at(p), at(v), at(o), "1"});
        if (listId >= 0) addHistory(pass.status, listId, user, at(e), at(f), row.pairHash);
      }
    }
  }
  return true;
}

void TlsFile::orderByVendor() {
  flushCounts();
  const int rows = swList_.rowCount();
  // Where each row ends up after the exchanges that bring the listed
  // vendors' rows to the front.
  std::vector<int> at(static_cast<size_t>(rows));  // position -> original row
  for (int i = 0; i < rows; ++i) at[static_cast<size_t>(i)] = i;
  int front = 0;
  bool moved = false;
  for (int r = 0; r < rows; ++r) {
    if (!isListedVendor(swList_.cell(r, col::kDispCompany))) continue;
    if (r != front) {
      swList_.swapRows(front, r);
      std::swap(at[static_cast<size_t>(front)], at[static_cast<size_t>(r)]);
      moved = true;
    }
    ++front;
  }
  if (!moved) return;
  std::vector<int> newPlace(static_cast<size_t>(rows));
  for (int pos = 0; pos < rows; ++pos) newPlace[static_cast<size_t>(at[static_cast<size_t>(pos)])] = pos;

  // One pass over the history: a "#SWLIST" LIST_ID that names a row (written
  // as the row's decimal text) follows the row.
  const int listIdColumn = static_cast<int>(histcol::kListId);
  // The history written again row by row, its old bytes let go as it goes.
  const bool rewritten = history_.rewriteRows([&](std::string_view text, std::string& out) {
    if (text.size() > 2 && text[0] == '1' && text[1] == '\t') {
      const size_t tab = text.find('\t', 2);
      const std::string_view listId =
          text.substr(2, tab == std::string_view::npos ? std::string_view::npos : tab - 2);
      int old = 0;
      const auto [end, error] = std::from_chars(listId.data(), listId.data() + listId.size(), old);
      if (!listId.empty() && listId[0] >= '0' && listId[0] <= '9' && error == std::errc() &&
          end == listId.data() + listId.size() && old >= 0 && old < rows &&
          (listId.size() == 1 || listId[0] != '0')) {
        const int place = newPlace[static_cast<size_t>(old)];
        if (place != old) {
          char digits[16];
          const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, place).ptr;
          out.append("1\t");
          out.append(digits, static_cast<size_t>(digitsEnd - digits));
          if (tab != std::string_view::npos) out.append(text.substr(tab));
          return;
        }
      }
    }
    out.append(text);
  });
  for (int h = 0; !rewritten && h < history_.rowCount(); ++h) {
    // Only the first two cells are read (from the row's bytes where it is
    // held as they are).
    std::string_view listId;
    const std::string_view bytes = history_.rowBytes(h);
    if (!bytes.empty()) {
      if (bytes.size() < 3 || bytes[0] != '1' || bytes[1] != '\t') continue;
      listId = bytes.substr(2, bytes.find('\t', 2) - 2);
    } else {
      if (cellAt(history_, h, histcol::kStatus) != "1") continue;
      listId = cellAt(history_, h, histcol::kListId);
    }
    if (listId.empty() || listId[0] < '0' || listId[0] > '9') continue;
    int old = 0;
    const auto [end, error] = std::from_chars(listId.data(), listId.data() + listId.size(), old);
    // Only a row number in its plain decimal form names a row.
    if (error != std::errc() || end != listId.data() + listId.size() || old < 0 || old >= rows ||
        (listId.size() > 1 && listId[0] == '0'))
      continue;
    const int place = newPlace[static_cast<size_t>(old)];
    if (place != old) history_.setCell(h, listIdColumn, AppUtil::intToText(place));
  }
  // The records after the rows: their numbers change where they stand.
  records_.remapListIds(1, newPlace);
  indexes_->swShort.drop();
  indexes_->swLong.drop();
  indexes_->clearHistory();
}
