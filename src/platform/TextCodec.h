// The system's converter between cp949 (the Unified Hangul Code, code page
// 949) and Unicode. POSIX: glibc iconv ("CP949"); Windows: code page 949
// through MultiByteToWideChar / WideCharToMultiByte.
//
// Every conversion is strict: it converts the whole input or fails. The rules
// for what replaces a character that cannot be converted (and how far such a
// character reaches) belong to the caller, which knows the double-byte rules
// of the data; see core/Codepage.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when the system's cp949 converter is present. Checked once; a system
// without it (iconv's conversion modules not installed) converts nothing.
// Thread-safe.
bool cp949CodecAvailable();

// Each of the four returns true and sets `out` to the whole converted text,
// or returns false (with `out` unspecified) when any part of the input is no
// character of its encoding, a character has no form in the other encoding,
// the input ends inside a character, or the converter is missing. No
// best-fit mapping: a character converts only to itself. Thread-safe.
bool cp949ToUtf8(std::string_view cp949, std::string& out);
bool utf8ToCp949(std::string_view utf8, std::string& out);
bool cp949ToUtf16(std::string_view cp949, std::u16string& out);
bool utf16ToCp949(std::u16string_view utf16, std::string& out);

// How the terminal (console) shows bytes: as UTF-8, as cp949 (or its subset
// EUC-KR), or in another character set that only the system can convert.
enum class TerminalCharset { Utf8, Cp949, Other };
TerminalCharset terminalCharset();
// The encoding of the text that the program is given: its arguments and what
// it reads from the terminal. POSIX: the terminal's. Windows: UTF-8, since
// the arguments come from the wide command line (platform/Console.h).
TerminalCharset inputCharset();

// Strict conversions for an Other terminal, under the same rule as above. A
// character set that the system cannot convert is taken to be UTF-8.
bool cp949ToTerminal(std::string_view cp949, std::string& out);
bool terminalToCp949(std::string_view text, std::string& out);

}  // namespace platform
