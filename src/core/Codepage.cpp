/*
 * Carries cp949 text to UTF-8, UTF-16 and the terminal's encoding and back. Pure ASCII is copied
 * straight through; other text goes as a whole to the platform's strict converter, and only when
 * that refuses is it cut into characters, so that one bad character costs one question mark
 * instead of the whole text. The length function handed to that fallback must fit the source
 * encoding. The same cp949 length rule steers lower-casing and escaping, which therefore step by
 * characters, not bytes. No state is kept between calls.
 */
#include "core/Codepage.h"

#include "platform/TextCodec.h"

namespace codepage {
namespace {

bool isAscii(std::string_view s) {
  // Read as unsigned because plain char may be signed: a byte such as 0xB0 would then be negative
  // and pass for ASCII.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Length of the UTF-8 sequence at p: 1 for a byte that starts none (or a
// sequence cut off or broken), so that the byte alone is replaced.
size_t utf8SequenceLength(std::string_view text, size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const size_t left = text.size() - pos;
  unsigned char c = p[0];
  size_t n = 1;
  if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  else if (c >= 0xE0)
    n = 3;
  else if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  // A sequence cut off by the end of the text counts as single bytes. With E2 82 left, n is 3 but
  // left is 2, so E2 goes alone and 82 after it, giving two question marks.
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

// For a charset whose character lengths are not known here: the fallback then tries each byte
// alone, so one multi-byte character can end as several question marks.
size_t oneByte(std::string_view, size_t) { return 1; }

// A high surrogate directly followed by a low one is one character of two units. Anything else, a
// lone surrogate included, counts as one unit.
size_t utf16CharLength(std::u16string_view text, size_t pos) {
  if (pos + 1 < text.size() && text[pos] >= 0xD800 && text[pos] <= 0xDBFF && text[pos + 1] >= 0xDC00 &&
      text[pos + 1] <= 0xDFFF)
    return 2;
  return 1;
}

// Converts `in` with the strict `convert`; when that fails, character by
// character (as `charLength` cuts them), each character that does not
// convert becoming `replacement`. ASCII passes through unconverted.
template <typename In, typename Out, typename Convert, typename CharLength>
Out convertLeniently(In in, Convert convert, CharLength charLength, const Out& replacement) {
  Out out;
  if (convert(in, out)) return out;
  // Drops whatever the failed attempt may have left, since the text is rebuilt from its first
  // character.
  out.clear();
  Out piece;
  for (size_t i = 0; i < in.size();) {
    size_t n = charLength(in, i);
    // A length of 0 would loop for ever and one beyond the end would overrun the text, so either
    // is replaced by what remains.
    if (n == 0 || n > in.size() - i) n = in.size() - i;
    if (n == 1 && static_cast<uint32_t>(in[i]) < 0x80) {
      out.push_back(static_cast<typename Out::value_type>(in[i]));
    } else if (convert(in.substr(i, n), piece)) {
      out += piece;
    } else {
      out += replacement;
    }
    i += n;
  }
  return out;
}

}  // namespace

bool available() { return platform::cp949CodecAvailable(); }

std::string utf8ToCp949(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  return convertLeniently(utf8, platform::utf8ToCp949, utf8SequenceLength, std::string("?"));
}

std::string cp949ToUtf8(std::string_view cp949) {
  if (isAscii(cp949)) return std::string(cp949);
  return convertLeniently(cp949, platform::cp949ToUtf8, charLength, std::string("?"));
}

std::string utf16ToCp949(std::u16string_view utf16) {
  bool ascii = true;
  for (char16_t u : utf16)
    if (u >= 0x80) ascii = false;
  if (ascii) {
    std::string out;
    out.reserve(utf16.size());
    for (char16_t u : utf16) out.push_back(static_cast<char>(u));
    return out;
  }
  return convertLeniently(utf16, platform::utf16ToCp949, utf16CharLength, std::string("?"));
}

std::u16string cp949ToUtf16(std::string_view cp949) {
  // Widening byte by byte is right only because every byte is below 0x80 here.
  if (isAscii(cp949)) return std::u16string(cp949.begin(), cp949.end());
  return convertLeniently(cp949, platform::cp949ToUtf16, charLength, std::u16string(u"?"));
}

std::string ko(std::string_view utf8Literal) { return utf8ToCp949(utf8Literal); }

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool isTrailByte(unsigned char c) {
  return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

// A lead byte without a valid trail byte after it, or at the very end, counts as one byte: 81 41
// gives 2, 81 20 gives 1. Loops that add the result therefore always advance.
size_t charLength(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[pos])) &&
      isTrailByte(static_cast<unsigned char>(text[pos + 1])))
    return 2;
  return 1;
}

std::string toLower(std::string_view cp949) {
  std::string out(cp949);
  for (size_t i = 0; i < out.size();) {
    size_t n = charLength(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    i += n;
  }
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // Lower-casing never changes the length, so texts of different size cannot be equal and need no
  // copies.
  if (a.size() != b.size()) return false;
  return toLower(a) == toLower(b);
}

std::string cp949ToTerminal(std::string_view cp949) {
  if (isAscii(cp949)) return std::string(cp949);
  switch (platform::terminalCharset()) {
    case platform::TerminalCharset::Utf8:
      return cp949ToUtf8(cp949);
    case platform::TerminalCharset::Cp949:
      return std::string(cp949);
    case platform::TerminalCharset::Other:
      break;
  }
  return convertLeniently(cp949, platform::cp949ToTerminal, charLength, std::string("?"));
}

std::string shownOnTerminal(std::string_view cp949) {
  std::string shown;
  shown.reserve(cp949.size());
  for (size_t i = 0; i < cp949.size();) {
    const size_t n = charLength(cp949, i);
    const unsigned char c = static_cast<unsigned char>(cp949[i]);
    // A lone CR is escaped because it moves the cursor back to the line's start, where later text
    // would cover what was printed. The test for two bytes comes first, so a double-byte character
    // is taken whole.
    const bool harmless = n == 2 || (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' ||
                          (c == '\r' && i + 1 < cp949.size() && cp949[i + 1] == '\n');
    if (harmless) {
      shown.append(cp949, i, n);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      // The high four bits give the first digit, the low four the second: the escape byte 0x1B is
      // shown as \x1B.
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
    }
    i += n;
  }
  // Converted last, because the loop above cuts by cp949 rules; the inserted escapes are ASCII and
  // pass through the conversion unchanged.
  return cp949ToTerminal(shown);
}

std::string controlsShown(std::string_view text) {
  // Control bytes are never part of a multibyte character, in UTF-8 or in
  // cp949 (whose trail bytes start at 0x41), so they are found byte by byte.
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool harmless = (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' ||
                          (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if (harmless) {
      shown += text[i];
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
    }
  }
  return shown;
}

std::string terminalToCp949(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  switch (platform::inputCharset()) {
    case platform::TerminalCharset::Utf8:
      return utf8ToCp949(text);
    case platform::TerminalCharset::Cp949:
      return std::string(text);
    case platform::TerminalCharset::Other:
      break;
  }
  return convertLeniently(text, platform::terminalToCp949, oneByte, std::string("?"));
}

std::string cp949ToNative(std::string_view cp949) { return cp949ToUtf8(cp949); }
std::string nativeToCp949(std::string_view native) { return utf8ToCp949(native); }

}  // namespace codepage
