// The identity of a program file: company, product, major version and
// original file name joined by tabs. The version reader makes it from a
// file's version resource; the scan, the checklist index and the totals make
// it from the four cells of a row. Every table that holds an identity names
// its cells with the columns in kColumns.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/Columns.h"

class DataTable;

class IdentityKey {
 public:
  // The columns of the four fields, in the order of the key.
  static constexpr std::array<const char*, 4> kColumns = {col::kCompany, col::kProduct, col::kVersion,
                                                          col::kOriginalFile};
  // The text of a missing field, as the version reader and the tables write it.
  static constexpr std::string_view kMissing = "-";
  // The key of a file whose four fields are all missing: it has no identity.
  static constexpr std::string_view kNoIdentity = "-\t-\t-\t-";

  // The four fields joined by tabs, each as given ("-" stands for a missing
  // field; an empty field stays empty).
  static std::string make(std::string_view company, std::string_view product, std::string_view majorVersion,
                          std::string_view originalFile);
  // The same into `key`, whose room is reused; returns `key`.
  static const std::string& assign(std::string& key, std::string_view company, std::string_view product,
                                   std::string_view majorVersion, std::string_view originalFile);
  // The key of row `row` of `table` from the cells of kColumns (a column the
  // table lacks gives DataTable::cell's error text).
  static std::string ofRow(const DataTable& table, int row);
  // How many of the key's fields are exactly kMissing.
  static int missingFields(std::string_view key);
};
