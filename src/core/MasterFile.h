// The scrambled form of the master lists: the plain bytes reversed and
// combined by exclusive-or with a 16-byte key. The key is a setting: the
// environment variable QUORVANTA_MASTER_KEY, else the key "MasterKey" in
// section "Setting" of InsSetting.ini in the program folder, else the key with
// which the shipped lists were prepared.
#pragma once

#include <string>
#include <string_view>

#include "core/StringList.h"

namespace MasterFile {

// The key with which the shipped master lists were prepared.
inline constexpr std::string_view kDefaultKey = "Qv4#MasterList!k";

// The key in force now (see above).
std::string currentKey();

// Reads the scrambled file at `path` (native) and cuts its plain text into
// lines at CR LF. False (logged "CHECKLIST FILE OPEN FAIL : " + the system's
// text) when the file cannot be opened; `lines` is then untouched.
bool decode(const std::string& path, StringList& lines);

// Plain bytes from stored bytes and back; the two are each other's inverse.
std::string unscramble(std::string_view stored, std::string_view key);
std::string scramble(std::string_view plain, std::string_view key);

// The decoded text of `stored` cut into lines as decode() does.
void linesOf(std::string_view plainText, StringList& lines);

}  // namespace MasterFile
