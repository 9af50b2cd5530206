/*
 * Checks how orderByVendor() reorders a table in place, by the company column alone.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/DataTable.h"
#include "data/RowRules.h"

using testing_support::ko;

namespace {

// Builds a table with one row per company, orders it and returns the company column from top to
// bottom.
StringList ordered(const StringList& companies) {
  MultiTable t("#SWLIST", "DB_ID\tDISP_COMPANY");
  for (const auto& c : companies) t.addRow({"1", c});
  orderByVendor(t);
  StringList out;
  for (int r = 0; r < t.rowCount(); ++r) out.push_back(t.cell(r, "DISP_COMPANY"));
  return out;
}

TEST(RowRules, OrderByVendor) {
  struct Case {
    const char* label;
    // In the first case Y ends up before X, as if Adobe and then microsoft had each changed places
    // with X; unlisted rows may lose their order.
    StringList in, out;
  } cases[] = {
      {"listed vendors move up in the order met",
       {"X", "Adobe", "Y", "microsoft"},
       {"Adobe", "microsoft", "Y", "X"}},
      {"only listed vendors keep their order",
       {"Quark", "Microsoft", "Borland"},
       {"Quark", "Microsoft", "Borland"}},
      {"the whole cell must equal a name", {"X", "Microsoft Corporation"}, {"X", "Microsoft Corporation"}},
      {"Korean vendors count", {"X", ko("이스트소프트")}, {ko("이스트소프트"), "X"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ordered(c.in), c.out) << c.label;
}

}  // namespace
