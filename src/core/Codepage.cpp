#include "core/Codepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace codepage {
namespace {

// One iconv descriptor per thread and direction: opening one costs far more
// than a conversion, and descriptors are not safe to share between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; on an input sequence that cannot be converted, writes
  // `replacement` and skips `skip(in, pos)` bytes.
  template <typename Skip>
  std::string run(const char* data, size_t size, Skip skip, const char* replacement) {
    std::string out;
    if (!valid()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(size + 8);
    char buffer[1024];
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t r = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: an unconvertible or cut-off sequence.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out += replacement;
        size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
        if (n == 0 || n > inLeft) n = inLeft;
        in += n;
        inLeft -= n;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

size_t utf8SequenceLength(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  size_t n = 1;
  if (c >= 0xF0 && c <= 0xF4) n = 4;
  else if (c >= 0xE0) n = 3;
  else if (c >= 0xC2 && c <= 0xDF) n = 2;
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

Converter& utf8ToCp949Converter() {
  thread_local Converter c("CP949", "UTF-8");
  return c;
}
Converter& cp949ToUtf8Converter() {
  thread_local Converter c("UTF-8", "CP949");
  return c;
}
Converter& utf16ToCp949Converter() {
  thread_local Converter c("CP949", "UTF-16LE");
  return c;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string terminalCharset() {
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || *cs == '\0' || std::strcmp(cs, "ANSI_X3.4-1968") == 0) return "UTF-8";
  return cs;
}

bool terminalIsUtf8() {
  static const bool utf8 = [] {
    std::string cs = terminalCharset();
    return cs == "UTF-8" || cs == "utf8" || cs == "UTF8";
  }();
  return utf8;
}

}  // namespace

std::string utf8ToCp949(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  return utf8ToCp949Converter().run(utf8.data(), utf8.size(), utf8SequenceLength, "?");
}

std::string cp949ToUtf8(std::string_view cp949) {
  if (isAscii(cp949)) return std::string(cp949);
  auto skip = [](const unsigned char* p, size_t left) -> size_t {
    return (left >= 2 && isLeadByte(p[0]) && isTrailByte(p[1])) ? 2 : 1;
  };
  return cp949ToUtf8Converter().run(cp949.data(), cp949.size(), skip, "?");
}

std::string utf16ToCp949(std::u16string_view utf16) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  bool ascii = true;
  for (char16_t u : utf16) {
    if (u >= 0x80) ascii = false;
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  if (ascii) {
    std::string out;
    out.reserve(utf16.size());
    for (char16_t u : utf16) out.push_back(static_cast<char>(u));
    return out;
  }
  auto skip = [](const unsigned char* p, size_t left) -> size_t {
    if (left >= 4) {
      unsigned hi = p[0] | (p[1] << 8);
      unsigned lo = p[2] | (p[3] << 8);
      if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) return 4;
    }
    return 2;
  };
  return utf16ToCp949Converter().run(bytes.data(), bytes.size(), skip, "?");
}

std::string ko(std::string_view utf8Literal) { return utf8ToCp949(utf8Literal); }

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool isTrailByte(unsigned char c) {
  return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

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
  if (a.size() != b.size()) return false;
  return toLower(a) == toLower(b);
}

std::string cp949ToTerminal(std::string_view cp949) {
  if (isAscii(cp949) || terminalIsUtf8()) return cp949ToUtf8(cp949);
  std::string cs = terminalCharset();
  if (cs == "CP949" || cs == "EUC-KR" || cs == "UHC") return std::string(cp949);
  Converter c(cs.c_str(), "CP949");
  if (!c.valid()) return cp949ToUtf8(cp949);
  auto skip = [](const unsigned char* p, size_t left) -> size_t {
    return (left >= 2 && isLeadByte(p[0]) && isTrailByte(p[1])) ? 2 : 1;
  };
  return c.run(cp949.data(), cp949.size(), skip, "?");
}

std::string terminalToCp949(std::string_view text) {
  if (isAscii(text) || terminalIsUtf8()) return utf8ToCp949(text);
  std::string cs = terminalCharset();
  if (cs == "CP949" || cs == "EUC-KR" || cs == "UHC") return std::string(text);
  Converter c("CP949", cs.c_str());
  if (!c.valid()) return utf8ToCp949(text);
  return c.run(text.data(), text.size(), [](const unsigned char*, size_t) -> size_t { return 1; }, "?");
}

std::string cp949ToNative(std::string_view cp949) { return cp949ToUtf8(cp949); }
std::string nativeToCp949(std::string_view native) { return utf8ToCp949(native); }

}  // namespace codepage
