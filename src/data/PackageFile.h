// The package list: software suites ("#PACKAGE") and their editions ("#SUB").
#pragma once

#include "data/MasterList.h"

// Ties a header and two tables to the shared master-list loading: load() goes straight to
// loadMaster(), and sections() fixes the order that the refusal prefixes must follow.
class PackageFile : public MasterList {
 public:
  static constexpr const char* kPackage = "#PACKAGE";
  static constexpr const char* kSub = "#SUB";
  static constexpr const char* kFileName = "package.dat";

  PackageFile();
  bool load(const std::string& path) override { return loadMaster(path); }
  std::vector<DataTable*> sections() override { return {&header_, &packages_, &subs_}; }

 private:
  SingleRowTable header_;
  MultiTable packages_;
  MultiTable subs_;
};
