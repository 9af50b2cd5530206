// The column names by which the data files' cells are addressed (never by
// position). One name means the same thing in every file kind that has it;
// each kind's header, in its class, tells which of them it holds and in
// which order.
#pragma once

namespace col {

inline constexpr const char* kDbId = "DB_ID";
inline constexpr const char* kStatus = "STATUS";
inline constexpr const char* kGubun = "GUBUN";
inline constexpr const char* kCompany = "COMPANY";
inline constexpr const char* kProduct = "PRODUCT";
inline constexpr const char* kVersion = "VERSION";
inline constexpr const char* kOriginalFile = "ORIGINAL_FILE";
inline constexpr const char* kExeFile = "EXE_FILE";
inline constexpr const char* kDispCompany = "DISP_COMPANY";
inline constexpr const char* kDispProduct = "DISP_PRODUCT";
inline constexpr const char* kPrice = "PRICE";
inline constexpr const char* kPath = "PATH";
inline constexpr const char* kCount = "COUNT";
inline constexpr const char* kInstallCnt = "INSTALL_CNT";
inline constexpr const char* kRightCnt = "RIGHT_CNT";
inline constexpr const char* kMaxCnt = "MAX_CNT";
inline constexpr const char* kDelete = "DELETE";
inline constexpr const char* kListId = "LIST_ID";
inline constexpr const char* kUserInfoId = "USERINFO_ID";
inline constexpr const char* kSwId = "SW_ID";
inline constexpr const char* kPackageId = "PACKAGE_ID";
inline constexpr const char* kName = "NAME";
inline constexpr const char* kSuit = "SUIT";
inline constexpr const char* kGroupName = "GROUP_NAME";
inline constexpr const char* kPcName = "PC_NAME";
inline constexpr const char* kUserName = "USER_NAME";
inline constexpr const char* kCpuKinds = "CPU_KINDS";
inline constexpr const char* kOsKinds = "OS_KINDS";
inline constexpr const char* kPcKinds = "PC_KINDS";
inline constexpr const char* kManageNo = "MANAGE_NO";
inline constexpr const char* kCorpName = "CORP_NAME";
inline constexpr const char* kCeoName = "CEO_NAME";
inline constexpr const char* kIdentifierName = "IDENTIFIER_NAME";
inline constexpr const char* kIdentifierPosition = "IDENTIFIER_POSITION";
inline constexpr const char* kPcCount = "PC_COUNT";
inline constexpr const char* kMemo = "MEMO";

}  // namespace col
