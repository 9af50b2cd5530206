// The totals file (.tls): the audit files of many PCs folded together. One row
// per distinct package edition ("#PACKAGE"), checklist program ("#SWLIST"),
// registered program ("#KEYLIST") and hand-added program ("#ADDLIST") with its
// count, one row per collected PC ("#USERINFO") and one history row per
// counted installation ("#PCHISTORY": STATUS, LIST_ID, USERINFO_ID, EXE_FILE,
// PATH). STATUS "0" names "#PACKAGE", "1" "#SWLIST", "2" "#KEYLIST", "3"
// "#ADDLIST"; LIST_ID and USERINFO_ID are 0-based row indices as decimal text.
//
// Rows are only ever appended, except that orderByVendor() exchanges rows of
// "#SWLIST" and rewrites the history's LIST_IDs with them. The lookups of the
// aggregation and of historyOf() are kept in indexes that follow the tables as
// long as others only append rows to them; a caller that changes key cells or
// removes rows in place must call dropIndexes() afterwards.
//
// History rows in the plain form the aggregation writes are kept as compact
// records (HistoryRecords) behind the table's rows while audits are added;
// whatever asks for the history as rows (history(), sections(),
// table("#PCHISTORY"), historyOf(), historyRows(), dropIndexes()) has them
// turned into rows first, so callers see the same rows either way. save()
// writes the records without making rows of them. Likewise the installations
// counted on existing rows wait beside the four lists and are written into
// their COUNT cells when a list is asked for (the accessors, sections(),
// table(), exportSheet(), save(), orderByVendor()).
//
// Used on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collect/HistoryRecords.h"
#include "core/DataFile.h"
#include "core/Sheet.h"

class IptFile;
class PackageFile;
struct PreparedAudit;
struct FoundSuite;

class TlsFile : public DataFile {
 public:
  TlsFile();
  ~TlsFile() override;
  TlsFile(const TlsFile&) = delete;
  TlsFile& operator=(const TlsFile&) = delete;

  // Reads a .tls file (native path) into this object, adding to its tables;
  // call it on a fresh object. Logs "TLS FILE OPEN FAIL : ", "TLS DAMAGED",
  // "TLS <SECTION> INSERT FALE : " + line (a refused row is skipped). False
  // when the file cannot be read or is damaged (tables untouched).
  bool load(const std::string& path) override;
  // Reads only what the exports print: "#HEADER" and the four lists, as
  // load() reads them; "#USERINFO" and "#PCHISTORY" stay empty and their
  // bytes are only looked through for markers. Logged and refused as load().
  bool loadLists(const std::string& path);
  // Reads everything but the history's rows, as load() reads it; the
  // history stays empty, its places in the file recorded (sectionStart(),
  // sectionEnd()) for a reader of its rows. Logged and refused as load().
  bool loadWithoutHistory(const std::string& path);
  bool countRows(const std::string& path, std::vector<int>& counts) override;
  // Writes the seven sections to the native path through a temporary file and
  // a rename. Logs "TLS CREATE FAIL : " on failure; the old file, if any, is
  // then untouched and the loaded flag stays cleared.
  bool save(const std::string& path) override;
  bool update() override { return true; }
  // One of the seven tables by its exact section name, or nullptr; the
  // history's records become rows first, the waiting counts go into a list.
  DataTable* table(std::string_view name) override;
  // The seven tables, with the history's records made rows and the waiting
  // counts written in.
  std::vector<DataTable*> sections() override {
    flushCounts();
    flushHistory();
    return {&header_, &packages_, &swList_, &keyList_, &addList_, &userInfo_, &history_};
  }

  // The spreadsheet text (tab-separated, cp949, CR LF) at the native path.
  // Logs "TLS EXCEL CREATE FAIL : " and returns false when it cannot be
  // written.
  bool exportText(const std::string& path);
  // The same rows as an .xlsx workbook, counts as numbers; logged alike.
  bool exportXlsx(const std::string& path);
  bool exportTo(const std::string& target, bool workbook) override {
    return workbook ? exportXlsx(target) : exportText(target);
  }
  // The rows both exports write: the title row, then one row per package,
  // program, registered and hand-added program.
  Sheet exportSheet() const;

  // The installations of one list entry: every history row whose STATUS and
  // LIST_ID equal the texts (compared as texts, so "03" is not "3"), in
  // history order. The three lists are emptied first and stay parallel.
  void historyOf(std::string_view status, std::string_view listId, std::vector<int>& userIndices,
                 StringList& exeFiles, StringList& paths);
  // The "#PCHISTORY" rows that historyOf() reads for the texts, in history
  // order; valid until the history next changes.
  const std::vector<int>& historyRows(std::string_view status, std::string_view listId);

  // Adds the audit file at the native path: its user row, its suites (with
  // `package`, when not null, for audits made on Windows), its programs and,
  // for Windows audits, its registered and hand-added programs, each counted
  // against the first equal totals row, one history row per installation.
  // False (totals unchanged) when the file does not load ("AddIPT FAIL : " +
  // path) or its user row is refused.
  bool AddIPT(const std::string& path, PackageFile* package);
  // The same for an audit already loaded from `path` (its "#SWLIST" loses
  // the rows counted as suites): prepare(), then the addAudit() below. False
  // when its user row is refused.
  bool addAudit(IptFile& audit, PackageFile* package);
  // Prepares the audit's rows for addAudit(): the cells of rows held as the
  // file's text are views of its bytes, those of any other row are copied.
  static void prepare(const IptFile& audit, PreparedAudit& out);
  // Reads the audit file's `bytes` into the fresh `audit` and prepares its
  // rows in the same pass, when the file is one that the reader would read
  // without a word in the log and with every list row held as it stands
  // (all sections there, every list row of its list's width, no cell
  // empty). False otherwise, `audit` and `out` then half filled: the audit
  // must be read again another way. The audit's loaded flag and path stay
  // unset. Any thread.
  static bool prepareBytes(const std::shared_ptr<std::string>& bytes, IptFile& audit, PreparedAudit& out);
  // addAudit() with the rows prepared from this audit (before any change):
  // the one place of the rules of adding an audit, which read its cells from
  // `prepared` only. A `prepared` that is not ready is made here.
  bool addAudit(IptFile& audit, PackageFile* package, const PreparedAudit& prepared);
  // The package list's suites made ready for matching on any thread; valid
  // while `package` lives unchanged.
  class SuiteIndex;
  static std::shared_ptr<const SuiteIndex> suiteIndex(const PackageFile& package);
  // Finds the suite editions among the prepared rows of a Windows audit
  // (`out` ready, from this audit), as Packaging() finds them, so that
  // addAudit() only counts them. Any thread.
  static void matchSuites(const SuiteIndex& index, const IptFile& audit, PreparedAudit& out);
  // Counts the suite editions among the rows of an audit's "#SWLIST" for the
  // PC at `userIndex` of "#USERINFO" and removes their component rows from
  // `auditSwList`.
  void Packaging(MultiTable& auditSwList, int userIndex, PackageFile& package);
  // Moves the programs of the listed vendors to the front of "#SWLIST" and
  // rewrites the LIST_IDs of the "#SWLIST" history rows to follow them.
  void orderByVendor();

  // Forgets the lookup indexes, that of the package list too (which is known
  // by its address and row counts); they are built again on the next use.
  void dropIndexes();

  SingleRowTable& headerTable() { return header_; }
  MultiTable& packageList() {
    flushCounts();
    return packages_;
  }
  MultiTable& swList() {
    flushCounts();
    return swList_;
  }
  MultiTable& keyList() {
    flushCounts();
    return keyList_;
  }
  MultiTable& addList() {
    flushCounts();
    return addList_;
  }
  MultiTable& userInfo() { return userInfo_; }
  // The history as rows: those held as records become rows first.
  MultiTable& history() {
    flushHistory();
    return history_;
  }
  const MultiTable& packageList() const {
    flushCounts();
    return packages_;
  }
  const MultiTable& swList() const {
    flushCounts();
    return swList_;
  }
  const MultiTable& keyList() const {
    flushCounts();
    return keyList_;
  }
  const MultiTable& addList() const {
    flushCounts();
    return addList_;
  }
  const MultiTable& userInfo() const { return userInfo_; }
  const MultiTable& history() const {
    flushHistory();
    return history_;
  }

  // How many history rows are still held as records (not yet rows).
  size_t heldHistoryRows() const { return records_.size(); }

  // The folder proposed for totals files (native, no trailing "/").
  static std::string folder();

 private:
  struct Indexes;
  // The keys and hashes of the rows cut into `out`; makes it ready.
  static void makeKeys(const IptFile& audit, PreparedAudit& out);
  // Packaging(), telling which of the audit's rows (by their places before
  // any was removed) the suites claimed; `claimedRows` stays empty when none
  // was looked at. `prepared`, when given, holds the rows' cells.
  void packageSuites(MultiTable& auditSwList, int userIndex, PackageFile& package,
                     std::vector<char>& claimedRows, const PreparedAudit* prepared = nullptr);
  // Counts the suites found (`claimed`: their rows) and removes their rows
  // from `auditSwList`; `prepared`, when given, holds the rows' cells.
  void countSuites(MultiTable& auditSwList, int userIndex, const std::vector<FoundSuite>& suites,
                   const std::vector<char>& claimed, const PreparedAudit* prepared);
  // One history row; `pairHash` is HistoryRecords::pairHash(exeFile, path).
  // A row of the plain form is kept as a record behind the table's rows;
  // any other is added to the table, after the records before it.
  void addHistory(int status, int listId, int userIndex, std::string_view exeFile, std::string_view path,
                  uint64_t pairHash);
  // Turns the records into rows of the table.
  void flushHistory() const;
  // Writes the installations counted since into the lists' COUNT cells.
  void flushCounts() const;

  SingleRowTable header_;
  // The four lists; their COUNT cells lag behind by the installations in
  // added_ (one number per row), which every accessor writes in first.
  mutable MultiTable packages_;
  mutable MultiTable swList_;
  mutable MultiTable keyList_;
  mutable MultiTable addList_;
  enum { kPackageCounts, kSwCounts, kKeyCounts, kAddCounts };
  mutable std::vector<uint32_t> added_[4];
  MultiTable userInfo_;
  // The history: the table's rows, then those still held as records (the
  // const accessors turn them into rows too).
  mutable MultiTable history_;
  mutable HistoryRecords records_;
  std::unique_ptr<Indexes> indexes_;
};
