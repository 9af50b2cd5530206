#include "core/XlsxFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Codepage.h"
#include "core/SafeFile.h"
#include "core/Sheet.h"
#include "platform/Files.h"
#include "platform/Platform.h"

#ifdef QUORVANTA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace xlsx {

#ifdef QUORVANTA_HAVE_XLSXWRITER

namespace {

// An optional minus sign and digits, at most 15 of them (a double holds them
// exactly); anything else stays a string.
bool isWholeNumber(const std::string& text) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  const size_t digits = text.size() - i;
  if (digits == 0 || digits > 15) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

bool available() { return true; }

int write(const std::string& path, const Sheet& sheet, std::string& error) {
  error.clear();
  int err = 0;
  std::string scratch;
  std::FILE* reserved = platform::createTempBeside(path, scratch, err);
  if (reserved == nullptr) {
    error = platform::errorText(err);
    return err;
  }
  // The scratch file stays open (held) until it has been read back, so that
  // no clean-up of killed saves takes it meanwhile, however long the sheet
  // takes to build.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(reserved, &std::fclose);

  lxw_workbook* book = workbook_new(scratch.c_str());
  if (book == nullptr) {
    held.reset();
    platform::removeFile(scratch);
    error = "XLSX WORKBOOK NULL";
    return EIO;
  }
  const std::string name = sheet.name.empty() ? std::string("Sheet1") : sheet.name;
  lxw_worksheet* page = workbook_add_worksheet(book, name.c_str());
  // Widths in characters: a double-byte character is about two wide, as its
  // cp949 bytes are.
  std::vector<size_t> widths;
  lxw_error failure = LXW_NO_ERROR;
  for (size_t r = 0; r < sheet.rows.size() && failure == LXW_NO_ERROR; ++r) {
    const Sheet::Row& row = sheet.rows[r];
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size() && failure == LXW_NO_ERROR; ++c) {
      const Sheet::Cell& cell = row[c];
      if (cell.text.empty()) continue;
      widths[c] = std::max(widths[c], cell.text.size());
      if (cell.number && isWholeNumber(cell.text)) {
        failure = worksheet_write_number(page, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                         std::strtod(cell.text.c_str(), nullptr), nullptr);
      } else {
        const std::string utf8 = codepage::cp949ToUtf8(cell.text);
        failure = worksheet_write_string(page, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                         utf8.c_str(), nullptr);
      }
    }
  }
  for (size_t c = 0; c < widths.size() && failure == LXW_NO_ERROR; ++c) {
    const double width = static_cast<double>(std::clamp<size_t>(widths[c] + 2, 6, 60));
    worksheet_set_column(page, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
  const lxw_error closed = workbook_close(book);
  if (failure == LXW_NO_ERROR) failure = closed;
  std::string bytes;
  if (failure == LXW_NO_ERROR && !platform::readFile(scratch, bytes, err))
    failure = LXW_ERROR_CREATING_TMPFILE;
  held.reset();
  platform::removeFile(scratch);
  if (failure != LXW_NO_ERROR) {
    error = lxw_strerror(failure);
    return err != 0 ? err : EIO;
  }
  err = SafeFile::writeAll(path, bytes);
  if (err != 0) error = platform::errorText(err);
  return err;
}

#else

bool available() { return false; }

int write(const std::string&, const Sheet&, std::string& error) {
  error = "NO XLSX WRITER IN THIS BUILD";
  return ENOSYS;
}

#endif

}  // namespace xlsx
