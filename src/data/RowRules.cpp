/*
 * Tests company names against a fixed vendor list and brings matching rows of a table to the
 * front. Both sides are lowered before comparing, and the whole name must match.
 */
#include "data/RowRules.h"

#include <string>
#include <vector>

#include "core/Codepage.h"
#include "core/DataTable.h"
#include "data/Columns.h"

namespace {

const std::vector<std::string>& vendorsLower() {
  static const std::vector<std::string> vendors = [] {
    std::vector<std::string> v;
    for (const char* name : {"Microsoft", "Adobe", "Symantec", "Borland", "Quark", "한글과컴퓨터",
                             "세중나모인터렉티브", "안철수연구소", "이스트소프트", "인텔리코리아"})
      v.push_back(codepage::toLower(codepage::ko(name)));
    return v;
  }();
  return vendors;
}

}  // namespace

bool isListedVendor(std::string_view company) {
  const std::string lower = codepage::toLower(company);
  for (const std::string& v : vendorsLower())
    if (lower == v) return true;
  return false;
}

void orderByVendor(MultiTable& table) {
  const int column = table.findColumn(col::kDispCompany);
  if (column < 0) return;
  // Rows before `front` are listed vendors. Swapping keeps their order but not that of the others:
  // X, Y, Adobe becomes Adobe, Y, X.
  int front = 0;
  for (int r = 0; r < table.rowCount(); ++r) {
    if (!isListedVendor((*table.row(r))[static_cast<size_t>(column)])) continue;
    if (r != front) table.swapRows(front, r);
    ++front;
  }
}
