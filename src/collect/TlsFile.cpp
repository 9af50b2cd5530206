/*
 * Reads, writes and exports the totals tables and settles the updates that wait beside them.
 * Installations pile up as per-row tallies in added_ and as compact history in records_;
 * flushCounts() and flushHistory() move them into the tables. Code here that reads the member
 * tables directly, not through the accessors, has to flush first or it sees stale counts and a
 * short history. save() is the exception for the history, streaming table rows and then records.
 * History lookups go one step further: flush, let the index catch up with the table, then ask it.
 */
#include "collect/TlsFile.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "collect/TlsIndexes.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/Sheet.h"
#include "core/XlsxFile.h"
#include "data/Columns.h"
#include "platform/Path.h"
#include "platform/Platform.h"

using namespace tlsindex;

namespace {

// The longest long long takes 20 characters with its sign, so the buffer can't run short and the
// error code of to_chars is not looked at.
void appendNumber(std::string& out, long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// Adds 1 to the COUNT cell of a row (a cell of the same length is changed
// where it stands).
void countUp(MultiTable& table, int row, size_t countColumn) {
  // Counts whose text grows, such as "9" to "10", can't be changed where they stand and are
  // written anew below.
  std::string_view count;
  if (row < 0 || row >= table.rowCount()) return;
  // The counts are every list's last column.
  if (countColumn + 1 == table.header().size() && table.incrementLastCell(row)) return;
  count = table.cellView(row, static_cast<int>(countColumn));
  std::string text;
  appendNumber(text, static_cast<long long>(AppUtil::toInt(count)) + 1);
  table.setCell(row, static_cast<int>(countColumn), std::move(text));
}

// Writes the installations counted in `added` into the COUNT cells, as many
// countUp() calls would, and empties it.
void applyCounts(MultiTable& table, std::vector<uint32_t>& added, size_t countColumn) {
  // A tally may be shorter than its table, as rows without waiting installations need no entry;
  // entries past the last row are ignored.
  const size_t rows = std::min(added.size(), static_cast<size_t>(table.rowCount()));
  for (size_t r = 0; r < rows; ++r) {
    uint32_t n = added[r];
    if (n == 0) continue;
    const int row = static_cast<int>(r);
    // Widened to long long so that the sums below can't overflow an int. With a cell of "5" and n
    // = 3 the check sees 7 and "8" is written.
    const long long now = AppUtil::toInt(table.cellView(row, static_cast<int>(countColumn)));
    // Each call adds one to the count's number, as long as the number stays
    // in range: the last one gives the sum.
    if (now + n - 1 <= INT_MAX) {
      std::string text;
      appendNumber(text, now + n);
      table.setCell(row, static_cast<int>(countColumn), std::move(text));
      continue;
    }
    // Past the range, the result depends on how toInt() reads a number too large for int, so the
    // single steps are really taken. From 2147483646, n = 2 still goes the short way and gives
    // 2147483648; n = 3 comes here.
    for (; n > 0; --n) countUp(table, row, countColumn);
  }
  // Swapping with an empty vector gives the memory back, which clear() would not, and keeps a
  // second flush from adding the same installations again.
  std::vector<uint32_t>().swap(added);
}

}  // namespace

// The column orders here must match the position constants in tlsindex, by which cells are read
// and counted. COUNT stands last in each of the four lists, which lets countUp() take its short
// way.
TlsFile::TlsFile()
    : header_("#HEADER", "QuorvantaVer"),
      packages_("#PACKAGE", "DB_ID\tCOMPANY\tPRODUCT\tPRICE\tCOUNT"),
      swList_(
          "#SWLIST",
          "DB_ID\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\tCOUNT"),
      keyList_("#KEYLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT"),
      addList_("#ADDLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT"),
      userInfo_("#USERINFO", "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO"),
      history_("#PCHISTORY", "STATUS\tLIST_ID\tUSERINFO_ID\tEXE_FILE\tPATH"),
      indexes_(std::make_unique<Indexes>()) {}

// Defined here, where Indexes is a complete type; the unique_ptr could not delete it from the
// header alone.
TlsFile::~TlsFile() = default;

std::string TlsFile::folder() {
  return platform::path::join(platform::path::join(AppUtil::instance().appFolder(), "CheckOut"), "TLS");
}

// The flush happens once, at the call: a pointer kept while more audits are added can lag behind
// until something flushes again.
DataTable* TlsFile::table(std::string_view name) {
  for (DataTable* t : std::initializer_list<DataTable*>{&header_, &packages_, &swList_, &keyList_, &addList_,
                                                        &userInfo_, &history_}) {
    if (t->name() != name) continue;
    if (t == &history_) flushHistory();
    if (t != &header_ && t != &userInfo_) flushCounts();
    return t;
  }
  return nullptr;
}

bool TlsFile::load(const std::string& path) { return readStream(path, "TLS", false); }

bool TlsFile::loadLists(const std::string& path) {
  // The flags follow the section order of sections(): header, four lists, users, history.
  return readSections(path, "TLS", {true, true, true, true, true, false, false});
}

bool TlsFile::loadWithoutHistory(const std::string& path) {
  return readSections(path, "TLS", {true, true, true, true, true, true, false});
}

bool TlsFile::countRows(const std::string& path, std::vector<int>& counts) {
  return countStream(path, counts);
}

bool TlsFile::save(const std::string& path) {
  if (records_.empty()) return writeStream(path, "TLS");
  // The lists are handed to writeSections() as members, past the accessors that would have written
  // the waiting counts in.
  flushCounts();
  // writeStream() as it writes the sections, the history's records written
  // from the records themselves.
  setLoaded(false);
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    // No file is made that the readers would refuse.
    file.limitSize(datainput::maxFileBytes());
    TextStream stream(TextStream::intoSafeFile, &file);
    writeSections(stream, {&header_, &packages_, &swList_, &keyList_, &addList_, &userInfo_}, true);
    std::string& out = stream.out();
    auto place = [&stream] { return static_cast<int64_t>(stream.position()); };
    out += startMarker(history_.name());
    out += "\r\n";
    // The recorded section starts after the marker's line and, below, ends after the end marker's
    // line.
    history_.setSectionStart(place());
    for (int i = 0; i < history_.rowCount(); ++i) {
      history_.appendRowText(i, out);
      out += "\r\n";
      stream.spill();
    }
    // Records are newer than the table's rows, so they come second to keep the history's order.
    // They stay records after the save.
    for (size_t i = 0; i < records_.size(); ++i) {
      records_.appendRow(i, out);
      out += "\r\n";
      stream.spill();
    }
    out += endMarker(history_.name());
    out += "\r\n";
    history_.setSectionEnd(place());
    stream.flush();
    err = file.commit();
  }
  // Covers a failed open as well as a failed commit; the path set before is kept in both cases.
  if (err != 0) {
    Logger::instance().write("TLS CREATE FAIL : " + datainput::failureText(err));
    return false;
  }
  setLoaded(true);
  setPath(path);
  return true;
}

// The indexes notice appended rows and a shrunken table, but not a key changed in place or a
// removal made up for by new rows. A fresh object starts at row 0 and reads everything again.
void TlsFile::dropIndexes() {
  flushHistory();
  indexes_ = std::make_unique<Indexes>();
}

// Tallies are tied to row numbers, so they must be written in before rows of a list change places.
void TlsFile::flushCounts() const {
  applyCounts(packages_, added_[kPackageCounts], pkgcol::kCount);
  applyCounts(swList_, added_[kSwCounts], swcol::kCount);
  applyCounts(keyList_, added_[kKeyCounts], listcol::kCount);
  applyCounts(addList_, added_[kAddCounts], listcol::kCount);
}

void TlsFile::flushHistory() const {
  if (!records_.empty()) records_.moveInto(history_);
}

void TlsFile::addHistory(int status, int listId, int userIndex, std::string_view exeFile,
                         std::string_view path, uint64_t pairHash) {
  // Records stand for five-column rows, so a history table with another header gets its rows
  // directly.
  if (HistoryRecords::holds(status, listId, userIndex, path) && history_.header().size() == 5) {
    records_.add(status, listId, userIndex, exeFile, path, pairHash);
    return;
  }
  // A row without PATH is refused (and logged) wherever it would go: the
  // records before it may stay.
  if (!path.empty() || history_.header().size() != 5) flushHistory();
  // One character holds the status, which works for 0 to 9 only.
  char kind[1] = {static_cast<char>('0' + status)};
  char id[16], user[16];
  const char* idEnd = std::to_chars(id, id + sizeof id, listId).ptr;
  const char* userEnd = std::to_chars(user, user + sizeof user, userIndex).ptr;
  history_.addCells({std::string_view(kind, 1), std::string_view(id, static_cast<size_t>(idEnd - id)),
                     std::string_view(user, static_cast<size_t>(userEnd - user)), exeFile, path});
}

Sheet TlsFile::exportSheet() const {
  // The cells are read straight from the members below, so waiting counts must be in them first.
  flushCounts();
  Sheet sheet;
  sheet.name = "TLS";
  sheet.addRow({codepage::ko("구분"), codepage::ko("저작권사"), codepage::ko("프로그램명"),
                codepage::ko("버전"), codepage::ko("원본파일명"), codepage::ko("설치갯수"),
                codepage::ko("비고")});
  auto line = [&sheet](std::string_view kind, std::string_view company, std::string_view product,
                       std::string_view version, std::string_view original, std::string_view count,
                       std::string_view remark) {
    sheet.addRow({kind, company, product, version, original});
    // The count is added apart from the text cells to mark it as a number.
    sheet.addCell(count, true);
    sheet.addCell(remark);
  };
  for (int r = 0; r < packages_.rowCount(); ++r)
    line("0", packages_.cell(r, col::kCompany), packages_.cell(r, col::kProduct), "-", "-",
         packages_.cell(r, col::kCount), "");
  for (int r = 0; r < swList_.rowCount(); ++r)
    line("1", swList_.cell(r, col::kDispCompany), swList_.cell(r, col::kDispProduct),
         swList_.cell(r, col::kVersion), swList_.cell(r, col::kOriginalFile), swList_.cell(r, col::kCount),
         swList_.cell(r, col::kGubun) == "2" ? "MAC" : "");
  for (const MultiTable* t : {&keyList_, &addList_}) {
    // The same digits as the history's STATUS for these lists.
    const char* kind = t == &keyList_ ? "2" : "3";
    for (int r = 0; r < t->rowCount(); ++r)
      line(kind, t->cell(r, col::kCompany), t->cell(r, col::kProduct), t->cell(r, col::kVersion),
           t->cell(r, col::kOriginalFile), t->cell(r, col::kCount), "");
  }
  return sheet;
}

bool TlsFile::exportText(const std::string& path) {
  int err = SafeFile::writeAll(path, exportSheet().tabText());
  if (err != 0) {
    Logger::instance().write("TLS EXCEL CREATE FAIL : " + platform::errorText(err));
    return false;
  }
  return true;
}

bool TlsFile::exportXlsx(const std::string& path) {
  std::string reason;
  if (xlsx::write(path, exportSheet(), reason) != 0) {
    Logger::instance().write("TLS EXCEL CREATE FAIL : " + reason);
    return false;
  }
  return true;
}

void TlsFile::historyOf(std::string_view status, std::string_view listId, std::vector<int>& userIndices,
                        StringList& exeFiles, StringList& paths) {
  userIndices.clear();
  exeFiles.clear();
  paths.clear();
  // This call has already turned held records into rows, so history_ can be read directly below.
  const std::vector<int>& rows = historyRows(status, listId);
  userIndices.reserve(rows.size());
  exeFiles.reserve(rows.size());
  paths.reserve(rows.size());
  for (int r : rows) {
    userIndices.push_back(AppUtil::toInt(cellAt(history_, r, histcol::kUserInfoId)));
    exeFiles.emplace_back(cellAt(history_, r, histcol::kExeFile));
    paths.emplace_back(cellAt(history_, r, histcol::kPath));
  }
}

const std::vector<int>& TlsFile::historyRows(std::string_view status, std::string_view listId) {
  // Gives callers a lasting empty list to refer to when the pair has no rows.
  static const std::vector<int> none;
  flushHistory();
  // Must follow the flush, or installations still held as records would be missing from the
  // answer. Only rows added since the last call are indexed. STATUS "1" with LIST_ID "12" is then
  // found by number, while "012" is looked up as text and so stays a different entry.
  indexes_->followHistory(history_);
  const std::vector<int>* rows = indexes_->rowsOf(status, listId);
  return rows == nullptr ? none : *rows;
}
