/*
 * Gathers the helpers the rest of the program shares for text, numbers, file names and folders,
 * around one object whose only state used here is the application folder. Text is handled as bytes
 * of a double-byte code page, so code that looks for single characters steps by
 * codepage::charLength where a second byte could mislead it. Empty cells are turned into "-" on
 * the way, which keeps the columns of tab-separated rows apart. The number readers report bad
 * input as -1 instead of throwing, and the sorting builds on that. System facts come from the
 * platform layer and are converted to CP949.
 */
#include "core/AppUtil.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/Codepage.h"
#include "core/ColumnSort.h"
#include "core/MasterFile.h"
#include "platform/LocalTime.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"

// Built on the first call; the language makes that first construction happen once even when
// several threads arrive together.
AppUtil& AppUtil::instance() {
  static AppUtil util;
  return util;
}

AppUtil::AppUtil() {
  // When no folder can be cut from the program's path, the current folder stands in. Either way
  // appFolder_ ends in a separator, so a file name can be appended directly.
  const std::string folder = platform::path::folderOf(platform::executablePath());
  appFolder_ = folder.empty() ? std::string("./") : platform::path::withTrailingSeparator(folder);
}

void AppUtil::setAppFolder(std::string folder) {
  if (folder.empty()) folder = ".";
  appFolder_ = platform::path::withTrailingSeparator(folder);
}

// An unknown number gives an empty text, not an error. The "1" of 61447 is what the totals merge
// puts in its header table.
std::string AppUtil::loadText(int id) const {
  switch (id) {
    case 57344:
      return "Quorvanta4";
    case 61447:
      return "1";
    case 61449:
      return codepage::ko("해당 파일이 존재하지 않거나 손상되었습니다.");
    default:
      return "";
  }
}

// An empty piece before a separator becomes "-", but nothing is added after a final one: "a", tab,
// tab, "b", tab gives "a", "-", "b". Callers that count columns depend on both. `out` is emptied
// first.
void AppUtil::split(std::string_view text, std::string_view separator, StringList& out) {
  out.clear();
  // The test of separator[0] further down needs at least one byte.
  if (separator.empty()) {
    if (!text.empty()) out.emplace_back(text);
    return;
  }
  auto piece = [&out](std::string_view p) {
    if (p.empty())
      out.emplace_back("-");
    else
      out.emplace_back(p);
  };
  const size_t n = text.size();
  size_t start = 0;
  if (!codepage::isTrailByte(static_cast<unsigned char>(separator[0]))) {
    // A separator that starts with a byte no double-byte character can end
    // in (tab, CR, ";", "|", ...) is never found inside one: a plain search
    // gives the same pieces.
    size_t at;
    while ((at = text.find(separator, start)) != std::string_view::npos) {
      piece(text.substr(start, at - start));
      start = at + separator.size();
    }
  } else {
    // Here the separator's first byte could also be the second half of a character, so the text is
    // walked a whole character at a time and compared only where one begins.
    size_t pos = 0;
    while (pos < n) {
      if (text.compare(pos, separator.size(), separator) == 0) {
        piece(text.substr(start, pos - start));
        pos += separator.size();
        start = pos;
        continue;
      }
      pos += codepage::charLength(text, pos);
    }
  }
  if (start < n) out.emplace_back(text.substr(start));
}

StringList AppUtil::split(std::string_view text, std::string_view separator) {
  StringList out;
  split(text, separator, out);
  return out;
}

// The result keeps its dot: "x.tar.gz" gives ".gz" and "a.b/c" gives an empty text. Double-byte
// characters are stepped over whole, so neither of their bytes is taken for a dot or a separator.
std::string AppUtil::fileExtension(std::string_view path) {
  // The last dot after the last path separator.
  size_t lastDot = std::string_view::npos;
  for (size_t i = 0; i < path.size();) {
    size_t len = codepage::charLength(path, i);
    if (len == 1) {
      if (path[i] == '/' || path[i] == '\\') {
        lastDot = std::string_view::npos;
      } else if (path[i] == '.') {
        lastDot = i;
      }
    }
    i += len;
  }
  // A dot that is the first byte of the path has no name before it.
  if (lastDot == std::string_view::npos || lastDot == 0) return "";
  return std::string(path.substr(lastDot));
}

void AppUtil::emptyToDash(std::string& text) {
  if (text.empty()) text = "-";
}

std::string AppUtil::dashed(std::string_view text) {
  return text.empty() ? std::string("-") : std::string(text);
}

// The flattening leaves a lone CR in place, so it is replaced here. The dash comes last, when the
// cell's final text is known.
std::string AppUtil::nameCell(std::string_view text) {
  std::string cell = flattenLineBreaks(text);
  for (char& c : cell)
    if (c == '\r') c = ' ';
  return dashed(cell);
}

// CR LF together becomes one blank, a tab or LF one blank each, and a CR without LF stays as it
// is.
std::string AppUtil::flattenLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (text[i] == '\t' || text[i] == '\n') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Blanks are trimmed and commas read as dots, so " 10,0,1 " gives "10". A leading dot does not
// cut, so ".5" stays whole, as does text with no dot.
std::string AppUtil::majorVersion(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  std::string t(text.substr(b, e - b));
  for (char& c : t)
    if (c == ',') c = '.';
  size_t dot = t.find('.');
  if (dot != std::string::npos && dot >= 1) return t.substr(0, dot);
  return t;
}

// Digits only: a sign or blank gives -1, while empty text gives 0. The limit is tested after each
// digit, before `value` could overflow: 2147483647 passes and 2147483648 gives -1.
int AppUtil::toInt(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > 2147483647LL) return -1;
  }
  return static_cast<int>(value);
}

// Takes the same digits as toInt but has no upper limit; above 2^53 the result may no longer be
// exact.
double AppUtil::toDouble(std::string_view text) {
  double value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string AppUtil::intToText(long long n) { return std::to_string(n); }

std::string AppUtil::doubleToText(double d) {
  // "%.f" prints no decimals, and the largest double has 309 digits, so 400 bytes are enough.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.f", d);
  return buffer;
}

std::string AppUtil::withThousands(double d) {
  std::string s = doubleToText(d);
  std::string r;
  // Cuts three digits at a time from the right: 1234567 leaves "1234" and ",567", then "1" and
  // ",234,567", joined as "1,234,567".
  while (s.size() > 3) {
    r = "," + s.substr(s.size() - 3) + r;
    s.resize(s.size() - 3);
  }
  return s + r;
}

// Numbers are compared as unsigned, so the -1 that toInt gives for bad text counts as the largest:
// 3, -1, 1 sorted upwards is 1, 3, -1. A signed comparison would move it to the front.
void AppUtil::bubbleSort(std::vector<int32_t>& numbers, bool ascending) {
  const size_t n = numbers.size();
  for (size_t i = n; i-- > 1;) {
    for (size_t j = 0; j < i; ++j) {
      uint32_t a = static_cast<uint32_t>(numbers[j]);
      uint32_t b = static_cast<uint32_t>(numbers[j + 1]);
      if ((ascending && a > b) || (!ascending && a < b)) std::swap(numbers[j], numbers[j + 1]);
    }
  }
}

// The texts are rewritten from their numbers, so "007" comes back as "7" and a text that is no
// number as "-1".
void AppUtil::sortNumericTexts(StringList& texts, bool ascending) {
  std::vector<int32_t> numbers;
  numbers.reserve(texts.size());
  for (const auto& t : texts) numbers.push_back(toInt(t));
  bubbleSort(numbers, ascending);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = intToText(numbers[i]);
}

std::string AppUtil::dateStamp(bool withTime) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  platform::localTime(now, local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, withTime ? "%Y%m%d_%H%M%S" : "%Y%m%d", &local);
  return buffer;
}

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 in any case: Windows opens a device
// for them whatever extension follows and whatever blanks end the stem.
bool isReservedDeviceName(std::string_view name) {
  // Cut at the first dot, not the last, so "con.tar.gz" is caught by its stem "con".
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::string word;
  for (char c : stem) word += upper(c);
  if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL") return true;
  // Exactly four characters with a last digit from 1 to 9: "COM1" is refused, "COM0" and "COM10"
  // are not.
  return word.size() == 4 && (word.compare(0, 3, "COM") == 0 || word.compare(0, 3, "LPT") == 0) &&
         word[3] >= '1' && word[3] <= '9';
}

}  // namespace

// Expects a bare name in CP949, not a path, as both separators are refused. The final dot or blank
// is refused because Windows drops it, and the file would get another name. Forbidden characters
// are looked for only among single-byte ones.
bool AppUtil::isPlainFileName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  if (isReservedDeviceName(name)) return false;
  for (size_t i = 0; i < name.size();) {
    size_t len = codepage::charLength(name, i);
    if (len == 1) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c == 0x7F) return false;
      switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
          return false;
        default:
          break;
      }
    }
    i += len;
  }
  // A name longer than the file system takes would be refused only when the
  // file is made, after all the work that fills it.
  return name.size() <= kMaxFileNameBytes / 2 || codepage::cp949ToNative(name).size() <= kMaxFileNameBytes;
}

namespace {

// Makes the folder `path`; true also when another process made it meanwhile.
bool madeFolder(const std::string& path) {
  // The folder may appear between a caller's check and this call, so "already exists" counts as
  // success, but only if it is a folder and not a file of that name.
  const int err = platform::makeDirectory(path);
  return err == 0 || (err == EEXIST && platform::isDirectory(path));
}

}  // namespace

bool AppUtil::createFolder(const std::string& path) {
  if (platform::pathExists(path)) return true;
  // One attempt is enough when the parent exists; only after it fails is the path built level by
  // level.
  if (madeFolder(path)) return true;
  return createFolderPath(path);
}

bool AppUtil::createFolderPath(const std::string& path) {
  // Starting at 1 skips a leading separator, which would give an empty part. "a/b/c" makes "a" and
  // "a/b" in the loop and the full path after it.
  for (size_t i = 1; i < path.size(); ++i) {
    if (!platform::path::isSeparator(path[i])) continue;
    std::string part = path.substr(0, i);
    if (!platform::pathExists(part) && !madeFolder(part)) return false;
  }
  return madeFolder(path);
}

std::string AppUtil::cpuName() { return codepage::nativeToCp949(platform::cpuName()); }
std::string AppUtil::osName() { return codepage::nativeToCp949(platform::osName()); }

// Exact names stand before the wider searches: "Windows XP Professional" has to be met before the
// search for "Windows XP", which would give it 323400 instead of 480700. An unknown system costs
// "0".
std::string AppUtil::osPrice(std::string_view os) {
  auto contains = [&](std::string_view s) { return os.find(s) != std::string_view::npos; };
  if (os == "Windows XP Professional") return "480700";
  if (os == "Windows XP Professional x64 Edition") return "480700";
  if (contains("Windows XP")) return "323400";
  if (os == "Windows 2000 Server") return "1481700";
  if (contains("Windows 2000")) return "415800";
  if (contains("Windows 2003")) return "1657700";
  if (contains("Windows Vista")) return "359000";
  if (os == "Windows Me") return "303600";
  if (os == "Windows 98") return "284000";
  return "0";
}

bool AppUtil::decodeMasterFile(const std::string& path, std::string_view key, StringList& lines) {
  return MasterFile::decode(path, key, lines);
}

bool AppUtil::sortListByColumn(int column, bool ascending, int low, int high, SortableList& list) {
  // The leading :: picks the free function; without it the method would call itself without end.
  return ::sortListByColumn(column, ascending, low, high, list);
}

// The file name matters only when dbId is "0": there a font loses the OS mark, giving an empty
// label in category "1" and "MAC" in "2". Other categories get an empty label.
std::string AppUtil::kindLabel(std::string_view category, std::string_view dbId, std::string_view fileName) {
  static const char* const kFontExtensions[] = {".otf", ".ttf", ".ttc", ".fon", ".hft",
                                                ".fnt", ".mcf", ".ps",  ".atm"};
  auto isFont = [&] {
    // Lowered because the table is in lower case, so "A.TTF" matches ".ttf".
    std::string ext = codepage::toLower(fileExtension(fileName));
    for (const char* f : kFontExtensions)
      if (ext == f) return true;
    return false;
  };
  if (category == "1") {
    if (dbId == "0") return isFont() ? "" : "OS";
    return "";
  }
  if (category == "2") {
    if (dbId == "0") return isFont() ? "MAC" : "MAC(OS)";
    return "MAC";
  }
  return "";
}
