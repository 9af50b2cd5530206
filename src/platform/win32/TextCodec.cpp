#include "platform/TextCodec.h"

#include "platform/win32/Win32Text.h"

namespace platform {

namespace {

constexpr UINT kCp949 = 949;

bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrail(unsigned char c) {
  return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

// Every byte at or above 0x80 is the lead of a lead/trail pair. Code page 949
// of the system also maps the lone bytes 0x80 and 0xFF to characters of its
// own; they are no cp949 characters.
bool wellFormedCp949(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (i + 1 >= s.size() || !isLead(c) || !isTrail(static_cast<unsigned char>(s[i + 1]))) return false;
    ++i;
  }
  return true;
}

bool multiByteToWide(UINT codePage, std::string_view in, std::wstring& out) {
  out.clear();
  if (in.empty()) return true;
  const int n =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                             out.data(), n) == n;
}

// Without best fit: a character that the code page lacks makes the
// conversion fail instead of becoming a look-alike ("é" as "e").
bool wideToMultiByte(UINT codePage, std::wstring_view in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  for (wchar_t c : in)
    if (c >= 0xD800 && c <= 0xDFFF) return false;  // nothing outside the BMP is in cp949
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const int n =
      WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr, used);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  return WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr,
                             used) == n &&
         !usedDefault;
}

// The system maps cp949's user-defined area to the private-use characters;
// those pairs name no character of cp949, and no private-use character has
// a cp949 form.
bool isPrivateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool cp949ToWide(std::string_view cp949, std::wstring& out) {
  if (!wellFormedCp949(cp949) || !multiByteToWide(kCp949, cp949, out)) return false;
  for (wchar_t c : out)
    if (isPrivateUse(c)) return false;
  return true;
}

bool wideToCp949(std::wstring_view wide, std::string& out) {
  for (wchar_t c : wide)
    if (isPrivateUse(c)) return false;
  return wideToMultiByte(kCp949, wide, out) && wellFormedCp949(out);
}

UINT consoleCodePage() { return GetConsoleOutputCP(); }

}  // namespace

bool cp949CodecAvailable() {
  static const bool available = IsValidCodePage(kCp949) != 0;
  return available;
}

bool cp949ToUtf8(std::string_view cp949, std::string& out) {
  std::wstring wide;
  if (!cp949ToWide(cp949, wide)) return false;
  out = win32::narrow(wide);
  return true;
}

bool utf8ToCp949(std::string_view utf8, std::string& out) {
  std::wstring wide;
  return win32::utf8ToWide(utf8, wide) && wideToCp949(wide, out);
}

bool cp949ToUtf16(std::string_view cp949, std::u16string& out) {
  std::wstring wide;
  if (!cp949ToWide(cp949, wide)) return false;
  out.assign(wide.begin(), wide.end());
  return true;
}

bool utf16ToCp949(std::u16string_view utf16, std::string& out) {
  const std::wstring wide(utf16.begin(), utf16.end());
  return wideToCp949(wide, out);
}

// The console's output code page; a program without a console (its output
// going to a file or a pipe, GetConsoleOutputCP() 0) writes UTF-8.
TerminalCharset terminalCharset() {
  const UINT cp = consoleCodePage();
  if (cp == 0 || cp == CP_UTF8) return TerminalCharset::Utf8;
  if (cp == kCp949) return TerminalCharset::Cp949;
  return TerminalCharset::Other;
}

bool cp949ToTerminal(std::string_view cp949, std::string& out) {
  std::wstring wide;
  if (!cp949ToWide(cp949, wide)) return false;
  const UINT cp = consoleCodePage();
  if (cp == 0 || !IsValidCodePage(cp)) {
    out = win32::narrow(wide);
    return true;
  }
  return wideToMultiByte(cp, wide, out);
}

TerminalCharset inputCharset() { return TerminalCharset::Utf8; }

// Only reached for an input charset of Other, which Windows never reports.
bool terminalToCp949(std::string_view text, std::string& out) { return utf8ToCp949(text, out); }

}  // namespace platform
