/*
 * Converts text between UTF-8 and UTF-16 by going through single code points, and maps Win32 error
 * codes to errno values. widen and utf8ToWide run the same loop over decodeOne and appendUtf16 and
 * differ in their answer to malformed input: the first puts in a replacement character, the second
 * fails. narrow goes the other way through appendUtf8, and widePath builds on widen.
 */
#include "platform/win32/Win32Text.h"

#include <cerrno>

namespace platform::win32 {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

void appendUtf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else {
    // Above the BMP a code point becomes a surrogate pair holding ten bits each: U+1F600 less
    // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Four, six and six bits: U+AC00 becomes EA B0 80.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the sequence at utf8[i]; `length` gets the bytes it takes (1 for a
// byte that begins no well-formed sequence, which yields false).
bool decodeOne(std::string_view utf8, size_t i, char32_t& cp, size_t& length) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char c = p[i];
  length = 1;
  if (c < 0x80) {
    cp = c;
    return true;
  }
  // Stays 0 for a stray continuation byte, for 0xC0 and 0xC1, which could only begin overlong
  // forms, and for 0xF5 and above, which would pass U+10FFFF.
  size_t n = 0;
  if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3;
  else if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (n == 0 || i + n > utf8.size()) return false;
  for (size_t k = 1; k < n; ++k)
    if ((p[i + k] & 0xC0) != 0x80) return false;
  cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
  length = n;
  // The smallest code point that needs n bytes. E0 80 80 decodes to 0, below 0x800, and is refused
  // as overlong; ED A0 80 decodes to the surrogate 0xD800 and is refused too.
  const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  return cp >= least && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  // Enough for the whole result: a UTF-8 sequence never takes more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    size_t n = 1;
    // Decoding goes on after a bad byte: "a", 0xFF, "b" becomes "a", U+FFFD, "b".
    if (!decodeOne(utf8, i, cp, n)) cp = kReplacement;
    appendUtf16(out, cp);
    i += n;
  }
  return out;
}

bool utf8ToWide(std::string_view utf8, std::wstring& out) {
  out.clear();
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    size_t n = 1;
    // On failure out keeps the characters decoded so far, so callers must go by the return value.
    if (!decodeOne(utf8, i, cp, n)) return false;
    appendUtf16(out, cp);
    i += n;
  }
  return true;
}

std::string narrow(std::wstring_view wide) {
  std::string out;
  // Only a first guess: a unit of U+0800 or above outside a pair takes three bytes, and the string
  // then grows.
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200,
      // which is U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

int errnoFromWin32(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    // An unlisted code still has to read as a failure, so it must not become 0.
    default:
      return EIO;
  }
}

std::wstring widePath(std::string_view utf8Path) {
  std::wstring w = widen(utf8Path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

}  // namespace platform::win32
