// The .xlsx form of a spreadsheet export, written with libxlsxwriter: one
// worksheet (the rows past a worksheet's 1,048,576 go on in a second one,
// NAME_2, and so on, with a log line), text cells as strings in UTF-8
// (converted from cp949 here, at the edge; a text longer than a cell's
// 32,767 characters is cut and ends in "…", with a log line), cells marked
// as numbers that hold a plain decimal number as numbers. A text cell is
// never a formula, so no quoting is needed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct Sheet;

namespace xlsx {

// A workbook written a row at a time, as write() writes a sheet: for a
// sheet too large to hold, `constantMemory` has the rows go to scratch
// files as they come (each text kept in its cell, ZIP64 for a large file),
// so that memory stays small whatever the rows.
class SheetStream {
 public:
  SheetStream();
  ~SheetStream();  // a workbook not closed is dropped, the target untouched
  SheetStream(const SheetStream&) = delete;
  SheetStream& operator=(const SheetStream&) = delete;
  // Starts the workbook for the native `path` (its worksheet `name`,
  // ASCII). 0, or an error number with `error` set.
  int open(const std::string& path, const std::string& name, bool constantMemory, std::string& error);
  // Appends a row of `n` cp949 cells, those with numbers[i] set stored as
  // numbers when they hold one. False once writing has failed (close()
  // then tells why).
  bool addRow(const std::string_view* texts, const bool* numbers, size_t n);
  // Makes the workbook and writes it over the target through SafeFile, so
  // that a failure leaves the old file as it was. 0, or an error number with
  // `error` set (cp949).
  int close(std::string& error);

 private:
  void abort();
  struct Book;
  std::unique_ptr<Book> book_;
};

// False when this build has no .xlsx writer (a cross build without
// libxlsxwriter); write() then fails with the reason in `error`.
bool available();

// Writes `sheet` as a workbook at the native `path`: the workbook is made in
// a scratch file beside the target and then written over the target through
// SafeFile, so a failure leaves the old file as it was. Returns 0, or an
// error number with `error` set to the reason (cp949).
int write(const std::string& path, const Sheet& sheet, std::string& error);

}  // namespace xlsx
