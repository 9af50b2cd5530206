// Small result and totals files written by the tests of the results and
// reports.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace result_test {

using testing_support::crlf;

// A stored result file: `sw` rows of ten fields, `users` of seven, `history`
// of four; an empty `base` or `header` leaves that section without a line.
struct StoredResult {
  std::string header = "1";
  std::string base;
  std::vector<std::string> sw;
  std::vector<std::string> users;
  std::vector<std::string> history;

  std::string text() const {
    std::vector<std::string> l = {"#HEADER_START"};
    if (!header.empty()) l.push_back(header);
    l.push_back("#HEADER_END");
    l.push_back("#BASEINFO_START");
    if (!base.empty()) l.push_back(base);
    l.push_back("#BASEINFO_END");
    l.push_back("#SWLIST_START");
    l.insert(l.end(), sw.begin(), sw.end());
    l.push_back("#SWLIST_END");
    l.push_back("#USERINFO_START");
    l.insert(l.end(), users.begin(), users.end());
    l.push_back("#USERINFO_END");
    l.push_back("#PCHISTORY_START");
    l.insert(l.end(), history.begin(), history.end());
    l.push_back("#PCHISTORY_END");
    return crlf(l);
  }
  std::string write(const std::string& path) const {
    testing_support::writeFile(path, text());
    return path;
  }
};

// A stored totals file with the seven sections.
struct StoredTotals {
  std::vector<std::string> packages, sw, keys, adds, users, history;

  std::string text() const {
    std::vector<std::string> l = {"#HEADER_START", "1", "#HEADER_END"};
    auto section = [&l](const char* name, const std::vector<std::string>& rows) {
      l.push_back(std::string(name) + "_START");
      l.insert(l.end(), rows.begin(), rows.end());
      l.push_back(std::string(name) + "_END");
    };
    section("#PACKAGE", packages);
    section("#SWLIST", sw);
    section("#KEYLIST", keys);
    section("#ADDLIST", adds);
    section("#USERINFO", users);
    section("#PCHISTORY", history);
    return crlf(l);
  }
  std::string write(const std::string& path) const {
    testing_support::writeFile(path, text());
    return path;
  }
};

// A PC row of "#USERINFO"; `pcKinds` "0" is a brand-name PC.
inline std::string pc(const std::string& name, const std::string& pcKinds = "1") {
  return "G\t" + name + "\tuser-" + name + "\tcpu\tos\t" + pcKinds + "\t-";
}

}  // namespace result_test
