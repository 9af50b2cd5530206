// Native paths as text: joining and taking apart. Both '/' and '\\' count as
// separators on every system, so paths that come from either kind of system
// (data files written on Windows, folders given on Linux) split the same way.
// Neither byte can be part of a double-byte cp949 character or of a UTF-8
// sequence, so the same rules serve cp949 and native text.
#pragma once

#include <string>
#include <string_view>

namespace platform::path {

// '/' on POSIX, '\\' on Windows.
char separator();

bool isSeparator(char c);

// `folder` and `name` with one separator between them: none is added when
// `folder` is empty or already ends in a separator, and a separator at the
// start of `name` is not doubled.
std::string join(std::string_view folder, std::string_view name);

// The folder part of `path`, without the trailing separator: "" when `path`
// has no separator; the root itself ("/", "C:\\", "\\") when the last
// separator is the root's. "C:name" gives "C:".
std::string folderOf(std::string_view path);

// The part after the last separator (or after "C:"); all of `path` when it
// has none.
std::string fileNameOf(std::string_view path);

// `folder` with exactly one separator at its end (the native one added when
// it has none); "" stays "".
std::string withTrailingSeparator(std::string_view folder);

// The temporary files of saves (Files.h, createTempBeside) are named "." +
// the target's name + kTempMarker + kTempRandomLength letters and digits, a
// name that no user or other program chooses.
inline constexpr std::string_view kTempMarker = ".qvtmp-";
inline constexpr size_t kTempRandomLength = 6;

// The name of a temporary file made for `targetName` (a file name without
// folder), its random part in `random`: kTempRandomLength characters of
// [A-Za-z0-9].
std::string tempNameFor(std::string_view targetName, std::string_view random);

// True when `name` (a file name without folder) is the name of a temporary
// file made for `targetName`; any target when `targetName` is empty. Where
// the system ignores letter case in names (Windows) the target's name and
// the marker match in any case.
bool isTempNameOf(std::string_view name, std::string_view targetName);

// True when `name` ends in `extension` (".ipt"), in any letter case where
// the system ignores case in names, and has something before it.
bool hasExtension(std::string_view name, std::string_view extension);

}  // namespace platform::path
