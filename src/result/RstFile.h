// The result file (.rst): per program or package the installations found, the
// licences owned and so the illegal copies; the audited PCs, each installation
// and the particulars of the audit.
//
// Tables, in their fixed order:
//   "#HEADER"    QuorvantaVer (one row of values, or none)
//   "#BASEINFO"  21 particulars of the audit (one row of values, or none)
//   "#SWLIST"    DB_ID STATUS GUBUN COMPANY PRODUCT VERSION ORIGINAL_FILE
//                INSTALL_CNT RIGHT_CNT PRICE MAX_CNT DELETE
//   "#USERINFO"  GROUP_NAME PC_NAME USER_NAME CPU_KINDS OS_KINDS PC_KINDS MANAGE_NO
//   "#PCHISTORY" SW_ID USERINFO_ID EXE_FILE PATH DELETE
//
// MAX_CNT and the two DELETE columns live in memory only: a stored program
// row has ten fields and a stored history row four. Rows are never removed in
// memory; a deleted row carries DELETE "Y" and is left out of the next save
// (which renumbers the history's SW_IDs) and of the export.
//
// Used on one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/DataFile.h"
#include "core/Sheet.h"

class RstFile : public DataFile {
 public:
  RstFile();
  RstFile(const RstFile&) = delete;
  RstFile& operator=(const RstFile&) = delete;

  // Reads a .rst file (native path) into this object; call it on a fresh
  // object. A stored program row gains MAX_CNT (its INSTALL_CNT) and DELETE
  // "N", a history row DELETE "N". Logs "RST FILE OPEN FAIL : ", "RST DAMAGED"
  // and "RST <SECTION> INSERT FALE : " + the line with its appended cells (a
  // refused row is skipped). False when the file cannot be read or is damaged
  // (tables untouched). On success sets the loaded and changed flags.
  bool load(const std::string& path) override;
  // Reads only what the exports print: "#HEADER", "#BASEINFO" and "#SWLIST",
  // as load() reads them; "#USERINFO" and "#PCHISTORY" stay empty and their
  // bytes are only looked through for markers. Logged and refused as load().
  bool loadPrograms(const std::string& path);
  // Reads every table but "#PCHISTORY", as load() reads them, for the
  // commands that read the history again in pieces (RstHistory): the
  // history stays empty, its places in the file recorded, its rows neither
  // cut nor logged. A file that cannot be read as such is read whole, as
  // load() reads it; historyLeftOut() then tells false. Logged and refused
  // as load().
  bool loadWithoutHistory(const std::string& path);
  bool historyLeftOut() const { return historyLeftOut_; }
  // The text appended to each stored row line of each table before it is
  // cut (the cells that exist only in memory), in sections() order.
  static const std::vector<std::string>& storedRowSuffixes();
  bool countRows(const std::string& path, std::vector<int>& counts) override;
  // Writes the result to the native path through a temporary file and a
  // rename: rows marked deleted are left out, with the history rows of a
  // left-out program, and the history's SW_IDs follow the kept rows. The tables
  // in memory do not change. Logs "RST CREATE FAIL : " on failure (the old
  // file is then untouched, the loaded flag stays cleared).
  bool save(const std::string& path) override;
  // Sets the loaded and changed flags; nothing else.
  bool update() override;
  // One of the five tables by its exact section name, or nullptr.
  DataTable* table(std::string_view name) override;
  std::vector<DataTable*> sections() override {
    return {&header_, &baseInfo_, &swList_, &userInfo_, &history_};
  }

  // The spreadsheet text (tab-separated, cp949, CR LF) of the rows not marked
  // deleted. Logs "RST EXCEL CREATE FAIL : " and returns false when it cannot
  // be written.
  bool exportText(const std::string& path);
  // The same rows as an .xlsx workbook, counts as numbers; logged alike.
  bool exportXlsx(const std::string& path);
  bool exportTo(const std::string& target, bool workbook) override {
    return workbook ? exportXlsx(target) : exportText(target);
  }
  // The rows both exports write: the title row, then one row per program
  // not marked deleted.
  Sheet exportSheet() const;

  // Marks "#SWLIST" row `row` and every history row whose SW_ID reads as `row`
  // deleted. False (nothing changes) when there is no such row.
  bool markDeleted(int row);

  // The text the file holds for this result, as save() writes it, written
  // to a stream.
  void writeStored(TextStream& stream);
  // The first part of that text: everything before the history's rows (its
  // start marker included).
  void writeStoredHead(TextStream& stream);
  // The index under which save() stores each "#SWLIST" row (the history's
  // SW_ID of its installations), -1 for a row left out.
  std::vector<int> storedProgramIndexes() const;

  SingleRowTable& headerTable() { return header_; }
  SingleRowTable& baseInfo() { return baseInfo_; }
  MultiTable& swList() { return swList_; }
  MultiTable& userInfo() { return userInfo_; }
  MultiTable& history() { return history_; }
  const SingleRowTable& baseInfo() const { return baseInfo_; }
  const MultiTable& swList() const { return swList_; }
  const MultiTable& userInfo() const { return userInfo_; }
  const MultiTable& history() const { return history_; }

  // The folder of result files and report pages (native, no trailing "/").
  static std::string folder();

  // The copies and the illegal-copy rate of one program row's counts as the
  // export writes them: both 0 for counts the system never stores (an install
  // count below 1 or not a number, a licensed count that is not a number or
  // exceeds the install count).
  static void copiesAndRate(std::string_view installCount, std::string_view rightCount, int& copies,
                            int& rate);

 private:
  // After a load: each program's MAX_CNT starts as its INSTALL_CNT; the
  // loaded and changed flags and the path are set.
  void loaded(const std::string& path);

  SingleRowTable header_;
  SingleRowTable baseInfo_;
  MultiTable swList_;
  MultiTable userInfo_;
  MultiTable history_;
  bool historyLeftOut_ = false;
};
