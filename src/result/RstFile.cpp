#include "result/RstFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/SpreadsheetText.h"
#include "core/XlsxFile.h"
#include "platform/Platform.h"

namespace {

// Column positions of the fixed headers (the constructor sets them so).
namespace swcol {
constexpr size_t kDbId = 0, kStatus = 1, kGubun = 2, kCompany = 3, kProduct = 4, kVersion = 5, kOriginal = 6,
                 kInstall = 7, kRight = 8, kPrice = 9, kMax = 10, kDelete = 11;
}
namespace histcol {
constexpr size_t kSwId = 0, kUserInfoId = 1, kExeFile = 2, kPath = 3, kDelete = 4;
}

const std::string& cellAt(const StringList& row, size_t column) {
  static const std::string none;
  return column < row.size() ? row[column] : none;
}

void appendFields(std::string& out, const StringList& row, std::initializer_list<size_t> columns) {
  bool first = true;
  for (size_t c : columns) {
    if (!first) out += '\t';
    out += cellAt(row, c);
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

std::string RstFile::folder() { return AppUtil::instance().appFolder() + "CheckOut/RST"; }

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

bool RstFile::load(const std::string& path) {
  // Stored program and history rows gain their in-memory cells (MAX_CNT,
  // DELETE) before they are cut.
  static const std::vector<std::string> suffixes = {"", "", "\t0\tN", "", "\tN"};
  if (!readStream(path, "RST", false, &suffixes)) return false;
  for (int r = 0; r < swList_.rowCount(); ++r) {
    StringList& row = *swList_.row(r);
    row[swcol::kMax] = row[swcol::kInstall];
  }
  setLoaded(true);
  setChanged(true);
  setPath(path);
  return true;
}

std::string RstFile::storedText() {
  std::string text = sectionedText({&header_, &baseInfo_}, false);

  // The history rows of each program row, in history order: those whose SW_ID
  // is the row's index written in decimal.
  const int programs = swList_.rowCount();
  std::vector<std::vector<int>> historyOf(static_cast<size_t>(programs));
  for (int h = 0; h < history_.rowCount(); ++h) {
    const std::string& swId = cellAt(*history_.row(h), histcol::kSwId);
    const int id = AppUtil::toInt(swId);
    if (id >= 0 && id < programs && AppUtil::intToText(id) == swId)
      historyOf[static_cast<size_t>(id)].push_back(h);
  }

  std::string storedHistory;
  text += startMarker(swList_.name());
  text += "\r\n";
  int kept = 0;
  for (int i = 0; i < programs; ++i) {
    const StringList& row = *swList_.row(i);
    if (cellAt(row, swcol::kDelete) != "N") continue;
    appendFields(text, row,
                 {swcol::kDbId, swcol::kStatus, swcol::kGubun, swcol::kCompany, swcol::kProduct,
                  swcol::kVersion, swcol::kOriginal, swcol::kInstall, swcol::kRight, swcol::kPrice});
    text += "\r\n";
    const std::string index = AppUtil::intToText(kept);
    for (int h : historyOf[static_cast<size_t>(i)]) {
      const StringList& hr = *history_.row(h);
      if (cellAt(hr, histcol::kDelete) != "N") continue;
      storedHistory += index;
      storedHistory += '\t';
      appendFields(storedHistory, hr, {histcol::kUserInfoId, histcol::kExeFile, histcol::kPath});
      storedHistory += "\r\n";
    }
    ++kept;
  }
  text += endMarker(swList_.name());
  text += "\r\n";
  text += sectionedText({&userInfo_}, false);
  text += startMarker(history_.name());
  text += "\r\n";
  text += storedHistory;
  text += endMarker(history_.name());
  text += "\r\n";
  return text;
}

bool RstFile::save(const std::string& path) {
  setLoaded(false);
  const int err = SafeFile::writeAll(path, storedText());
  if (err != 0) {
    Logger::instance().write("RST CREATE FAIL : " + platform::errorText(err));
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
  if (install < 1 || right < 0 || right > install) {
    copies = 0;
    rate = 0;
    return;
  }
  copies = static_cast<int>(install - right);
  rate = static_cast<int>(static_cast<long long>(copies) * 100 / install);
}

Sheet RstFile::exportSheet() const {
  Sheet sheet;
  sheet.name = "RST";
  sheet.addRow({codepage::ko("저작권사"), codepage::ko("프로그램명"), codepage::ko("버전"),
                codepage::ko("원본파일명"), codepage::ko("설치수량"), codepage::ko("정품수량"),
                codepage::ko("복제수량"), codepage::ko("불법복제율(%)"), codepage::ko("구분"),
                codepage::ko("비고")});
  for (int r = 0; r < swList_.rowCount(); ++r) {
    const StringList& row = *swList_.row(r);
    if (cellAt(row, swcol::kDelete) != "N") continue;
    int copies = 0, rate = 0;
    copiesAndRate(cellAt(row, swcol::kInstall), cellAt(row, swcol::kRight), copies, rate);
    sheet.addRow({cellAt(row, swcol::kCompany), cellAt(row, swcol::kProduct), cellAt(row, swcol::kVersion),
                  cellAt(row, swcol::kOriginal)});
    sheet.addCell(cellAt(row, swcol::kInstall), true);
    sheet.addCell(cellAt(row, swcol::kRight), true);
    sheet.addCell(AppUtil::intToText(copies), true);
    sheet.addCell(AppUtil::intToText(rate), true);
    sheet.addCell(cellAt(row, swcol::kStatus));
    sheet.addCell(cellAt(row, swcol::kGubun) == "2" ? "MAC" : "");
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

bool RstFile::markDeleted(int row) {
  StringList* program = swList_.row(row);
  if (program == nullptr) return false;
  if (swcol::kDelete < program->size()) (*program)[swcol::kDelete] = "Y";
  for (int h = 0; h < history_.rowCount(); ++h) {
    StringList& hr = *history_.row(h);
    if (AppUtil::toInt(cellAt(hr, histcol::kSwId)) == row && histcol::kDelete < hr.size())
      hr[histcol::kDelete] = "Y";
  }
  return true;
}
