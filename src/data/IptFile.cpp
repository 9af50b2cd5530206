#include "data/IptFile.h"

#include <climits>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/XlsxFile.h"
#include "data/Columns.h"
#include "data/RowRules.h"
#include "platform/Path.h"
#include "platform/Platform.h"

IptFile::IptFile()
    : header_(kHeader, kHeaderColumns),
      userInfo_(kUserInfo, kUserInfoColumns),
      swList_(kSwList, kSwListColumns),
      keyList_(kKeyList, kListColumns),
      addList_(kAddList, kListColumns) {}

std::string IptFile::folder() {
  return platform::path::join(platform::path::join(AppUtil::instance().appFolder(), "CheckOut"), "IPT");
}

DataTable* IptFile::table(std::string_view name) {
  for (DataTable* t : sections())
    if (t->name() == name) return t;
  return nullptr;
}

const DataTable* IptFile::table(std::string_view name) const {
  for (const DataTable* t :
       std::initializer_list<const DataTable*>{&header_, &userInfo_, &swList_, &keyList_, &addList_})
    if (t->name() == name) return t;
  return nullptr;
}

// Read only: an audit file on a read-only share or CD, or another user's,
// loads; only adding a program by hand (update) writes to it.
bool IptFile::load(const std::string& path) { return readStream(path, "IPT", false); }

bool IptFile::save(const std::string& fileName) {
  const std::string dir = folder();
  if (!AppUtil::createFolder(dir)) {
    Logger::instance().write("DIRECTORY CREATE FAIL : " + fileName);
    return false;
  }
  setLoaded(false);
  if (!AppUtil::isPlainFileName(fileName)) {
    Logger::instance().write("IPT CREATE FAIL : not a file name: " + fileName);
    return false;
  }
  return writeStream(platform::path::join(dir, codepage::cp949ToNative(fileName)), "IPT");
}

namespace {

// The line that ends at `place` (a place recorded by the reader: just after a
// marker line), cleared of CR; false when no line ends there.
bool lineEndingAt(std::string_view data, size_t place, std::string& line) {
  if (place == 0 || place > data.size()) return false;
  size_t end = place;
  if (data[place - 1] == '\n')
    --end;
  else if (place != data.size())
    return false;
  const size_t lf = end == 0 ? std::string_view::npos : data.rfind('\n', end - 1);
  const size_t begin = lf == std::string_view::npos ? 0 : lf + 1;
  line = sectioned::withoutCr(data.substr(begin, end - begin));
  return true;
}

}  // namespace

bool IptFile::update() {
  if (!isLoaded() || path().empty()) return false;
  // Everything before the rows of "#ADDLIST" is kept as it is on disk (lines
  // the reader skipped or refused, text outside the sections), and so is what
  // follows the section's end marker; only the section's rows are written
  // anew, through a temporary file, so a failure leaves the file as it was.
  std::string data;
  int err = 0;
  if (!sectioned::readWhole(path(), false, data, err)) {
    Logger::instance().write("IPT UPDATE FAIL : " + platform::errorText(err));
    return false;
  }
  const int64_t start = addList_.sectionStart();
  const int64_t end = addList_.sectionEnd();
  std::string startLine, endLine;
  if (start < 0 || end <= start || !lineEndingAt(data, static_cast<size_t>(start), startLine) ||
      !lineEndingAt(data, static_cast<size_t>(end), endLine) || startLine != startMarker(addList_.name()) ||
      endLine != endMarker(addList_.name())) {
    Logger::instance().write("IPT UPDATE FAIL : the file changed since it was read: " +
                             codepage::nativeToCp949(path()));
    return false;
  }
  std::string text(data, 0, static_cast<size_t>(start));
  for (int r = 0; r < addList_.rowCount(); ++r) {
    text += addList_.rowText(r);
    text += "\r\n";
  }
  text += endMarker(addList_.name());
  text += "\r\n";
  const size_t newEnd = text.size();
  text.append(data, static_cast<size_t>(end), std::string::npos);
  err = SafeFile::writeAll(path(), text, datainput::maxFileBytes());
  if (err != 0) {
    Logger::instance().write("IPT UPDATE FAIL : " + datainput::failureText(err));
    return false;
  }
  addList_.setSectionEnd(static_cast<int64_t>(newEnd));
  return true;
}

void IptFile::orderByVendor() { ::orderByVendor(swList_); }

Sheet IptFile::exportSheet() const {
  Sheet sheet;
  sheet.name = "IPT";
  sheet.addRow({codepage::ko("그룹명"), codepage::ko("PC명"), codepage::ko("사용자명"),
                codepage::ko("PC기종"), codepage::ko("OS명"), codepage::ko("PC종류")});
  sheet.rows.emplace_back();
  for (const char* c : {col::kGroupName, col::kPcName, col::kUserName, col::kCpuKinds, col::kOsKinds})
    sheet.addCell(userInfo_.cell(0, c));
  sheet.addCell(userInfo_.cell(0, col::kPcKinds) == "0" ? codepage::ko("브랜드 PC")
                                                        : codepage::ko("조립 PC"));
  sheet.rows.emplace_back();
  sheet.addRow({codepage::ko("구분"), codepage::ko("저작권사"), codepage::ko("프로그램명"),
                codepage::ko("버전"), codepage::ko("원본파일명"), codepage::ko("실행파일명"),
                codepage::ko("파일경로")});
  // Each program row of the text ends in a tab: an empty last cell.
  auto lines = [&sheet](const MultiTable& t, const char* kind, std::initializer_list<const char*> columns) {
    for (int r = 0; r < t.rowCount(); ++r) {
      sheet.rows.emplace_back();
      sheet.addCell(kind);
      for (const char* c : columns) sheet.addCell(t.cell(r, c));
      sheet.addCell("");
    }
  };
  lines(swList_, "1",
        {col::kDispCompany, col::kDispProduct, col::kVersion, col::kOriginalFile, col::kExeFile, col::kPath});
  lines(keyList_, "2",
        {col::kCompany, col::kProduct, col::kVersion, col::kOriginalFile, col::kExeFile, col::kPath});
  lines(addList_, "3",
        {col::kCompany, col::kProduct, col::kVersion, col::kOriginalFile, col::kExeFile, col::kPath});
  return sheet;
}

bool IptFile::exportText(const std::string& path) {
  int err = SafeFile::writeAll(path, exportSheet().tabText());
  if (err != 0) {
    Logger::instance().write("IPT EXCEL CREATE FAIL : " + platform::errorText(err));
    return false;
  }
  return true;
}

bool IptFile::exportXlsx(const std::string& path) {
  std::string reason;
  if (xlsx::write(path, exportSheet(), reason) != 0) {
    Logger::instance().write("IPT EXCEL CREATE FAIL : " + reason);
    return false;
  }
  return true;
}
