// The particulars of an audit as the result view's company panel holds them,
// and the save of a result with its "#HEADER" and "#BASEINFO" rows. No window
// is involved: the view exchanges these members with its edit boxes.
#pragma once

#include <functional>
#include <string>

class DataTable;
class RstFile;

struct CompanyInfo {
  // The edit boxes of the panel, by control number.
  enum Box {
    kNoBox = 0,
    kCheckDeptBox = 1059,
    kCheckerBox = 1046,
    kConfirmDeptBox = 1073,
    kConfirmerBox = 1072
  };

  std::string checkDept;    // CORP_NAME
  std::string checkerName;  // CEO_NAME
  std::string confirmDept;  // IDENTIFIER_POSITION
  std::string confirmName;  // IDENTIFIER_NAME
  std::string pcCount;      // PC_COUNT
  std::string memo;         // MEMO, lines separated by CR LF

  // Takes the members from a "#BASEINFO" table: "<BR>" in the memo becomes
  // CR LF and "<TAB>" a tab, a "-" value becomes empty; all empty when the
  // table has no row.
  void fillFrom(const DataTable& baseInfo);
  // fillFrom() of the result's "#BASEINFO"; without a row the PC count is
  // the result's number of PCs.
  void fillFromResult(RstFile& rst);

  // Trims the four names; false with the message of the first empty one (in
  // the order checking department, checker, confirming department,
  // confirmer) and the box that gets the focus.
  bool checkRequired(std::string& message, Box& focus);

  // The members as one tab-separated "#BASEINFO" row of 21 fields.
  std::string baseInfoLine() const;
};

// Puts the format version (string 61447) into "#HEADER" and the particulars
// into "#BASEINFO", then saves the result at the native path. `message` gets
// "%s가 생성되었습니다." with the file name, or "결과저장에 실패하였습니다.".
// `save`, when given, saves in place of RstFile::save().
bool saveResultFile(RstFile& rst, const CompanyInfo& info, const std::string& path, std::string& message,
                    const std::function<bool(RstFile& rst, const std::string& path)>& save = {});
