#include "result/ResultBuilder.h"

#include <cstdio>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "result/RstFile.h"

namespace {

std::string number3(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%03d", n);
  return buffer;
}

void join(std::string& line, std::initializer_list<std::string_view> cells) {
  line.clear();
  bool first = true;
  for (std::string_view c : cells) {
    if (!first) line += '\t';
    line += c;
    first = false;
  }
}

// How many rows ahead of the one at hand are fetched into the cache.
constexpr size_t kAhead = 32;

bool plainCell(std::string_view cell) { return !cell.empty() && cell.find('\t') == std::string_view::npos; }

}  // namespace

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

bool buildResult(TlsFile& tls, const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message,
                 const BuildProgress& progress) {
  int checked = 0;
  for (const ProgramListItem& item : items)
    if (item.checked) ++checked;
  if (checked == 0) {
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
  if (progress) progress(0, checked);

  MultiTable& resultUsers = rst.userInfo();
  MultiTable& resultPrograms = rst.swList();
  MultiTable& resultHistory = rst.history();
  for (int u = 0; u < users.rowCount(); ++u) resultUsers.addRowText(users.rowText(u), "\t");

  const int pcKinds = users.findColumn("PC_KINDS");
  // (A missing row or column answers an error text, never "0".)
  auto isBrandPc = [&](int u) { return users.cellView(u, pcKinds) == "0"; };

  // The result's history rows share the totals' bytes of each installation.
  // (USERINFO_ID, EXE_FILE and PATH are the history's last three columns.)
  const MultiTable& tlsHistory = tls.history();
  const int userColumn = tlsHistory.findColumn("USERINFO_ID"), exeColumn = tlsHistory.findColumn("EXE_FILE"),
            pathColumn = tlsHistory.findColumn("PATH");
  // The row's last three cells are USERINFO_ID, EXE_FILE and PATH.
  const bool lastThree = userColumn >= 0 && exeColumn == userColumn + 1 && pathColumn == exeColumn + 1 &&
                         static_cast<size_t>(pathColumn) + 1 == tlsHistory.header().size();
  std::vector<std::string_view> cells;
  // One pass over the history in its order (cheap, unlike reading the rows
  // program by program): the rows whose last three cells can be taken over
  // as they are, the user index being in its plain decimal form. Their bytes
  // are not read again while the result is built.
  const int historyRows = tlsHistory.rowCount();
  std::vector<bool> plainRow(static_cast<size_t>(historyRows), false);
  if (lastThree && userColumn == 2) {  // after STATUS and LIST_ID
    for (int h = 0; h < historyRows; ++h) {
      if (tlsHistory.rowBytes(h).empty()) continue;
      tlsHistory.rowCells(h, cells);
      if (cells.size() != tlsHistory.header().size()) continue;
      const std::string_view user = cells[static_cast<size_t>(userColumn)];
      plainRow[static_cast<size_t>(h)] = user == AppUtil::intToText(AppUtil::toInt(user)) &&
                                         plainCell(cells[static_cast<size_t>(exeColumn)]) &&
                                         plainCell(cells[static_cast<size_t>(pathColumn)]);
    }
  }
  std::string line;
  int done = 0;
  // The totals row that a checked item names: its list and index (false:
  // none; a negative index, and (which the view's own list never gives) a
  // kind or number naming no totals row, make no result row).
  auto entryOf = [&](const ProgramListItem& item, const MultiTable*& list, int& index) {
    const int n = AppUtil::toInt(item.number);
    list = nullptr;
    index = -1;
    if (item.kind == "0") {
      list = &packages;
      index = n - 1;
    } else if (item.kind == "1") {
      list = &programs;
      index = n - 1 - P;
    } else if (item.kind == "2") {
      list = &keys;
      index = n - 1 - P - S;
    } else if (item.kind == "3") {
      list = &adds;
      index = n - 1 - P - S - K;
    }
    return list != nullptr && n >= 1 && index >= 0 && index < list->rowCount();
  };
  // Room for every installation at once: the history's row list is made
  // once instead of growing to up to twice its size.
  {
    size_t installations = 0;
    const MultiTable* list = nullptr;
    int index = -1;
    for (const ProgramListItem& item : items)
      if (item.checked && entryOf(item, list, index))
        installations += tls.historyRows(item.kind, AppUtil::intToText(index)).size();
    resultHistory.reserveRows(static_cast<size_t>(resultHistory.rowCount()) + installations);
  }
  for (const ProgramListItem& item : items) {
    if (!item.checked) continue;
    const MultiTable* list = nullptr;
    int index = -1;
    if (!entryOf(item, list, index)) continue;

    const std::vector<int>& installations = tls.historyRows(item.kind, AppUtil::intToText(index));
    // The rows lie all over the history: those a few ahead are fetched
    // into the cache meanwhile, and each is read in one pass.
    const size_t many = installations.size();
    auto ahead = [&](size_t i) { return i < many ? installations[i] : -1; };
    const std::string count = list->cell(index, "COUNT");
    if (item.kind == "0") {
      join(line,
           {list->cell(index, "DB_ID"), "0", "1", list->cell(index, "COMPANY"), list->cell(index, "PRODUCT"),
            "-", "-", count, "0", list->cell(index, "PRICE"), count, "N"});
    } else if (item.kind == "1") {
      const std::string dbId = list->cell(index, "DB_ID");
      int brand = 0;
      if (dbId == "0") {
        for (size_t i = 0; i < many; ++i) {
          tlsHistory.prefetchRows(ahead(i + kAhead), ahead(i + 2 * kAhead));
          if (isBrandPc(AppUtil::toInt(tlsHistory.cellView(installations[i], userColumn)))) ++brand;
        }
      }
      join(line, {dbId, "1", list->cell(index, "GUBUN"), list->cell(index, "DISP_COMPANY"),
                  list->cell(index, "DISP_PRODUCT"), list->cell(index, "VERSION"),
                  list->cell(index, "ORIGINAL_FILE"), count, AppUtil::intToText(brand),
                  list->cell(index, "PRICE"), count, "N"});
    } else {
      join(line,
           {"0", item.kind, "1", list->cell(index, "COMPANY"), list->cell(index, "PRODUCT"),
            list->cell(index, "VERSION"), list->cell(index, "ORIGINAL_FILE"), count, "0", "0", count, "N"});
    }
    const int row = resultPrograms.addRowText(line, "\t");
    if (row < 0) {
      if (progress) progress(++done, checked);
      continue;
    }
    const std::string rowText = AppUtil::intToText(row);
    // Every row of `installations` starts with the item's kind and list
    // number, as the history's index found it.
    const size_t skip = item.kind.size() + 1 + AppUtil::intToText(index).size() + 1;
    for (size_t i = 0; i < many; ++i) {
      tlsHistory.prefetchRows(-1, ahead(i + kAhead));
      const int h = installations[i];
      if (plainRow[static_cast<size_t>(h)]) {
        const std::string_view bytes = tlsHistory.rowBytes(h);
        if (bytes.size() > skip) {
          resultHistory.addRowOver(row, tlsHistory, bytes.substr(skip), 3, 'N');
          continue;
        }
      }
      tlsHistory.rowCells(h, cells);
      // (A row too short for a column answers as cellView does.)
      auto cellOf = [&](int column) {
        return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                                         : tlsHistory.cellView(h, column);
      };
      const std::string_view userCell = cellOf(userColumn), exeFile = cellOf(exeColumn),
                             path = cellOf(pathColumn);
      const std::string userText = AppUtil::intToText(AppUtil::toInt(userCell));
      // The installation's user index, program file and folder stay where
      // the totals hold them when they read back as the same texts; any
      // other (a user index not in its plain decimal form, an empty cell)
      // takes the long way.
      if (userCell == userText && plainCell(exeFile) && plainCell(path)) {
        // Over the cells just cut when they are the row's last three, one
        // after the other in its bytes.
        if (lastThree && cells.size() == static_cast<size_t>(pathColumn) + 1 &&
            exeFile.data() == userCell.data() + userCell.size() + 1 &&
            path.data() == exeFile.data() + exeFile.size() + 1)
          resultHistory.addRowOver(
              row, tlsHistory,
              std::string_view(userCell.data(),
                               static_cast<size_t>(path.data() + path.size() - userCell.data())),
              'N');
        else
          resultHistory.addRowFrom(row, tlsHistory, h, userColumn, 'N');
      } else {
        join(line, {rowText, userText, exeFile, path, "N"});
        resultHistory.addRowText(line, "\t");
      }
    }
    if (progress) progress(++done, checked);
  }
  rst.setLoaded(true);
  rst.setChanged(false);
  return true;
}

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
