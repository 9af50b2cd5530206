#include "collect/TotalsMerge.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collect/TlsFile.h"
#include "collect/TotalsMerger.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "data/IdentityKey.h"

namespace totalsmerge {

namespace {

// Where the rows of a table's section end: the start of its end marker's
// line (the places findPlaces recorded).
size_t rowsEnd(std::string_view data, const DataTable& t) {
  const size_t start = static_cast<size_t>(t.sectionStart());
  size_t end = std::min(static_cast<size_t>(t.sectionEnd()), data.size());
  if (end > start && data[end - 1] == '\n') --end;
  const size_t lf = end > start ? data.rfind('\n', end - 1) : std::string_view::npos;
  return lf == std::string_view::npos || lf < start ? start : lf + 1;
}

}  // namespace

std::string keyOf(List list, const MultiTable& t, int r) {
  std::string key;
  auto part = [&key](std::string_view cell) {
    key.append(cell);
    key += '\t';
  };
  switch (list) {
    case kPackages:
      for (int c : {pkgcol::kDbId, pkgcol::kCompany, pkgcol::kProduct, pkgcol::kPrice})
        part(t.cellView(r, c));
      break;
    case kPrograms: {
      // A Windows checklist program is one row whatever its names; the
      // operating-system entries and Mac programs by name and price too.
      const std::string_view dbId = t.cellView(r, swcol::kDbId), gubun = t.cellView(r, swcol::kGubun);
      part(dbId);
      part(gubun);
      if (gubun != "1" || dbId == "0") {
        key.insert(0, "L\t");
        for (int c : {swcol::kDispCompany, swcol::kDispProduct, swcol::kPrice}) part(t.cellView(r, c));
      }
      break;
    }
    case kKeys:
    case kAdds:
      IdentityKey::assign(key, t.cellView(r, listcol::kCompany), t.cellView(r, listcol::kProduct),
                          t.cellView(r, listcol::kVersion), t.cellView(r, listcol::kOriginal));
      break;
    default:
      break;
  }
  return key;
}

bool Merger::readPart(const std::string& path) {
  Part part;
  part.path = path;
  TlsFile tls;
  std::vector<DataTable*> tables = tls.sections();
  auto head = std::make_shared<std::string>();
  std::vector<int> firsts;
  int err = 0;
  const Scan scan = scanPart(part, tls, tables, *head, firsts, err);
  // A part the first reading could not take is read whole, as the loader
  // reads it (one buffer for every such part, its room kept).
  std::shared_ptr<std::string> data = scan == Scan::kUnusual ? buffer_ : head;
  if (scan == Scan::kFailed || (scan == Scan::kUnusual && !datainput::readWhole(path, *data, err))) {
    Logger::instance().write("TLS FILE OPEN FAIL : " + datainput::failureText(err));
    return fail(part, datainput::failureText(err));
  }
  if (scan == Scan::kDamaged || (scan == Scan::kUnusual && !sectioned::findPlaces(*data, tables))) {
    Logger::instance().write("TLS DAMAGED");
    outcome_.failedPath = path;  // the log line and the marker at fault say why
    return false;
  }
  // Everything but the history, as the loader reads it.
  for (size_t s = 0; s + 1 < tables.size(); ++s)
    sectioned::addSectionRows(data, *tables[s], "TLS", nullptr, s);
  if (scan == Scan::kUnusual) {
    part.size = data->size();
    part.historyFrom = static_cast<size_t>(tables.back()->sectionStart());
    part.historyTo = rowsEnd(*data, *tables.back());
  }

  MultiTable* lists[kLists] = {&tls.packageList(), &tls.swList(), &tls.keyList(), &tls.addList()};
  for (int l = 0; l < kLists; ++l) {
    part.rows[l] = lists[l]->rowCount();
    for (int r = 0; r < part.rows[l]; ++r) {
      const long long count = AppUtil::toInt(lists[l]->cellView(r, countColumn(static_cast<List>(l))));
      if (count < 0)
        return fail(part, std::string(lists[l]->name()) + " row " + std::to_string(r + 1) +
                              ": COUNT is not a number");
    }
  }
  // The lists that keep the order in which they were made.
  for (List l : {kPackages, kKeys, kAdds}) {
    part.mapped[l].resize(static_cast<size_t>(part.rows[l]));
    for (int r = 0; r < part.rows[l]; ++r)
      part.mapped[l][static_cast<size_t>(r)] =
          lists_[l].take(l, *lists[l], r, AppUtil::toInt(lists[l]->cellView(r, countColumn(l))));
  }
  // "#SWLIST" in the order of its rows' first history rows.
  std::vector<char> seen(static_cast<size_t>(part.rows[kPrograms]), 0);
  std::vector<int> order;
  order.reserve(seen.size());
  if (scan == Scan::kRead) {
    for (int id : firsts)
      if (id < part.rows[kPrograms] && !seen[static_cast<size_t>(id)]) {
        seen[static_cast<size_t>(id)] = 1;
        order.push_back(id);
      }
  } else {
    LogHold quiet;  // a refused line is logged when the history is written
    HistoryRow row;
    forEachLine(*data, part.historyFrom, part.historyTo, [&](std::string_view line) {
      // Only a row that names a program not seen yet is read in full.
      if (line.size() < 3 || line[0] != '1' || line[1] != '\t') {
        // Without a CR before its end it is no "#SWLIST" row either way.
        const size_t cr = line.find('\r');
        if (cr == std::string_view::npos || cr + 1 == line.size()) return true;
      } else {
        long long id = 0;
        const size_t tab = line.find('\t', 2);
        if (tab != std::string_view::npos && plainNumber(line.substr(2, tab - 2), id) &&
            (id >= part.rows[kPrograms] || seen[static_cast<size_t>(id)]))
          return true;
      }
      if (reader_.read(line, false, row) == LineIs::kRow && row.status == 1 &&
          row.listId < part.rows[kPrograms] && !seen[static_cast<size_t>(row.listId)]) {
        seen[static_cast<size_t>(row.listId)] = 1;
        order.push_back(static_cast<int>(row.listId));
      }
      return order.size() < seen.size();
    });
  }
  for (size_t r = 0; r < seen.size(); ++r) {
    if (seen[r]) continue;
    order.push_back(static_cast<int>(r));
    outcome_.warnings.push_back(codepage::nativeToCp949(path) + ": #SWLIST row " + std::to_string(r + 1) +
                                " has no installations; it is put after the others");
  }
  part.mapped[kPrograms].assign(seen.size(), 0);
  for (int r : order)
    part.mapped[kPrograms][static_cast<size_t>(r)] = lists_[kPrograms].take(
        kPrograms, *lists[kPrograms], r, AppUtil::toInt(lists[kPrograms]->cellView(r, swcol::kCount)));

  // The PCs follow the earlier parts' PCs.
  MultiTable& users = merged_.userInfo();
  const MultiTable& own = tls.userInfo();
  part.users = own.rowCount();
  part.userOffset = users.rowCount();
  std::string text;
  for (int r = 0; r < part.users; ++r) {
    text.clear();
    own.appendRowText(r, text);
    if (users.addRowText(text, "\t") < 0) return fail(part, "#USERINFO row " + std::to_string(r + 1));
    Fingerprint print;
    print.user = hashBytes(0x51ED270B27C4A3F1ull, text);
    prints_.push_back(print);
  }
  parts_.push_back(std::move(part));
  return true;
}

}  // namespace totalsmerge

MergeOutcome mergeTotals(const std::vector<std::string>& parts, const std::string& target) {
  MergeOutcome outcome;
  totalsmerge::Merger merger(outcome);
  for (const std::string& path : parts)
    if (!merger.readPart(path)) return outcome;
  outcome.ok = merger.write(target);
  return outcome;
}
