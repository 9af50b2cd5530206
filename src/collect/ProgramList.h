// The program list of the aggregation view without its window: one row of
// eight texts per item of a totals file, in the view's fill order (packages,
// programs, registered programs, hand-added programs), numbered from 001.
// The number (column 0) and the kind (column 6) tie an item to its totals
// row; result building and quorvanta-cli list rely on them.
#pragma once

#include <array>
#include <vector>

#include "core/StringList.h"

class TlsFile;

namespace programlist {

enum Column { kNumber = 0, kCompany, kProduct, kVersion, kOriginalFile, kCount, kKind, kRemark, kColumns };

// The column titles as the view shows them (UTF-8; codepage::ko gives cp949).
inline constexpr std::array<const char*, kColumns> kTitles = {"순번",       "저작권사", "프로그램명", "버전",
                                                              "원본파일명", "설치갯수", "구분",       "비고"};

// The rows of the list, each with kColumns cp949 texts: the number ("%03d"),
// the company (DISP_COMPANY for a program of the checklist), the product
// (DISP_PRODUCT likewise), the version and original file name ("-" for a
// package), COUNT, the kind ("0" to "3") and, for a checklist program, the
// label of its kind ("OS", "MAC", ...).
std::vector<StringList> rowsOf(const TlsFile& tls);

}  // namespace programlist
