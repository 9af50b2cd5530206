// Small audit files and package lists written by the tests of the totals.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/MasterFile.h"
#include "data/PackageFile.h"

namespace collect_test {

using testing_support::crlf;

// One audit file. `sw` rows are "DB_ID\tCOMPANY\t...\tPATH" (ten cells),
// `keys` and `adds` six cells; an empty `user` leaves "#USERINFO" empty.
struct Audit {
  std::string version = "1";
  std::string user = "g\tpc\tu\tcpu\tos\t0\t-";
  std::vector<std::string> sw;
  std::vector<std::string> keys;
  std::vector<std::string> adds;

  std::string text() const {
    std::vector<std::string> l = {"#HEADER_START", version + "\t20261223_101500\t-", "#HEADER_END",
                                  "#USERINFO_START"};
    if (!user.empty()) l.push_back(user);
    l.push_back("#USERINFO_END");
    l.push_back("#SWLIST_START");
    l.insert(l.end(), sw.begin(), sw.end());
    l.push_back("#SWLIST_END");
    l.push_back("#KEYLIST_START");
    l.insert(l.end(), keys.begin(), keys.end());
    l.push_back("#KEYLIST_END");
    l.push_back("#ADDLIST_START");
    l.insert(l.end(), adds.begin(), adds.end());
    l.push_back("#ADDLIST_END");
    return crlf(l);
  }
  // Writes the file and returns its path.
  std::string write(const std::string& path) const {
    testing_support::writeFile(path, text());
    return path;
  }
};

// A checklist program row of an audit with the display names of `company`.
inline std::string program(const std::string& dbId, const std::string& dispCompany = "Acme",
                           const std::string& dispProduct = "", const std::string& price = "100",
                           const std::string& exe = "") {
  const std::string product = dispProduct.empty() ? "P" + dbId : dispProduct;
  const std::string file = exe.empty() ? "p" + dbId + ".exe" : exe;
  return dbId + "\tCo\t" + product + "\t1\t" + file + "\t" + file + "\t" + dispCompany + "\t" + product +
         "\t" + price + "\tC:\\P" + dbId;
}

inline std::string osRow(const std::string& name, const std::string& price) {
  return "0\t-\t-\t-\t-\t-\tMicrosoft\t" + name + "\t" + price + "\tC:\\WINDOWS";
}

// A package list written scrambled to `path` and loaded.
inline bool writePackage(const std::string& path, const std::vector<std::string>& packages,
                         const std::vector<std::string>& subs, PackageFile& into) {
  std::vector<std::string> l = {"#HEADER_START", "1", "#HEADER_END", "#PACKAGE_START"};
  l.insert(l.end(), packages.begin(), packages.end());
  l.push_back("#PACKAGE_END");
  l.push_back("#SUB_START");
  l.insert(l.end(), subs.begin(), subs.end());
  l.push_back("#SUB_END");
  testing_support::writeFile(path, MasterFile::scramble(crlf(l), std::string(MasterFile::kDefaultKey)));
  return into.load(path);
}

}  // namespace collect_test
