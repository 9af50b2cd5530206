// The filter: registered applications that the registry search passes over,
// looked up by identity key.
#pragma once

#include <string>
#include <unordered_map>

#include "data/MasterList.h"

class FilterFile : public MasterList {
 public:
  static constexpr const char* kFileName = "filter.dat";

  FilterFile();
  bool load(const std::string& path) override { return loadMaster(path); }
  std::vector<DataTable*> sections() override { return {&header_, &list_}; }

  // Row index for the identity `key` (lower-cased), or -1.
  int findByKey(const std::string& key) const;

 private:
  void buildIndexes() override;
  std::unordered_map<std::string, int> byKey_;
  SingleRowTable header_;
  MultiTable list_;
};
