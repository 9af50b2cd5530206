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

struct SheetStream::Book {
  std::string path, scratch, name;
  // The scratch file stays open (held) until it has been read back, so that
  // no clean-up of killed saves takes it meanwhile, however long the sheet
  // takes to build.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> held{nullptr, &std::fclose};
  lxw_workbook* book = nullptr;
  // A worksheet holds at most kMaxRows rows: the rows go on in a second
  // worksheet (name_2), a third, ...
  std::vector<lxw_worksheet*> pages;
  // Widths in characters: a double-byte character is about two wide, as its
  // cp949 bytes are.
  std::vector<size_t> widths;
  lxw_error failure = LXW_NO_ERROR;
  size_t rows = 0, cutCells = 0, firstCutRow = 0, firstCutColumn = 0;
};

SheetStream::SheetStream() = default;
SheetStream::~SheetStream() { abort(); }

void SheetStream::abort() {
  if (book_ == nullptr) return;
  if (book_->book != nullptr) workbook_close(book_->book);
  book_->held.reset();
  platform::removeFile(book_->scratch);
  book_.reset();
}

int SheetStream::open(const std::string& path, const std::string& name, bool constantMemory,
                      std::string& error) {
  abort();
  error.clear();
  auto b = std::make_unique<Book>();
  b->path = path;
  b->name = name.empty() ? std::string("Sheet1") : name;
  int err = 0;
  std::FILE* reserved = platform::createTempBeside(path, b->scratch, err);
  if (reserved == nullptr) {
    error = platform::errorText(err);
    return err;
  }
  b->held.reset(reserved);
  lxw_workbook_options options = {};
  // Rows go to the library's scratch files as they come and a text is kept
  // in its cell: memory stays small whatever the rows.
  options.constant_memory = constantMemory ? 1 : 0;
  options.use_zip64 = constantMemory ? 1 : 0;
  b->book =
      constantMemory ? workbook_new_opt(b->scratch.c_str(), &options) : workbook_new(b->scratch.c_str());
  if (b->book == nullptr) {
    b->held.reset();
    platform::removeFile(b->scratch);
    error = "XLSX WORKBOOK NULL";
    return EIO;
  }
  book_ = std::move(b);
  return 0;
}

bool SheetStream::addRow(const std::string_view* texts, const bool* numbers, size_t n) {
  Book& b = *book_;
  if (b.failure != LXW_NO_ERROR) return false;
  const size_t r = b.rows++;
  if (r % kMaxRows == 0) {
    const std::string pageName = b.pages.empty() ? b.name : b.name + "_" + std::to_string(b.pages.size() + 1);
    b.pages.push_back(workbook_add_worksheet(b.book, pageName.c_str()));
    if (b.pages.back() == nullptr) {
      b.pages.pop_back();
      b.failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
      return false;
    }
    if (r > 0)
      Logger::instance().write("XLSX SHEET CONTINUED : " + pageName + " from row " + std::to_string(r + 1));
  }
  lxw_worksheet* page = b.pages.back();
  const auto row = static_cast<lxw_row_t>(r % kMaxRows);
  if (b.widths.size() < n) b.widths.resize(n, 0);
  std::string text;
  for (size_t c = 0; c < n && b.failure == LXW_NO_ERROR; ++c) {
    if (texts[c].empty()) continue;
    b.widths[c] = std::max(b.widths[c], texts[c].size());
    const auto column = static_cast<lxw_col_t>(c);
    text.assign(texts[c]);
    if (numbers[c] && isWholeNumber(text)) {
      b.failure = worksheet_write_number(page, row, column, std::strtod(text.c_str(), nullptr), nullptr);
      continue;
    }
    std::string utf8 = codepage::cp949ToUtf8(text);
    bool cut = cutToCharacters(utf8, kMaxCellChars);
    b.failure = worksheet_write_string(page, row, column, utf8.c_str(), nullptr);
    if (b.failure == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
      // A writer that counts the limit in bytes.
      cut = cutToBytes(utf8, kMaxCellChars) || cut;
      b.failure = worksheet_write_string(page, row, column, utf8.c_str(), nullptr);
    }
    if (cut && b.cutCells++ == 0) {
      b.firstCutRow = r + 1;
      b.firstCutColumn = c + 1;
    }
  }
  return b.failure == LXW_NO_ERROR;
}

int SheetStream::close(std::string& error) {
  error.clear();
  Book& b = *book_;
  if (b.cutCells > 0)
    Logger::instance().write("XLSX CELL CUT : " + std::to_string(b.cutCells) + " cells longer than " +
                             std::to_string(kMaxCellChars) + " characters, the first at row " +
                             std::to_string(b.firstCutRow) + ", column " + std::to_string(b.firstCutColumn));
  lxw_error failure = b.failure;
  if (b.pages.empty() && failure == LXW_NO_ERROR)
    b.pages.push_back(workbook_add_worksheet(b.book, b.name.c_str()));
  for (lxw_worksheet* page : b.pages)
    for (size_t c = 0; page != nullptr && c < b.widths.size() && failure == LXW_NO_ERROR; ++c) {
      const double width = static_cast<double>(std::clamp<size_t>(b.widths[c] + 2, 6, 60));
      worksheet_set_column(page, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
    }
  const lxw_error closed = workbook_close(b.book);
  b.book = nullptr;
  if (failure == LXW_NO_ERROR) failure = closed;
  int err = 0;
  if (failure == LXW_NO_ERROR) {
    // The workbook over the target, a piece at a time.
    std::FILE* made = platform::openFile(b.scratch, "rb", err);
    if (made == nullptr) {
      failure = LXW_ERROR_CREATING_TMPFILE;
    } else {
      SafeFile out;
      err = out.open(b.path);
      std::vector<char> piece(1 << 20);
      size_t n;
      while (err == 0 && (n = std::fread(piece.data(), 1, piece.size(), made)) > 0)
        if (!out.write(std::string_view(piece.data(), n))) break;
      const bool readFailed = std::ferror(made) != 0;
      std::fclose(made);
      if (err == 0) err = out.commit();
      if (err == 0 && readFailed) err = EIO;
      if (err != 0) error = platform::errorText(err);
    }
  }
  b.held.reset();
  platform::removeFile(b.scratch);
  book_.reset();
  if (failure != LXW_NO_ERROR) {
    error = lxw_strerror(failure);
    return err != 0 ? err : EIO;
  }
  return err;
}

int write(const std::string& path, const Sheet& sheet, std::string& error) {
  SheetStream stream;
  const int err = stream.open(path, sheet.name, false, error);
  if (err != 0) return err;
  std::vector<std::string_view> texts;
  std::unique_ptr<bool[]> numbers;
  size_t room = 0;
  for (const Sheet::Row& cells : sheet.rows) {
    texts.clear();
    if (room < cells.size()) {
      room = cells.size();
      numbers = std::make_unique<bool[]>(room);
    }
    for (size_t c = 0; c < cells.size(); ++c) {
      texts.push_back(cells[c].text);
      numbers[c] = cells[c].number;
    }
    if (!stream.addRow(texts.data(), numbers.get(), cells.size())) break;
  }
  return stream.close(error);
}

#else

bool available() { return false; }

struct SheetStream::Book {};
SheetStream::SheetStream() = default;
SheetStream::~SheetStream() = default;
void SheetStream::abort() {}
int SheetStream::open(const std::string&, const std::string&, bool, std::string& error) {
  error = "NO XLSX WRITER IN THIS BUILD";
  return ENOSYS;
}
bool SheetStream::addRow(const std::string_view*, const bool*, size_t) { return false; }
int SheetStream::close(std::string& error) {
  error = "NO XLSX WRITER IN THIS BUILD";
  return ENOSYS;
}

int write(const std::string&, const Sheet&, std::string& error) {
  error = "NO XLSX WRITER IN THIS BUILD";
  return ENOSYS;
}

#endif

}  // namespace xlsx
