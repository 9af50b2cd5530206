#include "core/XlsxFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Codepage.h"
#include "core/Logger.h"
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

namespace {

// A workbook's limits: the characters of one cell (UTF-16 units, as the
// spreadsheet counts them) and the rows of one worksheet.
constexpr size_t kMaxCellChars = 32767;
constexpr size_t kMaxRows = LXW_ROW_MAX;

// The mark at the end of a cell that was cut.
constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // U+2026, one character

// Cuts the UTF-8 `text` to at most `maxChars` UTF-16 units, the mark
// included, at a character's start; true when it was cut.
bool cutToCharacters(std::string& text, size_t maxChars) {
  size_t units = 0, end = 0, keep = std::string::npos;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    const size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t add = width == 4 ? 2 : 1;
    if (units + add > maxChars - 1 && keep == std::string::npos) keep = end;
    if (units + add > maxChars) {
      text.resize(keep);
      text += kCutMark;
      return true;
    }
    units += add;
    end += width;
  }
  return false;
}

// The same in bytes, the mark's three included.
bool cutToBytes(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return false;
  size_t end = maxBytes - kCutMark.size();
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += kCutMark;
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
  // A worksheet holds at most kMaxRows rows: the rows go on in a second
  // worksheet (name_2), a third, ...
  std::vector<lxw_worksheet*> pages;
  // Widths in characters: a double-byte character is about two wide, as its
  // cp949 bytes are.
  std::vector<size_t> widths;
  lxw_error failure = LXW_NO_ERROR;
  size_t cutCells = 0, firstCutRow = 0, firstCutColumn = 0;
  for (size_t r = 0; r < sheet.rows.size() && failure == LXW_NO_ERROR; ++r) {
    if (r % kMaxRows == 0) {
      const std::string pageName = pages.empty() ? name : name + "_" + std::to_string(pages.size() + 1);
      pages.push_back(workbook_add_worksheet(book, pageName.c_str()));
      if (pages.back() == nullptr) {
        failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
        break;
      }
      if (r > 0)
        Logger::instance().write("XLSX SHEET CONTINUED : " + pageName + " from row " + std::to_string(r + 1));
    }
    lxw_worksheet* page = pages.back();
    const auto row = static_cast<lxw_row_t>(r % kMaxRows);
    const Sheet::Row& cells = sheet.rows[r];
    if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
    for (size_t c = 0; c < cells.size() && failure == LXW_NO_ERROR; ++c) {
      const Sheet::Cell& cell = cells[c];
      if (cell.text.empty()) continue;
      widths[c] = std::max(widths[c], cell.text.size());
      const auto column = static_cast<lxw_col_t>(c);
      if (cell.number && isWholeNumber(cell.text)) {
        failure = worksheet_write_number(page, row, column, std::strtod(cell.text.c_str(), nullptr), nullptr);
        continue;
      }
      std::string utf8 = codepage::cp949ToUtf8(cell.text);
      bool cut = cutToCharacters(utf8, kMaxCellChars);
      failure = worksheet_write_string(page, row, column, utf8.c_str(), nullptr);
      if (failure == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        // A writer that counts the limit in bytes.
        cut = cutToBytes(utf8, kMaxCellChars) || cut;
        failure = worksheet_write_string(page, row, column, utf8.c_str(), nullptr);
      }
      if (cut && cutCells++ == 0) {
        firstCutRow = r + 1;
        firstCutColumn = c + 1;
      }
    }
  }
  if (cutCells > 0)
    Logger::instance().write("XLSX CELL CUT : " + std::to_string(cutCells) + " cells longer than " +
                             std::to_string(kMaxCellChars) + " characters, the first at row " +
                             std::to_string(firstCutRow) + ", column " + std::to_string(firstCutColumn));
  if (pages.empty() && failure == LXW_NO_ERROR) pages.push_back(workbook_add_worksheet(book, name.c_str()));
  for (lxw_worksheet* page : pages)
    for (size_t c = 0; page != nullptr && c < widths.size() && failure == LXW_NO_ERROR; ++c) {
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
