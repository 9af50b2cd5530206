// Conversion between the system's cp949 byte strings and the encodings at its
// edges: UTF-8 (source literals, native file names, the terminal), UTF-16
// (version-resource strings). The conversions themselves are the platform's
// (platform/TextCodec.h); the rules here decide what a character that does not
// convert becomes and how far it reaches. Every function is thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace codepage {

// False when the system's cp949 converter is missing: every conversion then
// keeps ASCII and turns each other character into "?". Worth a log line at
// start-up.
bool available();

// cp949 text from UTF-8. A character that cp949 lacks, or a byte that is not
// valid UTF-8, becomes "?".
std::string utf8ToCp949(std::string_view utf8);

// UTF-8 text from cp949. A character that is no cp949 character becomes "?":
// a lead byte with a trail byte after it as one, any other byte alone.
std::string cp949ToUtf8(std::string_view cp949);

// cp949 text from UTF-16 code units (little-endian values already decoded).
// A character that cp949 lacks (or an unpaired surrogate) becomes "?".
std::string utf16ToCp949(std::u16string_view utf16);
// UTF-16 from cp949, under the rule of cp949ToUtf8.
std::u16string cp949ToUtf16(std::string_view cp949);

// cp949 literal from a UTF-8 source literal: ko("점검") is the cp949 bytes.
std::string ko(std::string_view utf8Literal);

// True when byte c begins a double-byte cp949 character and next is a valid
// trail byte (0x41-0x5A, 0x61-0x7A, 0x81-0xFE).
bool isLeadByte(unsigned char c);
bool isTrailByte(unsigned char c);

// Length in bytes (1 or 2) of the character that starts at text[pos].
size_t charLength(std::string_view text, size_t pos);

// Lower case of a cp949 text: ASCII letters change, bytes of double-byte
// characters stay (a trail byte that looks like a letter is not changed).
std::string toLower(std::string_view cp949);

// Case-insensitive equality under the same rule as toLower.
bool equalsNoCase(std::string_view a, std::string_view b);

// Text for the terminal (the locale's character set, UTF-8 when unknown).
std::string cp949ToTerminal(std::string_view cp949);
// cp949ToTerminal for text that comes from the system or the user (names,
// paths, cells): every control character but a tab, a line feed and a CR
// just before a line feed is shown as "\xNN", so an escape sequence in a
// name is printed harmlessly instead of being obeyed by the terminal.
std::string shownOnTerminal(std::string_view cp949);
// The same escaping without a conversion, for text that is in the
// terminal's encoding already (arguments, native paths).
std::string controlsShown(std::string_view text);
// Text typed on the terminal (argv, stdin) to cp949.
std::string terminalToCp949(std::string_view text);

// Native file-system name (UTF-8 on every system) from a cp949 name, and back.
std::string cp949ToNative(std::string_view cp949);
std::string nativeToCp949(std::string_view native);

}  // namespace codepage
