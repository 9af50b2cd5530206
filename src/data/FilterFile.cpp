/*
 * Indexes the filter's rows by their lower-cased text, so that an identity key finds its row in
 * one hash lookup.
 */
#include "data/FilterFile.h"

#include "core/Codepage.h"

FilterFile::FilterFile()
    : MasterList("FILTER", {"FILTER HEADER INSERT FALE : ", "FILTER INSERT FALE : "}),
      header_("#HEADER", "Version"),
      list_("#SWLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE") {}

void FilterFile::buildIndexes() {
  byKey_.clear();
  byKey_.reserve(static_cast<size_t>(list_.rowCount()) * 2);
  // The columns stand in the identity key's order, so the row text serves as the key; the last
  // equal row wins.
  for (int k = 0; k < list_.rowCount(); ++k) byKey_[codepage::toLower(list_.rowText(k))] = k;
}

int FilterFile::findByKey(const std::string& key) const {
  auto it = byKey_.find(codepage::toLower(key));
  return it == byKey_.end() ? -1 : it->second;
}
