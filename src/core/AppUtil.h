// The process-wide utility object: the program folder and the small text,
// number, date and folder operations that the whole system shares. Texts are
// cp949 byte strings; "digit" means the bytes '0' to '9' only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringList.h"

class SortableList;

class AppUtil {
 public:
  static AppUtil& instance();

  // The program folder (native path ending in "/") in which the data files'
  // standard folders CheckOut/IPT, TLS and RST lie. Set from the running
  // program's folder at construction; start-up points it at the program
  // context's folder (everything else takes the folder from the context).
  const std::string& appFolder() const { return appFolder_; }
  void setAppFolder(std::string folder);

  // Text of a string resource by number ("" when there is none). The two that
  // are settings, 61448 and 61450 (UpdateURL, ManualURL), are held by the
  // program context instead.
  std::string loadText(int id) const;

  // Cuts `text` at every `separator`; empty pieces become "-", a trailing
  // empty piece is dropped. Never matches inside a double-byte character.
  static void split(std::string_view text, std::string_view separator, StringList& out);
  static StringList split(std::string_view text, std::string_view separator);

  // From the last '.' after the last path separator ('/' or '\\'), when that
  // dot is not the first byte of the name part; otherwise "".
  static std::string fileExtension(std::string_view path);
  static void emptyToDash(std::string& text);
  static std::string dashed(std::string_view text);
  static std::string flattenLineBreaks(std::string_view text);
  // A file or folder name or path (cp949) as a cell: flattenLineBreaks, and
  // a lone CR becomes a space too (a name may hold one, a cell may not);
  // "" becomes "-".
  static std::string nameCell(std::string_view text);
  static std::string majorVersion(std::string_view text);

  // -1 when any byte is not a digit (or the value does not fit); 0 for "".
  static int toInt(std::string_view text);
  static double toDouble(std::string_view text);
  static std::string intToText(long long n);
  static std::string doubleToText(double d);
  static std::string withThousands(double d);
  static void bubbleSort(std::vector<int32_t>& numbers, bool ascending);
  static void sortNumericTexts(StringList& texts, bool ascending);

  // Local date "%Y%m%d", or with time "%Y%m%d_%H%M%S".
  static std::string dateStamp(bool withTime);

  // True when `name` (cp949) can stand as a file name in a folder on every
  // system: not empty, no path separator, no control character, none of the
  // characters  \ / : * ? " < > |, not ending in a dot or a blank (so not
  // only dots either), and not a device name that Windows reserves (CON, PRN,
  // AUX, NUL, COM1-9, LPT1-9 in any case, with or without an extension).
  // Dots inside a name ("Co..Ltd") are fine. Its native form must fit the
  // file systems' limit of kMaxFileNameBytes bytes for one name.
  static bool isPlainFileName(std::string_view name);
  static constexpr size_t kMaxFileNameBytes = 255;

  // True when `path` (native) exists afterwards, as a folder or a file.
  static bool createFolder(const std::string& path);
  // Creates `path` and its missing parents; true when `path` was created.
  static bool createFolderPath(const std::string& path);

  static std::string cpuName();
  static std::string osName();
  static std::string osPrice(std::string_view osName);

  // Reads a scrambled master file into its plain lines (see MasterFile.h).
  static bool decodeMasterFile(const std::string& path, std::string_view key, StringList& lines);

  // Sorts rows low..high (-1: the last row) of `list` by the texts of
  // `column`; false when the column is out of range or fewer than two rows.
  static bool sortListByColumn(int column, bool ascending, int low, int high, SortableList& list);

  // The label of a software row's kind for lists and reports ("OS", "MAC",
  // "MAC(OS)" or "").
  static std::string kindLabel(std::string_view category, std::string_view dbId, std::string_view fileName);

 private:
  AppUtil();
  std::string appFolder_;
};
