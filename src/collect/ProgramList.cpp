/*
 * Flattens the four tables of a totals file into one list of text rows, walking them in a fixed
 * order and changing nothing in them. Company and product come from other columns for checklist
 * programs, and only those get a remark.
 */
#include "collect/ProgramList.h"

#include <cstdio>

#include "collect/TlsFile.h"
#include "core/AppUtil.h"

namespace programlist {

std::vector<StringList> rowsOf(const TlsFile& tls) {
  const MultiTable& packages = tls.packageList();
  const MultiTable& programs = tls.swList();
  const struct {
    const MultiTable& table;
    const char* kind;
  } lists[] = {{packages, "0"}, {programs, "1"}, {tls.keyList(), "2"}, {tls.addList(), "3"}};
  std::vector<StringList> rows;
  // Counts on across the tables: after two packages the first program is "003". The format pads to
  // three digits but does not cut, so row 1000 becomes "1000".
  int n = 0;
  for (const auto& l : lists) {
    const bool package = &l.table == &packages;
    const bool program = &l.table == &programs;
    for (int r = 0; r < l.table.rowCount(); ++r) {
      char number[16];
      std::snprintf(number, sizeof number, "%03d", ++n);
      StringList row(kColumns);
      row[kNumber] = number;
      row[kCompany] = l.table.cell(r, program ? "DISP_COMPANY" : "COMPANY");
      row[kProduct] = l.table.cell(r, program ? "DISP_PRODUCT" : "PRODUCT");
      row[kVersion] = package ? "-" : l.table.cell(r, "VERSION");
      row[kOriginalFile] = package ? "-" : l.table.cell(r, "ORIGINAL_FILE");
      row[kCount] = l.table.cell(r, "COUNT");
      row[kKind] = l.kind;
      if (program)
        row[kRemark] = AppUtil::kindLabel(l.table.cell(r, "GUBUN"), l.table.cell(r, "DB_ID"),
                                          l.table.cell(r, "ORIGINAL_FILE"));
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace programlist
