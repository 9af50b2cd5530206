// The audit file (.ipt): one audit of one PC. Saved under the program folder's
// CheckOut/IPT; its last section "#ADDLIST" can be rewritten after a save or
// load (update) to take programs added by hand.
#pragma once

#include <memory>
#include <string>

#include "core/DataFile.h"
#include "core/Sheet.h"

class IptFile : public DataFile {
 public:
  // The sections in file order and their column headers.
  static constexpr const char* kHeader = "#HEADER";
  static constexpr const char* kUserInfo = "#USERINFO";
  static constexpr const char* kSwList = "#SWLIST";
  static constexpr const char* kKeyList = "#KEYLIST";
  static constexpr const char* kAddList = "#ADDLIST";
  static constexpr const char* kHeaderColumns = "QuorvantaVer\tStartTime\tCheckListVer";
  static constexpr const char* kUserInfoColumns =
      "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO";
  static constexpr const char* kSwListColumns =
      "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\tPATH";
  // "#KEYLIST" and "#ADDLIST".
  static constexpr const char* kListColumns = "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tPATH";

  IptFile();

  // Reads the audit file at `path` (native). The file must be writable.
  bool load(const std::string& path) override;
  // The same from the file's bytes already read (`path` is recorded).
  bool loadText(std::string_view data, const std::string& path) { return readText(data, path, "IPT"); }
  // The same, keeping `data` itself as the bytes the rows lie in.
  bool loadText(std::string&& data, const std::string& path) {
    return readBuffer(std::make_shared<std::string>(std::move(data)), path, "IPT");
  }
  // Saves under CheckOut/IPT with the cp949 file name `fileName` (no folder).
  // A name that is no plain file name is refused (logged "IPT CREATE FAIL : ").
  bool save(const std::string& fileName) override;
  // Writes the rows of "#ADDLIST" into the file last loaded or saved: the
  // bytes before the section's rows and after its end marker stay as they are
  // on disk. False when never loaded or saved (nothing logged), and, logged
  // "IPT UPDATE FAIL : ", when the file cannot be read or written or its
  // "#ADDLIST" markers are no longer where they were read; the file is then
  // unchanged and a later call tries again.
  bool update() override;
  DataTable* table(std::string_view name) override;
  const DataTable* table(std::string_view name) const;
  std::vector<DataTable*> sections() override {
    return {&header_, &userInfo_, &swList_, &keyList_, &addList_};
  }

  // The spreadsheet text (tab-separated, cp949, CR LF) at native `path`.
  bool exportText(const std::string& path);
  // The same rows as an .xlsx workbook; logged alike ("IPT EXCEL CREATE FAIL").
  bool exportXlsx(const std::string& path);
  bool exportTo(const std::string& target, bool workbook) override {
    return workbook ? exportXlsx(target) : exportText(target);
  }
  // The rows both exports write: the PC's title and values, an empty row,
  // the programs' title and one row per program of the three lists.
  Sheet exportSheet() const;
  void orderByVendor();

  SingleRowTable& headerTable() { return header_; }
  SingleRowTable& userInfo() { return userInfo_; }
  MultiTable& swList() { return swList_; }
  MultiTable& keyList() { return keyList_; }
  MultiTable& addList() { return addList_; }
  const SingleRowTable& headerTable() const { return header_; }
  const SingleRowTable& userInfo() const { return userInfo_; }
  const MultiTable& swList() const { return swList_; }
  const MultiTable& keyList() const { return keyList_; }
  const MultiTable& addList() const { return addList_; }

  // The folder in which audits are saved (native, no trailing "/").
  static std::string folder();

 private:
  SingleRowTable header_;
  SingleRowTable userInfo_;
  MultiTable swList_;
  MultiTable keyList_;
  MultiTable addList_;
};
