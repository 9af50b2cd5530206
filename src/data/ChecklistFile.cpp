/*
 * Keeps the checklist in memory and answers lookups on it. buildIndexes fills two hash maps from
 * lower-cased text to row index, one by identity key and one by program-file name, and findByKey
 * and findByExe lower-case their argument the same way before they look. priceOfProduct uses
 * neither map: it scans the rows.
 */
#include "data/ChecklistFile.h"

#include "core/Codepage.h"
#include "data/Columns.h"
#include "data/IdentityKey.h"

ChecklistFile::ChecklistFile()
    : MasterList("CHECKLIST", {"CHECKLIST HEADER INSERT FALE : ", "CHECKLIST INSERT FALE : "}),
      header_("#HEADER", "Version"),
      list_("#CHECKLIST",
            "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE") {}

void ChecklistFile::buildIndexes() {
  // Row numbers kept from an earlier load would point at the wrong rows, so both maps start empty.
  byKey_.clear();
  byExe_.clear();
  const int company = list_.findColumn(IdentityKey::kColumns[0]);
  const int product = list_.findColumn(IdentityKey::kColumns[1]);
  const int version = list_.findColumn(IdentityKey::kColumns[2]);
  const int original = list_.findColumn(IdentityKey::kColumns[3]);
  const int exe = list_.findColumn(col::kExeFile);
  byKey_.reserve(static_cast<size_t>(list_.rowCount()) * 2);
  byExe_.reserve(static_cast<size_t>(list_.rowCount()) * 2);
  std::string key;
  for (int k = 0; k < list_.rowCount(); ++k) {
    const StringList& r = *list_.row(k);
    IdentityKey::assign(key, r[company], r[product], r[version], r[original]);
    byKey_[codepage::toLower(key)] = k;  // the last equal row wins
    // Different products may share a program-file name; the map keeps the last such row.
    byExe_[codepage::toLower(r[exe])] = k;
  }
}

int ChecklistFile::findByKey(const std::string& key, std::string& rowTextOut) const {
  auto it = byKey_.find(codepage::toLower(key));
  if (it == byKey_.end()) {
    rowTextOut.clear();
    return -1;
  }
  for (const std::string& c : *list_.row(it->second)) {
    rowTextOut += c;
    rowTextOut += '\t';
  }
  return it->second;
}

std::string ChecklistFile::priceOfProduct(std::string_view name) const {
  const int product = list_.findColumn("DISP_PRODUCT");
  const int price = list_.findColumn("PRICE");
  // An absent column also gives "", so callers can't tell it from an unknown name or an empty
  // PRICE cell.
  if (product < 0 || price < 0) return {};
  for (int r = 0; r < list_.rowCount(); ++r)
    if (list_.cellView(r, product) == name) return std::string(list_.cellView(r, price));
  return {};
}

int ChecklistFile::findByExe(const std::string& exeName) const {
  auto it = byExe_.find(codepage::toLower(exeName));
  return it == byExe_.end() ? -1 : it->second;
}
