/*
 * Builds identity keys and counts their missing fields. make and ofRow both go through assign, so
 * keys from loose values and from table rows have the same form.
 */
#include "data/IdentityKey.h"

#include "core/DataTable.h"

// The fields must not be views into `key`, which is cleared before they are read.
const std::string& IdentityKey::assign(std::string& key, std::string_view company, std::string_view product,
                                       std::string_view majorVersion, std::string_view originalFile) {
  key.clear();
  // The 3 is for the tabs between the four fields.
  key.reserve(company.size() + product.size() + majorVersion.size() + originalFile.size() + 3);
  key.append(company);
  key += '\t';
  key.append(product);
  key += '\t';
  key.append(majorVersion);
  key += '\t';
  key.append(originalFile);
  return key;
}

std::string IdentityKey::make(std::string_view company, std::string_view product,
                              std::string_view majorVersion, std::string_view originalFile) {
  std::string key;
  assign(key, company, product, majorVersion, originalFile);
  return key;
}

std::string IdentityKey::ofRow(const DataTable& table, int row) {
  return make(table.cell(row, kColumns[0]), table.cell(row, kColumns[1]), table.cell(row, kColumns[2]),
              table.cell(row, kColumns[3]));
}

int IdentityKey::missingFields(std::string_view key) {
  int missing = 0;
  size_t begin = 0;
  while (true) {
    const size_t tab = key.find('\t', begin);
    // With no tab left, the length npos takes the rest of the key. "A\t-\t1\t-" counts 2; an empty
    // field or "A-" counts nothing.
    const std::string_view field = key.substr(begin, tab == std::string_view::npos ? tab : tab - begin);
    if (field == kMissing) ++missing;
    if (tab == std::string_view::npos) return missing;
    begin = tab + 1;
  }
}
