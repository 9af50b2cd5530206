/*
 * Holds the five tables of a result and turns them into file text and spreadsheets and back. The
 * load functions let the base class cut the stored lines, with the memory-only cells appended, and
 * loaded() then completes the program rows. Saving goes through writeStored(), which leaves out
 * deleted rows, groups the history by program and replaces each SW_ID with the program's new
 * index. The exports share one Sheet built from the program table. markDeleted() only changes
 * DELETE cells, so row numbers in memory stay valid as indexes.
 */
#include "result/RstFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/SpreadsheetText.h"
#include "core/XlsxFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace {

// Column positions of the fixed headers (the constructor sets them so).
namespace swcol {
constexpr size_t kDbId = 0, kStatus = 1, kGubun = 2, kCompany = 3, kProduct = 4, kVersion = 5, kOriginal = 6,
                 kInstall = 7, kRight = 8, kPrice = 9, kMax = 10, kDelete = 11;
}
namespace histcol {
// The columns from kUserInfoId to kPath must stay adjacent and in this order: writeStored() copies
// them as one piece of text where a row is held in parts.
constexpr size_t kSwId = 0, kUserInfoId = 1, kExeFile = 2, kPath = 3, kDelete = 4;
}

// A large history is written in slices of this many rows, made on at most
// so many threads.
constexpr size_t kSlice = 1 << 13;
constexpr unsigned kMaxThreads = 8;
constexpr size_t kRowsForThreads = 1 << 18;

std::string_view cellAt(const DataTable& table, int row, size_t column) {
  return table.cellView(row, static_cast<int>(column));
}

void appendFields(std::string& out, const DataTable& table, int row, std::initializer_list<size_t> columns) {
  bool first = true;
  for (size_t c : columns) {
    if (!first) out += '\t';
    out += cellAt(table, row, c);
    first = false;
  }
}

}  // namespace

RstFile::RstFile()
    : header_("#HEADER", "QuorvantaVer"),
      baseInfo_(
          "#BASEINFO",
          "AREA\tREGU_HOST\tREGU_FORM\tREGULATOR\tREGU_DATE\tREGU_ORGAN\tBUSI_TYPE\tBUSI_DIVISION\tCORP_"
          "NO\tCORP_NAME\tBUSI_NO\tCEO_NAME\tCEO_NO\tIDENTIFIER_NAME\tIDENTIFIER_POSITION\tIDENTIFIER_"
          "RANK\tPC_COUNT\tCORP_TEL\tCORP_ADDRESS\tMEMO\tPEOPLE_COUNT"),
      swList_("#SWLIST",
              "DB_ID\tSTATUS\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tINSTALL_CNT\tRIGHT_"
              "CNT\tPRICE\tMAX_"
              "CNT\tDELETE"),
      userInfo_("#USERINFO", "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO"),
      history_("#PCHISTORY", "SW_ID\tUSERINFO_ID\tEXE_FILE\tPATH\tDELETE") {}

std::string RstFile::folder() {
  return platform::path::join(platform::path::join(AppUtil::instance().appFolder(), "CheckOut"), "RST");
}

DataTable* RstFile::table(std::string_view name) {
  for (DataTable* t : sections())
    if (t->name() == name) return t;
  return nullptr;
}

bool RstFile::update() {
  setLoaded(true);
  setChanged(true);
  return true;
}

namespace {
// Stored program and history rows gain their in-memory cells (MAX_CNT,
// DELETE) before they are cut.
const std::vector<std::string> kStoredSuffixes = {"", "", "\t0\tN", "", "\tN"};
}  // namespace

bool RstFile::countRows(const std::string& path, std::vector<int>& counts) {
  return countStream(path, counts, &kStoredSuffixes);
}

bool RstFile::loadPrograms(const std::string& path) {
  // The flags follow sections() order, as do the suffixes. A stored program row of ten fields gets
  // "\t0\tN" and so is cut into twelve cells.
  if (!readSections(path, "RST", {true, true, true, false, false}, &kStoredSuffixes)) return false;
  loaded(path);
  return true;
}

bool RstFile::loadWithoutHistory(const std::string& path) {
  // Stays true unless the reader reports that it left a section out, so historyLeftOut_ is its
  // opposite.
  bool allRead = true;
  if (!readSections(path, "RST", {true, true, true, true, false}, &kStoredSuffixes, &allRead)) return false;
  historyLeftOut_ = !allRead;
  loaded(path);
  return true;
}

const std::vector<std::string>& RstFile::storedRowSuffixes() { return kStoredSuffixes; }

bool RstFile::load(const std::string& path) {
  // Cleared before reading, so an earlier loadWithoutHistory() on this object leaves no trace even
  // if this load fails.
  historyLeftOut_ = false;
  if (!readStream(path, "RST", false, &kStoredSuffixes)) return false;
  loaded(path);
  return true;
}

void RstFile::loaded(const std::string& path) {
  // Replaces the "0" that the suffix put into MAX_CNT; it can only be done once the rows are cut,
  // since the value comes from another cell.
  for (int r = 0; r < swList_.rowCount(); ++r)
    swList_.setCell(r, static_cast<int>(swcol::kMax), std::string(cellAt(swList_, r, swcol::kInstall)));
  setLoaded(true);
  setChanged(true);
  setPath(path);
}

void RstFile::writeStoredHead(TextStream& stream) {
  writeSections(stream, {&header_, &baseInfo_}, false);
  std::string& out = stream.out();
  out += startMarker(swList_.name());
  out += "\r\n";
  for (int i = 0; i < swList_.rowCount(); ++i) {
    // storedProgramIndexes() must use this same test. If the two differed, the SW_IDs written with
    // the history would point at other program rows.
    if (cellAt(swList_, i, swcol::kDelete) != "N") continue;
    appendFields(out, swList_, i,
                 {swcol::kDbId, swcol::kStatus, swcol::kGubun, swcol::kCompany, swcol::kProduct,
                  swcol::kVersion, swcol::kOriginal, swcol::kInstall, swcol::kRight, swcol::kPrice});
    out += "\r\n";
    stream.spill();
  }
  out += endMarker(swList_.name());
  out += "\r\n";
  writeSections(stream, {&userInfo_}, false);
  // The section is only opened here; writeStored() adds the rows and the end marker.
  out += startMarker(history_.name());
  out += "\r\n";
}

// Counts kept rows only: DELETE cells N, Y, N give 0, -1, 1.
std::vector<int> RstFile::storedProgramIndexes() const {
  std::vector<int> indexOf(static_cast<size_t>(swList_.rowCount()), -1);
  for (int i = 0, index = 0; i < swList_.rowCount(); ++i)
    if (cellAt(swList_, i, swcol::kDelete) == "N") indexOf[static_cast<size_t>(i)] = index++;
  return indexOf;
}

void RstFile::writeStored(TextStream& stream) {
  writeStoredHead(stream);

  // The history rows of each program row, in history order: those whose SW_ID
  // is the row's index written in decimal.
  const int programs = swList_.rowCount();
  const int historyRows = history_.rowCount();
  // Start of a counting sort by program. Rows are counted one slot to the right, so that after the
  // running sum count[i] is the first place of program i and count[i + 1] the place after its
  // last. Programs with 2, 0 and 3 rows give 0, 2, 0, 3 and then 0, 2, 2, 5.
  std::vector<int> count(static_cast<size_t>(programs) + 1, 0);
  std::vector<int> idOf(static_cast<size_t>(historyRows), -1);
  int lead = 0;
  std::string_view text;
  char trail = 0;
  bool cutWithLead = false;
  for (int h = 0; h < historyRows; ++h) {
    // (A row held as its parts leads with its SW_ID as a number.)
    if (history_.rowParts(h, lead, text, trail)) {
      // (Such a row without a DELETE cell of its own is read cell by cell,
      // which makes its SW_ID's text: only on one thread.)
      if (trail == 0) cutWithLead = true;
      if (lead < programs) {
        idOf[static_cast<size_t>(h)] = lead;
        ++count[static_cast<size_t>(lead) + 1];
      }
      continue;
    }
    const std::string_view swId = cellAt(history_, h, histcol::kSwId);
    const int id = AppUtil::toInt(swId);
    // Only the plain spelling of an index counts: "0" and "7" pass, while an empty cell or "07"
    // leaves the row without a program, and it is not written.
    if (id >= 0 && id < programs && !swId.empty() && (swId.size() == 1 || swId[0] != '0')) {
      idOf[static_cast<size_t>(h)] = id;
      ++count[static_cast<size_t>(id) + 1];
    }
  }
  for (int i = 0; i < programs; ++i) count[static_cast<size_t>(i) + 1] += count[static_cast<size_t>(i)];
  std::vector<int> order(static_cast<size_t>(count.back()));
  {
    // The next free place of each program. Because the history is walked from first row to last,
    // each program's rows keep their order.
    std::vector<int> next(count.begin(), count.end() - 1);
    for (int h = 0; h < historyRows; ++h)
      if (idOf[static_cast<size_t>(h)] >= 0)
        order[static_cast<size_t>(next[static_cast<size_t>(idOf[static_cast<size_t>(h)])]++)] = h;
  }
  std::vector<int>().swap(idOf);

  std::string& out = stream.out();
  // The program written at each place of `order`, by its new index.
  const std::vector<int> indexOf = storedProgramIndexes();
  // Appends the rows at places [from, to) of `order` to `text`.
  auto appendRows = [&](size_t from, size_t to, std::string& text) {
    // All scratch data is local to the call, so calls on several threads share only data they read
    // and each appends to a string of its own.
    std::vector<std::string_view> cells;
    int rowLead = 0;
    std::string_view rowText;
    char rowTrail = 0;
    // The program of place `from`.
    size_t i = static_cast<size_t>(std::upper_bound(count.begin(), count.end(), static_cast<int>(from)) -
                                   count.begin()) -
               1;
    // `i` is now the last program starting at or before `from`, which passes over programs without
    // rows: with count 0, 2, 2, 5 and from 2 it is 2, not 1.
    char digits[16];
    size_t n = 0;
    // The index is formatted again only when the program changes; SIZE_MAX means that nothing is
    // formatted yet.
    size_t digitsOf = SIZE_MAX;
    for (size_t k = from; k < to; ++k) {
      while (static_cast<size_t>(count[i + 1]) <= k) ++i;
      if (indexOf[i] < 0) {
        // The loop's ++k then lands on the next program's first place. That may lie beyond `to`,
        // which ends the slice; the next slice finds its own program and skips the remainder
        // itself.
        k = static_cast<size_t>(count[i + 1]) - 1;  // a program not kept: its rows are left out
        continue;
      }
      if (digitsOf != i) {
        n = static_cast<size_t>(std::snprintf(digits, sizeof digits, "%d", indexOf[i]));
        digitsOf = i;
      }
      const int h = order[k];
      // The rows' bytes lie where the totals held them: those a few ahead
      // are fetched meanwhile.
      history_.prefetchRows(k + 32 < to ? order[k + 32] : -1, k + 64 < to ? order[k + 64] : -1);
      // A row held as its SW_ID, the cells from USERINFO_ID to PATH and
      // its DELETE cell gives those cells as they stand.
      if (history_.rowParts(h, rowLead, rowText, rowTrail) && rowTrail != 0) {
        if (rowTrail != 'N') continue;
        // With new index 4, the text "12\ta.exe\tC:\x" becomes the line "4\t12\ta.exe\tC:\x". The
        // old SW_ID and the DELETE cell are not part of rowText.
        text.append(digits, n);
        text += '\t';
        text += rowText;
        text += "\r\n";
        continue;
      }
      // The row's cells in one pass; a row of another width answers cell by
      // cell.
      history_.rowCells(h, cells);
      // Positions in `cells` are used directly only when the row has exactly five cells, so the
      // indexing below stays in range.
      if (cells.size() != histcol::kDelete + 1) {
        if (cellAt(history_, h, histcol::kDelete) != "N") continue;
        text.append(digits, n);
        text += '\t';
        appendFields(text, history_, h, {histcol::kUserInfoId, histcol::kExeFile, histcol::kPath});
      } else {
        if (cells[histcol::kDelete] != "N") continue;
        text.append(digits, n);
        for (size_t c : {histcol::kUserInfoId, histcol::kExeFile, histcol::kPath}) {
          text += '\t';
          text += cells[c];
        }
      }
      text += "\r\n";
    }
  };
  const size_t places = order.size();
  const unsigned threads = std::min(kMaxThreads, platform::usableProcessors());
  // cutWithLead keeps the work on one thread whatever the size, because reading such rows makes
  // text inside the table.
  if (threads < 2 || cutWithLead || places < kRowsForThreads) {
    // One slice at a time on this thread.
    for (size_t from = 0; from < places; from += kSlice) {
      appendRows(from, std::min(places, from + kSlice), out);
      stream.spill();
    }
  } else {
    // Slices made on several threads, a round ahead of the one written.
    std::vector<std::string> ready(threads), next(threads);
    auto makeRound = [&](size_t round, std::vector<std::string>& into) {
      std::vector<std::thread> others;
      // The last round may fill fewer slices than there are threads. Without this, the others
      // would still hold rows of an earlier round and be written twice.
      for (std::string& slice : into) slice.clear();
      for (unsigned t = 0; t < threads; ++t) {
        // Slices are dealt out in order, so writing a round's strings by thread number gives the
        // same text as one thread would. With 8 threads, thread 2 of round 1 starts at 10 * 8192 =
        // 81920.
        const size_t from = (round * threads + t) * kSlice;
        if (from >= places) break;
        const size_t to = std::min(places, from + kSlice);
        // from, to and t are copied because the thread runs on after this pass of the loop has
        // ended.
        others.emplace_back([&, from, to, t] { appendRows(from, to, into[t]); });
      }
      return others;
    };
    // Rounded up so that a partial round is counted: 300000 places on 8 threads, 65536 a round,
    // take 5 rounds.
    const size_t rounds = (places + kSlice * threads - 1) / (kSlice * threads);
    for (std::thread& t : makeRound(0, ready)) t.join();
    for (size_t round = 0; round < rounds; ++round) {
      std::vector<std::thread> making;
      if (round + 1 < rounds) making = makeRound(round + 1, next);
      for (const std::string& slice : ready) stream.write(slice);
      // The swap must wait for this join, as the threads are still filling `next`. `ready` is not
      // touched by them, so it can be written meanwhile.
      for (std::thread& t : making) t.join();
      ready.swap(next);
    }
  }
  out += endMarker(history_.name());
  out += "\r\n";
}

bool RstFile::save(const std::string& path) {
  // Cleared first, so every failing path leaves the result marked as not loaded.
  setLoaded(false);
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    // No file is made that the readers would refuse.
    file.limitSize(datainput::maxFileBytes());
    TextStream stream(TextStream::intoSafeFile, &file);
    writeStored(stream);
    // The buffered text must reach the file before commit(), whose answer decides whether the save
    // succeeded.
    stream.flush();
    err = file.commit();
  }
  if (err != 0) {
    Logger::instance().write("RST CREATE FAIL : " + datainput::failureText(err));
    return false;
  }
  setLoaded(true);
  setChanged(true);
  setPath(path);
  return true;
}

void RstFile::copiesAndRate(std::string_view installCount, std::string_view rightCount, int& copies,
                            int& rate) {
  const long long install = AppUtil::toInt(installCount);
  const long long right = AppUtil::toInt(rightCount);
  // Counts that make no sense give 0 and 0 rather than a negative number: 10 installations with 12
  // licences are not -2 copies. It also keeps the division below from dividing by 0.
  if (install < 1 || right < 0 || right > install) {
    copies = 0;
    rate = 0;
    return;
  }
  copies = static_cast<int>(install - right);
  // The fraction is cut off: 3 installations with 1 licence give 2 copies and 66. The product is
  // taken in 64 bits because 100 times a large count would not fit an int.
  rate = static_cast<int>(static_cast<long long>(copies) * 100 / install);
}

Sheet RstFile::exportSheet() const {
  Sheet sheet;
  sheet.name = "RST";
  sheet.addRow({codepage::ko("저작권사"), codepage::ko("프로그램명"), codepage::ko("버전"),
                codepage::ko("원본파일명"), codepage::ko("설치수량"), codepage::ko("정품수량"),
                codepage::ko("복제수량"), codepage::ko("불법복제율(%)"), codepage::ko("구분"),
                codepage::ko("비고")});
  const MultiTable& sw = swList_;
  for (int r = 0; r < sw.rowCount(); ++r) {
    if (cellAt(sw, r, swcol::kDelete) != "N") continue;
    int copies = 0, rate = 0;
    copiesAndRate(cellAt(sw, r, swcol::kInstall), cellAt(sw, r, swcol::kRight), copies, rate);
    // These four cells and the six added below must match the ten titles in order. STATUS comes
    // ninth, and the last column holds "MAC" for GUBUN "2" and is otherwise empty.
    sheet.addRow({cellAt(sw, r, swcol::kCompany), cellAt(sw, r, swcol::kProduct),
                  cellAt(sw, r, swcol::kVersion), cellAt(sw, r, swcol::kOriginal)});
    sheet.addCell(cellAt(sw, r, swcol::kInstall), true);
    sheet.addCell(cellAt(sw, r, swcol::kRight), true);
    sheet.addCell(AppUtil::intToText(copies), true);
    sheet.addCell(AppUtil::intToText(rate), true);
    sheet.addCell(cellAt(sw, r, swcol::kStatus));
    sheet.addCell(cellAt(sw, r, swcol::kGubun) == "2" ? "MAC" : "");
  }
  return sheet;
}

bool RstFile::exportText(const std::string& path) {
  const int err = SafeFile::writeAll(path, exportSheet().tabText());
  if (err != 0) {
    Logger::instance().write("RST EXCEL CREATE FAIL : " + platform::errorText(err));
    return false;
  }
  return true;
}

bool RstFile::exportXlsx(const std::string& path) {
  std::string reason;
  if (xlsx::write(path, exportSheet(), reason) != 0) {
    Logger::instance().write("RST EXCEL CREATE FAIL : " + reason);
    return false;
  }
  return true;
}

// Walks the whole history and compares SW_IDs as numbers. A ResultIndex made earlier keeps its old
// groups for this program until refreshProgram() is called.
bool RstFile::markDeleted(int row) {
  if (row < 0 || row >= swList_.rowCount()) return false;
  swList_.setCell(row, static_cast<int>(swcol::kDelete), "Y");
  for (int h = 0; h < history_.rowCount(); ++h)
    if (AppUtil::toInt(cellAt(history_, h, histcol::kSwId)) == row)
      history_.setCell(h, static_cast<int>(histcol::kDelete), "Y");
  return true;
}
