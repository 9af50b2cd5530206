// The checklist: the master list of known commercial products, looked up by
// program-file name and by identity key (company, product, major version and
// original file name joined by tabs).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "data/MasterList.h"

class ChecklistFile : public MasterList {
 public:
  static constexpr const char* kFileName = "checklist.dat";

  ChecklistFile();
  bool load(const std::string& path) override { return loadMaster(path); }
  std::vector<DataTable*> sections() override { return {&header_, &list_}; }

  // Row index for the identity `key` (lower-cased), or -1. When found, each
  // cell of the row followed by a tab is appended to `rowTextOut`; when not,
  // `rowTextOut` is emptied.
  int findByKey(const std::string& key, std::string& rowTextOut) const;
  // Row index for a program-file name (lower-cased), or -1.
  int findByExe(const std::string& exeName) const;
  // The PRICE of the first row whose DISP_PRODUCT is exactly `name` (how a
  // maintainer prices an operating system by its name); "" when no row is.
  std::string priceOfProduct(std::string_view name) const;

  SingleRowTable& headerTable() { return header_; }
  MultiTable& listTable() { return list_; }
  const MultiTable& listTable() const { return list_; }

 private:
  void buildIndexes() override;
  std::unordered_map<std::string, int> byKey_;
  std::unordered_map<std::string, int> byExe_;
  SingleRowTable header_;
  MultiTable list_;
};
