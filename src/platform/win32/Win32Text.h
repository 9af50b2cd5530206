// Conversions at the Win32 calls: native text (paths, names) is UTF-8 inside
// the program and UTF-16 at the wide-character calls. Also the mapping of
// Win32 error codes to the error numbers (errno values) the platform returns.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-16 from UTF-8; a byte that is not valid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-8 from UTF-16; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

// Strict UTF-16 from UTF-8: false at the first byte that is not part of a
// well-formed sequence (overlong forms and surrogates included).
bool utf8ToWide(std::string_view utf8, std::wstring& out);

// The error number (errno's values) for a Win32 error code.
int errnoFromWin32(DWORD code);

// A native path with "/" turned into "\\", as the wide calls want it.
std::wstring widePath(std::string_view utf8Path);

}  // namespace platform::win32
