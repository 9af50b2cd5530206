#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "collect/HistoryRecords.h"
#include "core/DataTable.h"

namespace {

// Enough distinct pairs for the pair table to grow several times, each met
// again later, some with an empty EXE_FILE (held as "-", the same pair as an
// EXE_FILE of "-"); every row reads back as its text, in order, before and
// after the LIST_IDs of one STATUS are moved and once made table rows.
TEST(HistoryRecords, RowsReadBackAsTheirTextWhilePairsGrow) {
  HistoryRecords records;
  std::vector<std::string> expected;
  auto text = [](int status, int listId, int user, const std::string& exe, const std::string& path) {
    return std::to_string(status) + "\t" + std::to_string(listId) + "\t" + std::to_string(user) + "\t" +
           (exe.empty() ? "-" : exe) + "\t" + path;
  };
  struct Row {
    int status, listId, user;
    std::string exe, path;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 9000; ++i) {
    const int pair = i % 3000;
    std::string exe = pair % 10 == 0 ? "" : pair % 10 == 1 ? "-" : "e" + std::to_string(pair) + ".exe";
    std::string path = "C:\\dir" + std::to_string(pair);
    rows.push_back({i % 4, i % 50, i / 3, exe, path});
  }
  rows.push_back({3, static_cast<int>((1u << 30) - 1), 123456789, "big.exe", "C:\\B"});
  rows.push_back({0, 1, 2, "", "C:\\Same"});
  rows.push_back({0, 1, 3, "-", "C:\\Same"});
  for (const Row& r : rows) {
    ASSERT_TRUE(HistoryRecords::holds(r.status, r.listId, r.user, r.path));
    records.add(r.status, r.listId, r.user, r.exe, r.path, HistoryRecords::pairHash(r.exe, r.path));
  }
  EXPECT_EQ(records.size(), rows.size());
  // The last three rows add two pairs: "" and "-" with one path are one.
  EXPECT_EQ(records.pairCount(), 3002u);

  std::vector<int> newPlace(50);
  for (int i = 0; i < 50; ++i) newPlace[static_cast<size_t>(i)] = 49 - i;
  records.remapListIds(1, std::vector<int>(newPlace.begin(), newPlace.begin() + 40));
  for (Row& r : rows)
    if (r.status == 1 && r.listId < 40) r.listId = newPlace[static_cast<size_t>(r.listId)];
  for (const Row& r : rows) expected.push_back(text(r.status, r.listId, r.user, r.exe, r.path));

  for (size_t i = 0; i < rows.size(); ++i) {
    std::string out = "x";
    records.appendRow(i, out);
    ASSERT_EQ(out, "x" + expected[i]) << i;
  }
  MultiTable table("#PCHISTORY", "STATUS\tLIST_ID\tUSERINFO_ID\tEXE_FILE\tPATH");
  table.addRowText("1\t03\t0\tx.exe\tC:\\X", "\t");
  records.moveInto(table);
  EXPECT_TRUE(records.empty());
  ASSERT_EQ(table.rowCount(), static_cast<int>(rows.size()) + 1);
  EXPECT_EQ(table.rowText(0), "1\t03\t0\tx.exe\tC:\\X");
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(table.rowText(static_cast<int>(i) + 1), expected[i]) << i;

  for (const auto& [status, listId, user, path] :
       std::vector<std::tuple<int, int, int, std::string>>{{4, 0, 0, "C:\\"},
                                                           {-1, 0, 0, "C:\\"},
                                                           {0, -1, 0, "C:\\"},
                                                           {0, 1 << 30, 0, "C:\\"},
                                                           {0, 0, -1, "C:\\"},
                                                           {0, 0, 0, ""}})
    EXPECT_FALSE(HistoryRecords::holds(status, listId, user, path)) << status << " " << listId << " " << user;
}

}  // namespace
