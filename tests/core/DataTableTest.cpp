#include <gtest/gtest.h>

#include "core/DataTable.h"
#include "core/Logger.h"

namespace {

TEST(MultiTable, RowsOfTheRightWidthOnly) {
  LogCapture log;
  MultiTable t("#T", "A\tB\tC");
  EXPECT_EQ(t.addRowText("a\t\tc", "\t"), 0);
  EXPECT_EQ(*t.row(0), (StringList{"a", "-", "c"}));
  EXPECT_EQ(t.addRowText("a\tb\t", "\t"), -1);  // the trailing empty piece is dropped
  EXPECT_EQ(t.addRow({"x", "y"}), -1);
  EXPECT_EQ(t.addRow({"x", "y", "z"}), 1);
  EXPECT_EQ(t.rowCount(), 2);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : a\tb\t",
                                                   "MULTI TABLE ADD FALSE : SrcArr Size Error"}));
}

TEST(MultiTable, CellAnswersErrorTexts) {
  MultiTable t("#T", "A\tB\tC");
  for (int i = 0; i < 3; ++i) t.addRow({"1", "2", "3"});
  EXPECT_EQ(t.cell(0, "B"), "2");
  EXPECT_EQ(t.cell(0, "Z"), "ERROR : Out Of Bounds Index");
  EXPECT_EQ(t.cell(99, "Z"), "ERROR : Out Of Bounds Index");  // the column is looked up first
  EXPECT_EQ(t.cell(5, "A"), "ERROR : NULL");
  EXPECT_EQ(t.cell(-1, "A"), "ERROR : NULL");
  EXPECT_EQ(t.findColumn("a"), -1);  // letter case counts
}

TEST(MultiTable, SwapRemoveAndRowText) {
  MultiTable t("#T", "A\tB");
  t.addRow({"x", "y"});
  t.addRow({"p", "q"});
  t.addRow({"m", "n"});
  EXPECT_FALSE(t.swapRows(0, 0));
  EXPECT_FALSE(t.swapRows(0, 7));
  EXPECT_TRUE(t.swapRows(0, 2));
  EXPECT_EQ(t.rowText(0), "m\tn");
  EXPECT_EQ(t.rowText(2), "x\ty");
  EXPECT_EQ(t.rowText(3), "");
  EXPECT_FALSE(t.removeRow(3));
  EXPECT_TRUE(t.removeRow(0));
  EXPECT_EQ(t.rowText(0), "p\tq");
  t.row(0)->at(1) = "changed";  // rows are changed in place
  EXPECT_EQ(t.cell(0, "B"), "changed");
}

TEST(SingleRowTable, FitsEveryRowToTheHeader) {
  SingleRowTable t("#H", "A\tB\tC");
  EXPECT_EQ(t.rowCount(), 0);
  EXPECT_EQ(t.cell(0, "A"), "ERROR : NULL");
  EXPECT_EQ(t.addRowText("1", "\t"), 0);
  EXPECT_EQ(*t.row(0), (StringList{"1", "-", "-"}));
  EXPECT_EQ(t.addRow({"1", "2", "3", "4"}), 0);
  EXPECT_EQ(*t.row(0), (StringList{"1", "2", "3"}));
  EXPECT_EQ(t.rowCount(), 1);
  EXPECT_EQ(t.cell(7, "C"), "3");  // the index is not looked at
}

}  // namespace
