// The identity by which the totals count a program, for every file that
// lists programs: a package by DB_ID, company, edition name and price; a
// checklist program by DB_ID and origin (GUBUN), an operating-system entry or
// a Mac program by its shown names and price too; registered and hand-added
// programs by their four identity cells. Texts, so that they can be looked up.
#pragma once

#include <string>
#include <string_view>

#include "core/DataTable.h"

namespace identity {

inline void addPart(std::string& key, std::string_view cell) {
  key.append(cell);
  key += '\t';
}

inline std::string package(std::string_view dbId, std::string_view company, std::string_view product,
                           std::string_view price) {
  std::string key = "0\t";
  for (std::string_view c : {dbId, company, product, price}) addPart(key, c);
  return key;
}

inline std::string program(std::string_view dbId, std::string_view gubun, std::string_view company,
                           std::string_view product, std::string_view price) {
  std::string key = "1\t";
  addPart(key, dbId);
  addPart(key, gubun);
  if (gubun != "1" || dbId == "0")
    for (std::string_view c : {company, product, price}) addPart(key, c);
  return key;
}

inline std::string listed(std::string_view status, std::string_view company, std::string_view product,
                          std::string_view version, std::string_view original) {
  std::string key(status);
  key += '\t';
  for (std::string_view c : {company, product, version, original}) addPart(key, c);
  return key;
}

// The identity of a result's program row from its STATUS, DB_ID, GUBUN,
// COMPANY, PRODUCT, VERSION, ORIGINAL_FILE and PRICE.
inline std::string ofResultRow(std::string_view status, std::string_view dbId, std::string_view gubun,
                               std::string_view company, std::string_view product, std::string_view version,
                               std::string_view original, std::string_view price) {
  if (status == "0") return package(dbId, company, product, price);
  if (status == "1") return program(dbId, gubun, company, product, price);
  return listed(status, company, product, version, original);
}

// The same for row `r` of a result's "#SWLIST".
inline std::string ofResultRow(const MultiTable& sw, int r) {
  auto c = [&](const char* column) { return sw.cellView(r, sw.findColumn(column)); };
  return ofResultRow(c("STATUS"), c("DB_ID"), c("GUBUN"), c("COMPANY"), c("PRODUCT"), c("VERSION"),
                     c("ORIGINAL_FILE"), c("PRICE"));
}

}  // namespace identity
