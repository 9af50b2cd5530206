/*
 * Converts text between CP949, UTF-8, UTF-16 and the locale's character set through iconv. Each
 * conversion function takes its thread's Converter for that direction and calls run, which starts
 * from a clean state every time. UTF-16 passes through as little-endian bytes, which the two
 * UTF-16 functions take apart and put together themselves. The terminal functions use the locale's
 * charset and fall back to UTF-8 when iconv has no converter for it.
 */
#include "platform/TextCodec.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// One iconv descriptor per thread and direction: opening one costs far more
// than a conversion, and descriptors are not safe to share between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `data` into `out`; false at the first sequence that
  // cannot be converted or when the input ends inside one.
  bool run(const void* data, size_t size, std::string& out) {
    out.clear();
    if (!valid()) return false;
    // Resets the descriptor, which an earlier run that failed may have left in the middle of a
    // state.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(size + 8);
    char buffer[1024];
    char* in = const_cast<char*>(static_cast<const char*>(data));
    size_t inLeft = size;
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t r = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      // E2BIG only means that the 1024-byte buffer is full, so the loop goes on from where `in`
      // now points. Other errors end the run, and `out` then keeps the part converted so far.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    // Flush a shift state (none for these encodings, but cheap).
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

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
Converter& cp949ToUtf16Converter() {
  thread_local Converter c("UTF-16LE", "CP949");
  return c;
}

std::string localeCharset() {
  const char* cs = nl_langinfo(CODESET);
  // "ANSI_X3.4-1968" is glibc's name for the plain ASCII of the C locale; UTF-8 contains ASCII and
  // is used in its place.
  if (cs == nullptr || *cs == '\0' || std::strcmp(cs, "ANSI_X3.4-1968") == 0) return "UTF-8";
  return cs;
}

}  // namespace

bool cp949CodecAvailable() {
  // Tested once per process with two trial converters; later calls return the stored answer.
  static const bool available = [] {
    Converter a("CP949", "UTF-8");
    Converter b("UTF-8", "CP949");
    return a.valid() && b.valid();
  }();
  return available;
}

bool cp949ToUtf8(std::string_view cp949, std::string& out) {
  return cp949ToUtf8Converter().run(cp949.data(), cp949.size(), out);
}

bool utf8ToCp949(std::string_view utf8, std::string& out) {
  return utf8ToCp949Converter().run(utf8.data(), utf8.size(), out);
}

bool cp949ToUtf16(std::string_view cp949, std::u16string& out) {
  out.clear();
  std::string bytes;
  // An odd number of bytes cannot be whole UTF-16 units. `out` stays empty on failure.
  if (!cp949ToUtf16Converter().run(cp949.data(), cp949.size(), bytes) || bytes.size() % 2 != 0) return false;
  out.reserve(bytes.size() / 2);
  // Low byte first: the bytes 00 AC become 0x00 | 0xAC << 8 = 0xAC00. The casts to unsigned char
  // keep bytes from 0x80 up from turning negative.
  for (size_t i = 0; i < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return true;
}

bool utf16ToCp949(std::u16string_view utf16, std::string& out) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t u : utf16) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return utf16ToCp949Converter().run(bytes.data(), bytes.size(), out);
}

TerminalCharset terminalCharset() {
  static const TerminalCharset charset = [] {
    const std::string cs = localeCharset();
    if (cs == "UTF-8" || cs == "utf8" || cs == "UTF8") return TerminalCharset::Utf8;
    if (cs == "CP949" || cs == "EUC-KR" || cs == "UHC") return TerminalCharset::Cp949;
    return TerminalCharset::Other;
  }();
  return charset;
}

TerminalCharset inputCharset() { return terminalCharset(); }

bool cp949ToTerminal(std::string_view cp949, std::string& out) {
  // Built at the thread's first call, so a locale set after that does not change it.
  thread_local Converter c(localeCharset().c_str(), "CP949");
  if (!c.valid()) return cp949ToUtf8(cp949, out);
  return c.run(cp949.data(), cp949.size(), out);
}

bool terminalToCp949(std::string_view text, std::string& out) {
  thread_local Converter c("CP949", localeCharset().c_str());
  if (!c.valid()) return utf8ToCp949(text, out);
  return c.run(text.data(), text.size(), out);
}

}  // namespace platform
